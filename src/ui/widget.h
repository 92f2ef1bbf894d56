// The base of the program's own widgets: the common record, the virtual
// operations every widget answers, the routing of window messages to them and
// the drawing helpers they share.
//
// Coordinates are relative to the parent panel; drawing adds the parent's
// origin (its x and its y, the latter being the page's scroll offset).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi.h"
#include "platform/types.h"
#include "ui/palette.h"

class Panel;

// `width` value asking the panel for the client width when the widget is added.
constexpr std::int32_t FULL_WIDTH = -1;

// Text alignment of labels and buttons.
constexpr std::int32_t ALIGN_LEFT = 0;
constexpr std::int32_t ALIGN_CENTER = 1;
constexpr std::int32_t ALIGN_RIGHT = 2;

// Any drawing-object handle as the generic object type SelectObject and
// DeleteObject take.
template <typename T>
inline hh::HGDIOBJ AsObject(T* handle) {
    return reinterpret_cast<hh::HGDIOBJ>(handle);
}

// Deletes a pen, brush, bitmap or font the widget owns.
struct GdiDeleter {
    template <typename T>
    void operator()(T* handle) const {
        if (handle != nullptr) hh::DeleteObject(AsObject(handle));
    }
};
template <typename T>
using GdiOwner = std::unique_ptr<T, GdiDeleter>;

// A window message as the window procedure holds it. The references point at
// the procedure's own variables: storing 0 into `message` marks it consumed.
struct InputMessage {
    hh::UINT& message;
    hh::WPARAM& wParam;
    hh::LPARAM& lParam;
};

// The point a stylus message carries in lParam, in client coordinates.
inline hh::Point StylusPoint(hh::LPARAM lParam) {
    const auto bits = static_cast<std::uintptr_t>(lParam);
    return hh::Point{hh::LOWORD(bits), hh::HIWORD(bits)};
}

class Widget {
public:
    // Base construction: geometry 0, no links, black one-pixel pen, white brush,
    // black text.
    Widget();
    // The spacer: a blank gap of the given height across the page.
    explicit Widget(std::int32_t height);
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual ~Widget();
    // Draws the widget into dc (the surface of the paint in progress when
    // null); the base draws nothing.
    virtual void Paint(hh::HDC dc);
    // Sets the widget's size once the panel has set `y`; the base keeps it.
    virtual void Layout(hh::HDC dc);
    // The surface of the paint in progress, the root panel's; null before
    // the first paint.
    virtual hh::HDC Surface();
    // Stylus down and up at point, in client coordinates.
    virtual void OnPenDown(hh::WPARAM wParam, hh::Point* point);
    virtual void OnPenUp(hh::WPARAM wParam, hh::Point* point);
    // A key pressed or released; true when the widget handled it.
    virtual bool OnKeyDown(hh::WPARAM key, hh::LPARAM lParam);
    virtual bool OnKeyUp(hh::WPARAM key, hh::LPARAM lParam);
    // Hands a key or stylus message to OnKeyDown, OnKeyUp, OnPenDown or
    // OnPenUp; a handled key consumes the message, a stylus message is never
    // consumed. The handler called may destroy this widget: nothing of it is
    // touched after.
    virtual void Dispatch(InputMessage* message);
    // The widget was tapped: tappable widgets notify the main window.
    virtual void OnClick(hh::WPARAM wParam, hh::Point* point);

    // A rectangle with this widget's pen and brush on the surface of the paint
    // in progress, offset by the parent's origin; right and bottom exclusive.
    void DrawRect(int left, int top, int right, int bottom);
    // The same border pixels as DrawRect, as one five-point polyline drawn with
    // whatever pen is selected.
    void DrawFrame(int left, int top, int right, int bottom);
    // The bitmap in its own size at (x, y) plus the parent's origin, the colour
    // of its top-left pixel left out.
    void DrawTransparentBitmap(hh::HBITMAP bitmap, int x, int y);
    // Asks for the widget's box to be repainted, background erased first.
    void Invalidate();

    // Plain accessors used by the pages.
    std::int32_t Height() const { return height; }
    std::int32_t Y() const { return y; }
    void SetX(std::int32_t value) { x = value; }

    // The parent panel's origin (0, 0 without a parent) and window.
    int OriginX() const;
    int OriginY() const;
    hh::HWND WindowHandle() const;
    // A rectangle or point of this widget's coordinates (its parent's) in the
    // window's client coordinates: moved by the parent's origin.
    hh::Rect ToClient(const hh::Rect& r) const;
    hh::Point ToClient(int x, int y) const;
    // The screen host's client width and height; 0 without a window.
    std::int32_t ClientWidth() const;
    std::int32_t ClientHeight() const;

    std::int32_t y = 0;
    std::int32_t x = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
    Widget* next = nullptr;   // observes the next sibling
    Widget* prev = nullptr;   // observes the previous sibling
    Panel* parent = nullptr;  // the panel that owns this widget
    GdiOwner<hh::Pen> pen;
    GdiOwner<hh::Brush> brush;
    hh::COLORREF textColor = palette::TEXT;
};

// Draws a bitmap at (x, y) of the surface in its own size, leaving out every
// pixel of the colour of its top-left pixel. Restores the surface's state and
// draws nothing when no memory surface can be made.
void DrawKeyedBitmap(hh::HDC dc, hh::HBITMAP bitmap, int x, int y);
// A bitmap's width and height; false (and 0, 0) for a null or foreign handle.
bool BitmapSize(hh::HBITMAP bitmap, std::int32_t* width, std::int32_t* height);

// Selects the bitmap into a memory surface compatible with dc and calls
// draw(memory, width, height) with the bitmap's size; dc's state is saved
// around it. Draws nothing when no memory surface can be made.
template <typename Draw>
void DrawFromBitmap(hh::HDC dc, hh::HBITMAP bitmap, Draw draw) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    BitmapSize(bitmap, &width, &height);
    const int saved = hh::SaveDC(dc);
    if (hh::HDC memory = hh::CreateCompatibleDC(dc); memory != nullptr) {
        hh::HGDIOBJ previous = hh::SelectObject(memory, AsObject(bitmap));
        draw(memory, width, height);
        if (previous != nullptr) hh::SelectObject(memory, previous);
        hh::DeleteDC(memory);
    }
    if (saved != 0) hh::RestoreDC(dc, saved);
}
