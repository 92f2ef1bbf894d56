#include "ui/labels.h"

#include "platform/system.h"
#include "ui/painter.h"

TextLabel::TextLabel(const hh::WCHAR* labelText, hh::COLORREF color) : text(labelText) {
    textColor = color;
    align = ALIGN_LEFT;
    height = -1;
    width = 100;
}

TextLabel::~TextLabel() = default;

void TextLabel::PrepareText(hh::HDC dc) { Painter(*this, dc).PrepareText(textColor); }

hh::Rect TextLabel::TextBox() const {
    return ToClient(Painter::Inset(Painter::BoxOf(*this), spacing::TEXT_INSET));
}

void TextLabel::Layout(hh::HDC given) {
    const std::int32_t clientWidth = ClientWidth();
    width = clientWidth;
    // Measured across the text's box, less the slack.
    const hh::Rect band = Painter::Inset(Painter::BoxOf(*this), spacing::TEXT_INSET, 0,
                                         spacing::TEXT_INSET + spacing::MEASURE_SLACK, 0);
    hh::Rect measure{band.left, 0, band.right, 100};
    if (hh::HDC dc = given != nullptr ? given : Surface(); dc != nullptr) {
        hh::DrawTextW(dc, text != nullptr ? text : u"", -1, &measure,
                      hh::DT_CALCRECT | hh::DT_WORDBREAK);
    }
    // The text, its insets and the width rule's extra row.
    height = measure.bottom - measure.top + 2 * spacing::TEXT_INSET + 1;
}

void TextLabel::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready() || text == nullptr) return;
    painter.PrepareText(textColor);
    const hh::UINT alignment =
        align == ALIGN_LEFT ? hh::DT_LEFT : (align == ALIGN_CENTER ? hh::DT_CENTER : hh::DT_RIGHT);
    painter.Text(text, -1, Painter::Inset(painter.Box(), spacing::TEXT_INSET),
                 alignment | hh::DT_WORDBREAK);
}
