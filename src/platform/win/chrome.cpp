// Drawing helpers of the platform's own windows.

#include "platform/win/chrome.h"

namespace hh::win {

void FillSolid(HDC dc, const Rect& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(Obj(b));
}

void FrameSolid(HDC dc, const Rect& r, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(pen));
}

void DrawLabel(HDC dc, const std::u16string& text, Rect r, UINT format, COLORREF color, bool bold) {
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    SelectObject(dc, Obj((bold ? gdi::DefaultBoldFont() : gdi::DefaultFont())));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    RestoreDC(dc, saved);
}

void DrawButton(HDC dc, const Rect& r, const std::u16string& text, bool pressed) {
    FillSolid(dc, r, pressed ? colour::HIGHLIGHT : colour::FACE);
    FrameSolid(dc, r, colour::BORDER);
    DrawLabel(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
              pressed ? colour::WHITE : colour::BLACK, true);
}

void Triangle(HDC dc, int cx, int y, bool down, COLORREF color) {
    for (int row = 0; row < 5; ++row) {
        int half = down ? 4 - row : row;
        FillSolid(dc, Rect{cx - half, y + row, cx + half + 1, y + row + 1}, color);
    }
}

void Disc(HDC dc, int x, int y, int size, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(dc, Obj(brush));
    HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
    Ellipse(dc, x, y, x + size, y + size);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(brush));
    DeleteObject(Obj(pen));
}

namespace {
HDC MeasureDc(bool bold) {
    static gdi::Surface scratch;
    if (scratch.width == 0) scratch.Resize(1, 1, 0);
    HDC dc = gdi::CreateSurfaceDc(&scratch);
    SelectObject(dc, Obj((bold ? gdi::DefaultBoldFont() : gdi::DefaultFont())));
    return dc;
}
}  // namespace

int TextWidth(const std::u16string& text, bool bold) {
    HDC dc = MeasureDc(bold);
    Rect r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    gdi::DestroySurfaceDc(dc);
    return r.right - r.left;
}

int TextHeightWrapped(const std::u16string& text, int width) {
    HDC dc = MeasureDc(false);
    Rect r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    gdi::DestroySurfaceDc(dc);
    return r.bottom - r.top;
}

}  // namespace hh::win
