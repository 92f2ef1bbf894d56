#include "ui/button.h"

#include "platform/window.h"
#include "ui/painter.h"
#include "ui/panel.h"

Button::Button(const hh::WCHAR* buttonText, hh::HBITMAP picture, std::int32_t buttonParam,
               hh::COLORREF color, hh::COLORREF pressedColor, hh::UINT messageNumber)
    : text(buttonText),
      bitmap(picture),
      param(buttonParam),
      fillColor(pressedColor),
      message(messageNumber) {
    brush.reset(hh::CreateSolidBrush(pressedColor));
    textColor = color;
    x = 0;
    BitmapSize(bitmap, &bitmapWidth, &bitmapHeight);
}

hh::Rect Button::TextArea() const {
    // Right of the picture, the pad on either side of the text.
    return Painter::Inset(
        Painter::BoxOf(*this), spacing::BUTTON_PAD + bitmapWidth + spacing::BUTTON_PAD,
        spacing::TEXT_INSET + textOffset, spacing::BUTTON_PAD, spacing::TEXT_INSET);
}

void Button::Layout(hh::HDC given) {
    const std::int32_t clientWidth = ClientWidth();
    width = clientWidth;
    // Measured as wide as the text is drawn, one pad further left.
    const hh::Rect area = TextArea();
    hh::Rect measure{area.left - spacing::BUTTON_PAD, 0, area.right - spacing::BUTTON_PAD, 100};
    if (hh::HDC dc = given != nullptr ? given : Surface(); dc != nullptr) {
        hh::DrawTextW(dc, text != nullptr ? text : u"", -1, &measure,
                      hh::DT_CALCRECT | hh::DT_WORDBREAK);
    }
    // The text with the width rule's extra row, or the picture if taller.
    std::int32_t content = measure.bottom - measure.top + 1;
    if (bitmapHeight > content) content = bitmapHeight;
    const std::int32_t natural = content + 2 * spacing::TEXT_INSET;
    if (minHeight > natural) {
        textOffset = (minHeight - natural) >> 1;
        height = minHeight;
    } else {
        height = natural;
    }
}

void Button::Paint(hh::HDC given) {
    const Painter painter(*this, given);
    if (!painter.Ready()) return;
    hh::HDC dc = painter.Dc();
    const hh::Rect box = painter.Box();
    hh::SetBkMode(dc, hh::TRANSPARENT);
    if (pressed == 1) {
        painter.UseWidgetTools();
        painter.Rectangle(box);
    } else if (frame) {
        hh::SelectObject(dc, AsObject(pen.get()));
        painter.Frame(box);
    }
    painter.PrepareText(textColor);
    const hh::UINT alignment =
        align == ALIGN_CENTER ? hh::DT_CENTER : (align == ALIGN_RIGHT ? hh::DT_RIGHT : hh::DT_LEFT);
    if (text != nullptr) painter.Text(text, -1, TextArea(), alignment | hh::DT_WORDBREAK);
    if (bitmap != nullptr) {
        int top = box.top + spacing::TEXT_INSET;
        if (pictureAlign == 1) {
            top = y + ((height - bitmapHeight) >> 1);
        } else if (pictureAlign == 2) {
            top = y + height - spacing::TEXT_INSET - bitmapHeight;
        }
        painter.KeyedBitmap(bitmap, box.left + spacing::BUTTON_PAD, top);
    }
}

bool Button::InBand(const hh::Point& point) const {
    const hh::Rect box = ToClient(Painter::BoxOf(*this));
    return box.top <= point.y && point.y <= box.bottom;
}

void Button::OnPenDown(hh::WPARAM, hh::Point* point) {
    if (!InBand(*point)) return;
    pressed = 1;
    Invalidate();
}

void Button::OnPenUp(hh::WPARAM wParam, hh::Point* point) {
    const bool wasPressed = pressed == 1;
    pressed = 0;
    Invalidate();
    // Last statement: the notification's handler may destroy this button.
    if (wasPressed && InBand(*point)) OnClick(wParam, point);
}

void Button::OnClick(hh::WPARAM, hh::Point*) {
    hh::HWND window = WindowHandle();
    if (window == nullptr) return;
    const hh::UINT number = message;
    const auto wParam = static_cast<hh::WPARAM>(static_cast<std::uint32_t>(param));
    hh::SendMessageW(window, number, wParam, 0);
}
