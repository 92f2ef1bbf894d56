// A tappable element across the page: an optional picture at the left, a
// word-wrapped text beside it, its own colour while the stylus is held on it,
// and a window message to the main window when the stylus is lifted over it.
#pragma once

#include <cstdint>

#include "ui/widget.h"

class Button : public Widget {
public:
    // Neither the text nor the bitmap is owned. The brush becomes a solid
    // brush of the pressed colour.
    Button(const hh::WCHAR* buttonText, hh::HBITMAP picture, std::int32_t buttonParam,
           hh::COLORREF color, hh::COLORREF pressedColor, hh::UINT messageNumber);

    void Paint(hh::HDC dc) override;
    // Height: the wrapped text (or the picture, if taller) plus 4, at least minHeight.
    void Layout(hh::HDC dc) override;
    void OnPenDown(hh::WPARAM wParam, hh::Point* point) override;
    // Unpresses and repaints; sends the message when the stylus went down and
    // comes up on this button. The message's handler may destroy the button.
    void OnPenUp(hh::WPARAM wParam, hh::Point* point) override;
    // Sends `message` with wParam `param` to the main window.
    void OnClick(hh::WPARAM wParam, hh::Point* point) override;

    void SetPictureAlign(std::int32_t value) { pictureAlign = value; }

    const hh::WCHAR* text = nullptr;
    hh::HBITMAP bitmap = nullptr;
    std::int32_t pictureAlign = 0;    // 0 top, 1 centre, 2 bottom; others as 0
    std::int32_t align = ALIGN_LEFT;  // 0 left, 1 centre, 2 right; others as 0
    std::int32_t param = 0;
    std::int32_t bitmapHeight = 0;
    std::int32_t bitmapWidth = 0;
    std::int32_t pressed = 0;
    std::int32_t textOffset = 0;
    hh::COLORREF fillColor = 0;
    hh::UINT message = 0;
    std::int32_t minHeight = 36;
    bool frame = true;

private:
    bool InBand(const hh::Point& point) const;
    // Where the text is drawn, in the button's coordinates.
    hh::Rect TextArea() const;
};
