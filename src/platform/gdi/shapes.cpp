// Shapes: rectangles, ellipses, polylines, fills and single pixels.
//
// All shapes take logical coordinates (the context's origin is added) and
// are clipped to the context's clip. Boxes are right and bottom exclusive:
// Rectangle(l, t, r, b) outlines columns l and r - 1 and rows t and b - 1.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/gdi/objects.h"

namespace hh::gdi {
namespace {

const GdiObject* PenOf(Dc* dc) {
    const GdiObject* pen = dc->state.pen.get();
    return pen && !pen->hollow ? pen : nullptr;
}

const GdiObject* BrushOf(Dc* dc) {
    const GdiObject* brush = dc->state.brush.get();
    return brush && !brush->hollow ? brush : nullptr;
}

// A line from (x0, y0) to (x1, y1), both ends included, in device pixels
// of the surface: each device pixel of it covers scale x scale pixels, and a
// slanted line steps through the surface's own pixels with a square pen of
// that size, so it stays as wide as a straight one.
void DrawLine(const Target& t, int x0, int y0, int x1, int y1, std::uint32_t pixel) {
    const int s = t.scale;
    if (y0 == y1) {
        FillBox(t, std::min(x0, x1) * s, y0 * s, (std::max(x0, x1) + 1) * s, (y0 + 1) * s, pixel);
        return;
    }
    if (x0 == x1) {
        FillBox(t, x0 * s, std::min(y0, y1) * s, (x0 + 1) * s, (std::max(y0, y1) + 1) * s, pixel);
        return;
    }
    x0 *= s;
    y0 *= s;
    x1 *= s;
    y1 *= s;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (s == 1) PlotPixel(t, x0, y0, pixel);
        else FillBox(t, x0, y0, x0 + s, y0 + s, pixel);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The box of Rectangle and Ellipse in the surface's own pixels, its corners
// put in order.
void ToSurfaceBox(const Target& t, int& left, int& top, int& right, int& bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    left = (left + t.ox) * t.scale;
    right = (right + t.ox) * t.scale;
    top = (top + t.oy) * t.scale;
    bottom = (bottom + t.oy) * t.scale;
}

// The ellipse inscribed in a box: a pixel belongs to it when its centre lies
// inside. Row i of the box is the span [left[i + 1], right[i + 1]]; the
// first and last entries are empty sentinels above and below the box.
struct Spans {
    std::vector<int> left, right;
};
Spans EllipseSpans(int left, int top, int right, int bottom) {
    const int rows = std::max(bottom - top, 0);
    Spans spans;
    spans.left.assign(static_cast<std::size_t>(rows) + 2, std::numeric_limits<int>::max());
    spans.right.assign(static_cast<std::size_t>(rows) + 2, std::numeric_limits<int>::min());
    if (rows == 0 || right <= left) return spans;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0;
    const double ry = rows / 2.0;
    for (int i = 0; i < rows; ++i) {
        const double dy = (top + i + 0.5 - cy) / ry;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        int l = static_cast<int>(std::ceil(cx - half - 0.5));
        int r = static_cast<int>(std::floor(cx + half - 0.5));
        if (r < l) {  // a very flat row: keep the centre pixel so the outline stays closed
            l = r = static_cast<int>(std::floor(cx - 0.5));
        }
        spans.left[static_cast<std::size_t>(i) + 1] = std::max(l, left);
        spans.right[static_cast<std::size_t>(i) + 1] = std::min(r, right - 1);
    }
    return spans;
}

}  // namespace
}  // namespace hh::gdi

namespace hh {

using gdi::CheckDc;
using gdi::Target;
using gdi::ToPixel;

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = CheckDc(handle);
    Target t;
    if (!dc || !gdi::ResolveTarget(dc, &t)) return 0;
    gdi::ToSurfaceBox(t, left, top, right, bottom);
    if (left == right || top == bottom) return 1;
    const GdiObject* pen = gdi::PenOf(dc);
    const GdiObject* brush = gdi::BrushOf(dc);
    // With a pen the border takes the outermost device pixels and the brush
    // fills what is inside; without one the brush fills the whole box.
    const int inset = pen ? t.scale : 0;
    if (brush) {
        gdi::FillBox(t, left + inset, top + inset, right - inset, bottom - inset,
                     ToPixel(brush->color));
    }
    if (pen) {
        const std::uint32_t line = ToPixel(pen->color);
        const int w = t.scale;
        gdi::FillBox(t, left, top, right, top + w, line);
        gdi::FillBox(t, left, bottom - w, right, bottom, line);
        gdi::FillBox(t, left, top, left + w, bottom, line);
        gdi::FillBox(t, right - w, top, right, bottom, line);
    }
    return 1;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    Dc* dc = CheckDc(handle);
    Target t;
    if (!dc || !gdi::ResolveTarget(dc, &t)) return 0;
    gdi::ToSurfaceBox(t, left, top, right, bottom);
    const int rows = bottom - top;
    if (rows <= 0 || right <= left) return 1;
    const gdi::Spans outer = gdi::EllipseSpans(left, top, right, bottom);
    // The outline is one device pixel wide: at scale 1 the pixels of a row
    // not covered by the rows above and below; above it, what lies outside
    // the ellipse of the box made smaller by the scale on every side.
    const int w = t.scale;
    const gdi::Spans inner =
        w > 1 ? gdi::EllipseSpans(left + w, top + w, right - w, bottom - w) : gdi::Spans{};
    const GdiObject* pen = gdi::PenOf(dc);
    const GdiObject* brush = gdi::BrushOf(dc);
    for (int i = 1; i <= rows; ++i) {
        const int y = top + i - 1;
        const int l = outer.left[static_cast<std::size_t>(i)];
        const int r = outer.right[static_cast<std::size_t>(i)];
        if (!pen) {
            if (brush) gdi::FillSpan(t, y, l, r + 1, ToPixel(brush->color));
            continue;
        }
        int il = 0, ir = -1;
        if (w == 1) {
            il = std::max({l + 1, outer.left[static_cast<std::size_t>(i) - 1],
                           outer.left[static_cast<std::size_t>(i) + 1]});
            ir = std::min({r - 1, outer.right[static_cast<std::size_t>(i) - 1],
                           outer.right[static_cast<std::size_t>(i) + 1]});
        } else if (const int j = i - w; j >= 1 && j <= rows - 2 * w) {
            il = inner.left[static_cast<std::size_t>(j)];
            ir = inner.right[static_cast<std::size_t>(j)];
        }
        const std::uint32_t line = ToPixel(pen->color);
        if (il > ir) {
            gdi::FillSpan(t, y, l, r + 1, line);
        } else {
            gdi::FillSpan(t, y, l, il, line);
            if (brush) gdi::FillSpan(t, y, il, ir + 1, ToPixel(brush->color));
            gdi::FillSpan(t, y, ir + 1, r + 1, line);
        }
    }
    return 1;
}

BOOL Polyline(HDC handle, const Point* points, int count) {
    Dc* dc = CheckDc(handle);
    Target t;
    if (!dc || !points || count < 2 || !gdi::ResolveTarget(dc, &t)) return 0;
    const GdiObject* pen = gdi::PenOf(dc);
    if (!pen) return 1;
    const std::uint32_t line = ToPixel(pen->color);
    // Each segment includes its end point, so a closed five-point frame
    // covers exactly the border of the matching Rectangle.
    for (int i = 1; i < count; ++i) {
        gdi::DrawLine(t, points[i - 1].x + t.ox, points[i - 1].y + t.oy, points[i].x + t.ox,
                      points[i].y + t.oy, line);
    }
    return 1;
}

int FillRect(HDC handle, const Rect* rect, HBRUSH brushHandle) {
    Dc* dc = CheckDc(handle);
    Target t;
    auto* brush = reinterpret_cast<GdiObject*>(brushHandle);
    if (!dc || !rect || !gdi::IsLiveObject(brush) || brush->kind != GdiObject::Kind::Brush ||
        !gdi::ResolveTarget(dc, &t)) {
        return 0;
    }
    if (brush->hollow) return 1;
    const int s = t.scale;
    gdi::FillBox(t, (rect->left + t.ox) * s, (rect->top + t.oy) * s, (rect->right + t.ox) * s,
                 (rect->bottom + t.oy) * s, ToPixel(brush->color));
    return 1;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    Dc* dc = CheckDc(handle);
    Target t;
    if (!dc || !gdi::ResolveTarget(dc, &t)) return CLR_INVALID;
    // A scaled surface answers with the first of its pixels of that device
    // pixel.
    x = (x + t.ox) * t.scale;
    y = (y + t.oy) * t.scale;
    if (x < 0 || y < 0 || x >= t.surface->width || y >= t.surface->height) return CLR_INVALID;
    return gdi::FromPixel(t.surface->Row(y)[x]);
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    Dc* dc = CheckDc(handle);
    Target t;
    if (!dc || !gdi::ResolveTarget(dc, &t)) return CLR_INVALID;
    x = (x + t.ox) * t.scale;
    y = (y + t.oy) * t.scale;
    if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) {
        return CLR_INVALID;
    }
    gdi::FillBox(t, x, y, x + t.scale, y + t.scale, ToPixel(color));
    return color & 0xFFFFFF;
}

}  // namespace hh
