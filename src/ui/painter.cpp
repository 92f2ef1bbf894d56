#include "ui/painter.h"

#include "ui/widget.h"

Painter::Painter(Widget& widget, hh::HDC dc)
    : widget_(widget), dc_(dc != nullptr ? dc : widget.Surface()) {}

hh::Rect Painter::BoxOf(const Widget& widget) {
    return hh::Rect{widget.x, widget.y, widget.x + widget.width - 1, widget.y + widget.height - 1};
}

hh::Rect Painter::Box() const { return BoxOf(widget_); }

hh::Rect Painter::Inset(hh::Rect r, int left, int top, int right, int bottom) {
    return hh::Rect{r.left + left, r.top + top, r.right - right, r.bottom - bottom};
}

hh::Rect Painter::OnSurface(const hh::Rect& r) const { return widget_.ToClient(r); }

hh::Point Painter::OnSurface(int x, int y) const { return widget_.ToClient(x, y); }

void Painter::UseWidgetTools() const {
    if (dc_ == nullptr) return;
    hh::SelectObject(dc_, AsObject(widget_.brush.get()));
    hh::SelectObject(dc_, AsObject(widget_.pen.get()));
}

void Painter::PrepareText(hh::COLORREF color) const {
    if (dc_ == nullptr) return;
    hh::SetTextColor(dc_, color);
    UseWidgetTools();
    hh::SetBkMode(dc_, hh::TRANSPARENT);
}

void Painter::Rectangle(const hh::Rect& r) const {
    if (dc_ == nullptr) return;
    const hh::Rect s = OnSurface(r);
    hh::Rectangle(dc_, s.left, s.top, s.right, s.bottom);
}

void Painter::Frame(const hh::Rect& r) const {
    if (dc_ == nullptr) return;
    const hh::Rect s = OnSurface(r);
    const hh::Point points[5] = {
        {s.left, s.top},        {s.right - 1, s.top}, {s.right - 1, s.bottom - 1},
        {s.left, s.bottom - 1}, {s.left, s.top},
    };
    hh::Polyline(dc_, points, 5);
}

void Painter::Text(const hh::WCHAR* text, int length, const hh::Rect& r, hh::UINT format) const {
    if (dc_ == nullptr) return;
    hh::Rect s = OnSurface(r);
    hh::DrawTextW(dc_, text, length, &s, format);
}

void Painter::KeyedBitmap(hh::HBITMAP bitmap, int x, int y) const {
    if (dc_ == nullptr) return;
    const hh::Point at = OnSurface(x, y);
    DrawKeyedBitmap(dc_, bitmap, at.x, at.y);
}

void Painter::Copy(hh::HDC source, int x, int y, int width, int height) const {
    if (dc_ == nullptr) return;
    const hh::Point at = OnSurface(x, y);
    hh::BitBlt(dc_, at.x, at.y, width, height, source, 0, 0, hh::SRCCOPY);
}
