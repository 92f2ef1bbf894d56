#include "ui/labels.h"

ClockText ElapsedText(const RunClock& clock) {
    return [&clock](hh::WCHAR* buffer, std::size_t capacity) {
        FormatElapsed(clock, buffer, capacity);
    };
}

ClockLabel::ClockLabel(std::unique_ptr<hh::WCHAR[]> caption, hh::COLORREF color, ClockText timeText)
    : TextLabel(caption.get(), color), ownedText(std::move(caption)), time(std::move(timeText)) {}

ClockLabel::~ClockLabel() {
    // The caption goes first; the base no longer looks at it.
    text = nullptr;
    ownedText.reset();
}

void ClockLabel::Paint(hh::HDC given) {
    hh::HDC dc = given != nullptr ? given : Surface();
    if (dc == nullptr) return;
    PrepareText(dc);
    hh::Rect box = TextBox();
    hh::WCHAR shown[300] = {};
    if (time) time(shown, sizeof shown / sizeof shown[0]);
    hh::Rect timeBox = box;
    const bool warn = timeShort && timeShort();
    if (warn) hh::SetTextColor(dc, palette::TIME_SHORT);
    hh::DrawTextW(dc, shown, -1, &timeBox, hh::DT_RIGHT | hh::DT_WORDBREAK);
    if (warn) hh::SetTextColor(dc, textColor);
    if (text != nullptr) hh::DrawTextW(dc, text, -1, &box, hh::DT_WORDBREAK);
}
