// What the platform's own windows (task bar, menu bar, input panel, boxes,
// popups, dialogs) share: one palette, the drawing helpers and the skeleton
// of their press, release and paint handling.
#pragma once

#include <string>

#include "platform/win/internal.h"

namespace hh::win {

// The palette, 0x00BBGGRR.
namespace colour {
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF TITLE = RGB(0x12, 0x2A, 0x6E);      // task bar, box captions, dialog titles
constexpr COLORREF HIGHLIGHT = RGB(0x31, 0x6A, 0xC5);  // pressed, chosen, scroll signs
constexpr COLORREF BORDER = RGB(0x40, 0x40, 0x40);     // frames of boxes, popups, buttons
constexpr COLORREF FACE = RGB(0xF0, 0xF0, 0xF0);       // buttons
constexpr COLORREF BAR = RGB(0xD8, 0xD8, 0xD8);        // menu bar
constexpr COLORREF BAR_LINE = RGB(0x90, 0x90, 0x90);   // menu bar edges and dividers
constexpr COLORREF GRAYED = RGB(0x90, 0x90, 0x90);     // unavailable items
constexpr COLORREF SEPARATOR = RGB(0xA0, 0xA0, 0xA0);  // popup separators
constexpr COLORREF TRACK = RGB(0xE0, 0xE0, 0xE0);      // scroll bar track
constexpr COLORREF PANEL = RGB(0xB8, 0xBC, 0xC4);      // input panel
constexpr COLORREF KEY_FRAME = RGB(0x70, 0x70, 0x78);  // input panel keys
constexpr COLORREF INK = RGB(0x20, 0x20, 0x20);        // input panel button's keyboard
}  // namespace colour

void FillSolid(HDC dc, const Rect& r, COLORREF color);
void FrameSolid(HDC dc, const Rect& r, COLORREF color);
void DrawLabel(HDC dc, const std::u16string& text, Rect r, UINT format, COLORREF color,
               bool bold = false);
// A push button: face and frame, bold centred text, highlighted while pressed.
void DrawButton(HDC dc, const Rect& r, const std::u16string& text, bool pressed);
// A small solid triangle (9 × 5) pointing up or down, centred on cx.
void Triangle(HDC dc, int cx, int y, bool down, COLORREF color);
// A filled circle of the given size.
void Disc(HDC dc, int x, int y, int size, COLORREF fill);
// Text measured in the default font.
int TextWidth(const std::u16string& text, bool bold = false);
int TextHeightWrapped(const std::u16string& text, int width);

// Runs draw(dc, client rectangle, paint record) between BeginPaint and
// EndPaint; the paint message's result.
template <class Draw>
LRESULT PaintWith(HWND window, Draw draw) {
    PaintStruct ps{};
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return 0;
    Rect client{};
    GetClientRect(window, &client);
    draw(dc, client, ps);
    EndPaint(window, &ps);
    return 0;
}

// A part pressed by the stylus (a button, a key): shown pressed from the
// stylus down, chosen when the stylus comes up on the same part.
struct Press {
    static constexpr int NONE = -1;
    int part = NONE;
    void Down(HWND window, int hit) {
        part = hit;
        InvalidateRect(window, nullptr, 0);
    }
    // The part chosen (NONE when the stylus came up elsewhere).
    int Up(HWND window, int hit) {
        const int was = part;
        part = NONE;
        InvalidateRect(window, nullptr, 0);
        return was != NONE && was == hit ? was : NONE;
    }
};

}  // namespace hh::win
