// Painting: update regions, BeginPaint and EndPaint, and the composition
// of the screen from the windows' own surfaces, handed to the backend only
// where it changed.
//
// Invalidation accumulates a rectangle union per window. Painting validates
// the update region in BeginPaint, so an invalidation made while painting
// asks for another paint.

#include <algorithm>

#include "platform/win/device.h"

namespace hh::win {

HDC WindowDc(HWND window) {
    if (!device) return nullptr;
    if (!window) return gdi::CreateSurfaceDc(&device->screen);
    Window* w = Live(window);
    if (!w || w->kind == Kind::Remote) return nullptr;
    return gdi::CreateSurfaceDc(&w->surface);
}

void ReleaseWindowDc(HWND, HDC dc) {
    gdi::DestroySurfaceDc(dc);
    MarkScreenDirty();
}

void Compose() {
    gdi::Surface& s = device->screen;
    if (s.width != device->config.width || s.height != device->config.height)
        s.Resize(device->config.width, device->config.height, 0);
    std::fill(s.pixels.begin(), s.pixels.end(), 0x202020u);
    for (Window* w : device->z) {
        if (!w->visible || w->destroying) continue;
        Rect r = gdi::Intersect(w->rect, Rect{0, 0, s.width, s.height});
        if (EmptyRect(r)) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            int sy = y - w->rect.top;
            if (sy < 0 || sy >= w->surface.height) continue;
            int sx0 = r.left - w->rect.left;
            int n = std::min(r.right - r.left, w->surface.width - sx0);
            if (n <= 0) continue;
            const std::uint32_t* src =
                &w->surface.pixels[static_cast<std::size_t>(sy) * w->surface.width + sx0];
            std::copy(src, src + n, &s.pixels[static_cast<std::size_t>(y) * s.width + r.left]);
        }
    }
    device->composeDirty = false;
}

void MarkScreenDirty() {
    if (!device) return;
    device->composeDirty = true;
    device->presentDirty = true;
}

void PresentIfDirty() {
    if (!device) return;
    RefreshHostTitle();
    if (!device->presentDirty || !device->backend || !device->backend->Shows()) return;
    if (device->composeDirty) Compose();
    device->presentDirty = false;
    const gdi::Surface& s = device->screen;
    backend::Frame frame;
    frame.pixels = s.pixels.data();
    frame.width = s.width;
    frame.height = s.height;
    if (device->presented.size() != s.pixels.size()) {
        frame.changedRight = s.width;
        frame.changedBottom = s.height;
    } else {
        // The bounding box of the pixels that differ; nothing to show when
        // a repaint drew what was there.
        int top = s.height, bottom = 0, left = s.width, right = 0;
        for (int y = 0; y < s.height; ++y) {
            const std::uint32_t* now = &s.pixels[static_cast<std::size_t>(y) * s.width];
            const std::uint32_t* was = &device->presented[static_cast<std::size_t>(y) * s.width];
            if (std::equal(now, now + s.width, was)) continue;
            top = std::min(top, y);
            bottom = y + 1;
            int l = 0, r = s.width;
            while (now[l] == was[l]) ++l;
            while (now[r - 1] == was[r - 1]) --r;
            left = std::min(left, l);
            right = std::max(right, r);
        }
        if (bottom == 0) return;
        frame.changedLeft = left;
        frame.changedTop = top;
        frame.changedRight = right;
        frame.changedBottom = bottom;
    }
    device->backend->Present(frame);
    device->presented.assign(s.pixels.begin(), s.pixels.end());
}

const gdi::Surface& ComposedScreen() {
    if (device->composeDirty) Compose();
    return device->screen;
}

}  // namespace hh::win

namespace hh {

using win::device;
using win::Live;

BOOL UpdateWindow(HWND window) {
    Window* w = Live(window);
    if (!w) return 0;
    if (w->visible && w->hasUpdate) SendMessageW(window, WM_PAINT, 0, 0);
    return 1;
}

BOOL InvalidateRect(HWND window, const Rect* rect, BOOL erase) {
    if (!device) return 0;
    if (!window) {
        for (auto& w : device->windows)
            if (w->kind != win::Kind::Remote) InvalidateRect(w.get(), nullptr, erase);
        return 1;
    }
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    Rect client = win::ClientOf(w);
    Rect r = rect ? gdi::Intersect(*rect, client) : client;
    if (win::EmptyRect(r)) return 1;
    w->update = w->hasUpdate ? win::Union(w->update, r) : r;
    w->hasUpdate = true;
    if (erase) w->eraseUpdate = true;
    return 1;
}

BOOL ValidateRect(HWND window, const Rect* rect) {
    Window* w = Live(window);
    if (!w) return 0;
    if (!w->hasUpdate) return 1;
    if (!rect) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
        return 1;
    }
    // A rectangle union cannot have a hole: the region is only dropped when
    // the rectangle covers it whole.
    const Rect& u = w->update;
    if (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right &&
        rect->bottom >= u.bottom) {
        w->hasUpdate = false;
        w->eraseUpdate = false;
    }
    return 1;
}

namespace {
void EraseNow(Window* w, HDC dc) {
    HBRUSH bg = w->cls ? w->cls->wc.background : nullptr;
    if (bg) FillRect(dc, &w->update, bg);
    w->eraseUpdate = false;
}
}  // namespace

BOOL GetUpdateRect(HWND window, Rect* rect, BOOL erase) {
    Window* w = Live(window);
    if (!w) {
        if (rect) *rect = Rect{0, 0, 0, 0};
        return 0;
    }
    if (rect) *rect = w->hasUpdate ? w->update : Rect{0, 0, 0, 0};
    if (w->hasUpdate && erase && w->eraseUpdate) {
        HDC dc = gdi::CreateSurfaceDc(&w->surface);
        gdi::SetDcClip(dc, &w->update);
        EraseNow(w, dc);
        gdi::DestroySurfaceDc(dc);
        win::MarkScreenDirty();
    }
    return w->hasUpdate ? 1 : 0;
}

HDC BeginPaint(HWND window, PaintStruct* paint) {
    Window* w = Live(window);
    if (!w || !paint || w->kind == win::Kind::Remote) return nullptr;
    HDC dc = gdi::CreateSurfaceDc(&w->surface);
    if (!dc) return nullptr;
    Rect region = w->hasUpdate ? w->update : Rect{0, 0, 0, 0};
    gdi::SetDcClip(dc, &region);
    if (w->hasUpdate && w->eraseUpdate) EraseNow(w, dc);
    paint->hdc = dc;
    paint->erase = 0;
    paint->paint = region;
    w->hasUpdate = false;
    w->eraseUpdate = false;
    device->paintDcs.push_back(dc);
    return dc;
}

BOOL EndPaint(HWND, const PaintStruct* paint) {
    if (!device || !paint) return 0;
    auto it = std::find(device->paintDcs.begin(), device->paintDcs.end(), paint->hdc);
    if (it == device->paintDcs.end()) return 0;
    device->paintDcs.erase(it);
    gdi::DestroySurfaceDc(paint->hdc);
    win::MarkScreenDirty();
    return 1;
}

}  // namespace hh
