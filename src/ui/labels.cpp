#include "ui/labels.h"

#include "platform/system.h"

TextLabel::TextLabel(const hh::WCHAR* labelText, hh::COLORREF color) : text(labelText) {
    textColor = color;
    align = ALIGN_LEFT;
    height = -1;
    width = 100;
}

TextLabel::~TextLabel() = default;

void TextLabel::PrepareText(hh::HDC dc) {
    hh::SetTextColor(dc, textColor);
    hh::SelectObject(dc, AsObject(brush.get()));
    hh::SelectObject(dc, AsObject(pen.get()));
    hh::SetBkMode(dc, hh::TRANSPARENT);
}

hh::Rect TextLabel::TextBox() const {
    const int ox = OriginX();
    const int oy = OriginY();
    return hh::Rect{ox + x + 2, oy + y + 2, ox + x + width - 3, oy + y + height - 3};
}

void TextLabel::Layout(hh::HDC given) {
    const std::int32_t clientWidth = ClientWidth();
    hh::Rect measure{x + 2, 0, x + clientWidth - 5, 100};
    if (hh::HDC dc = given != nullptr ? given : Surface(); dc != nullptr) {
        hh::DrawTextW(dc, text != nullptr ? text : u"", -1, &measure,
                      hh::DT_CALCRECT | hh::DT_WORDBREAK);
    }
    width = clientWidth;
    height = measure.bottom - measure.top + 5;
}

void TextLabel::Paint(hh::HDC given) {
    hh::HDC dc = given != nullptr ? given : Surface();
    if (dc == nullptr || text == nullptr) return;
    PrepareText(dc);
    hh::Rect box = TextBox();
    const hh::UINT alignment =
        align == ALIGN_LEFT ? hh::DT_LEFT : (align == ALIGN_CENTER ? hh::DT_CENTER : hh::DT_RIGHT);
    hh::DrawTextW(dc, text, -1, &box, alignment | hh::DT_WORDBREAK);
}
