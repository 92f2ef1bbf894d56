// Drawing: 32-bit surfaces, one-pixel pens, solid brushes, shapes, text and
// bitmaps. Coordinates are device pixels; right and bottom are exclusive.
#pragma once

#include "platform/types.h"

namespace hh {

// What GetObjectW reports for a bitmap.
struct BitmapInfo {
    std::int32_t type;
    std::int32_t width;
    std::int32_t height;
    std::int32_t widthBytes;
    WORD planes;
    WORD bitsPixel;
    void* bits;
};

// Objects.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int which);                 // never deleted by DeleteObject
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);         // returns the previous object of that kind
BOOL DeleteObject(HGDIOBJ obj);                    // a selected object is deleted once deselected
int GetObjectW(HGDIOBJ obj, int size, void* out);  // BitmapInfo for a bitmap

// A bitmap from 0x00RRGGBB pixels, row by row from the top; null for a bad size.
HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* xrgb);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);  // filled white
// Decodes a BMP file image (1, 4, 8, 24 or 32 bits); null when it is malformed.
HBITMAP CreateBitmapFromBmp(const void* data, std::size_t size);

// Surfaces.
HDC CreateCompatibleDC(HDC dc);  // a memory surface; a bitmap selected into it is its pixels
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);                 // returns the saved state's number, 0 on failure
BOOL RestoreDC(HDC dc, int saved);  // -1: the most recent state
HDC GetDC(HWND window);             // client area of a window (whole screen for null)
int ReleaseDC(HWND window, HDC dc);

// State.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Shapes: outline with the current pen, fill with the current brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polyline(HDC dc, const Point* points, int count);
int FillRect(HDC dc, const Rect* rect, HBRUSH brush);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the surface
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Text in the surface's font (the default font unless another is selected).
// length -1: zero-terminated. Returns the height of the text drawn or measured.
// DT_CALCRECT keeps left and top and sets right and bottom to the extent of the
// text; with DT_WORDBREAK the width is kept and the bottom grows downwards.
int DrawTextW(HDC dc, const WCHAR* text, int length, Rect* rect, UINT format);
// A font of the platform's family with the given pixel size (0: the default).
HFONT CreatePlatformFont(int pixelHeight, bool bold);

// Copies.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Copies a rectangle, leaving out every source pixel of the key colour.
BOOL TransparentImage(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                      int srcWidth, int srcHeight, COLORREF key);

}  // namespace hh
