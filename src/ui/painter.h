// Drawing one widget: the painter takes rectangles and points in the
// widget's own coordinates (those of its parent panel, like its x and y),
// adds the parent's origin and draws on the surface.
//
// The width rule. The screen host reports the client width and height as
// right - left + 1 of the client rectangle, one more than the pixels there
// are, and full-width widgets take their width from it; a widget's `width`
// and `height` therefore count one pixel past its last column and row. Its
// box, with right and bottom exclusive, is x .. x + width - 1 and
// y .. y + height - 1: Painter::BoxOf applies the rule, and nothing else
// subtracts that pixel.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

class Widget;

class Painter {
public:
    // Draws on dc, or on the widget's surface (that of the paint in
    // progress) when dc is null.
    Painter(Widget& widget, hh::HDC dc);

    // Whether there is a surface to draw on; every drawing call does
    // nothing without one.
    bool Ready() const { return dc_ != nullptr; }
    hh::HDC Dc() const { return dc_; }

    // The widget's box, right and bottom exclusive.
    static hh::Rect BoxOf(const Widget& widget);
    hh::Rect Box() const;
    // r moved in by the given amounts on each side.
    static hh::Rect Inset(hh::Rect r, int left, int top, int right, int bottom);
    static hh::Rect Inset(hh::Rect r, int all) { return Inset(r, all, all, all, all); }

    // Surface coordinates of a rectangle or point of the widget's (the
    // surface is the main window's: its coordinates are client coordinates).
    hh::Rect OnSurface(const hh::Rect& r) const;
    hh::Point OnSurface(int x, int y) const;

    // Selects the widget's brush and pen.
    void UseWidgetTools() const;
    // The text colour, the widget's brush and pen, transparent background.
    void PrepareText(hh::COLORREF color) const;
    // A rectangle with the pen and brush selected.
    void Rectangle(const hh::Rect& r) const;
    // The border pixels Rectangle draws, as a polyline with the pen selected.
    void Frame(const hh::Rect& r) const;
    // DrawTextW into r; a negative length: up to the terminating zero.
    void Text(const hh::WCHAR* text, int length, const hh::Rect& r, hh::UINT format) const;
    // The bitmap in its own size at (x, y), the colour of its top-left pixel left out.
    void KeyedBitmap(hh::HBITMAP bitmap, int x, int y) const;
    // Copies width × height pixels from (0, 0) of source to (x, y).
    void Copy(hh::HDC source, int x, int y, int width, int height) const;

private:
    Widget& widget_;
    hh::HDC dc_;
};
