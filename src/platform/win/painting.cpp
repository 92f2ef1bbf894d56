// Painting: update regions, BeginPaint and EndPaint, and the composition
// of the screen from the windows' own surfaces, handed to the backend only
// where it changed.
//
// Invalidation accumulates a rectangle union per window. Painting validates
// the update region in BeginPaint, so an invalidation made while painting
// asks for another paint.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win/chrome.h"
#include "platform/win/device.h"

namespace hh::win {

HDC WindowDc(HWND window) {
    if (!device) return nullptr;
    if (!window) {
        SizeScreen();
        return gdi::CreateSurfaceDc(&device->screen);
    }
    Window* w = Live(window);
    if (!w || w->kind == Kind::Remote) return nullptr;
    return gdi::CreateSurfaceDc(&w->surface);
}

void ReleaseWindowDc(HWND window, HDC dc) {
    gdi::DestroySurfaceDc(dc);
    // The screen's own context draws on the composed screen itself: what it
    // drew lasts until the windows are composed there again.
    if (window) MarkSurfaceDrawn();
    else MarkScreenDirty();
}

void SizeSurface(Window* w) {
    EndLoan(w, false);  // it starts blank at its new size
    const int s = device ? device->scale : 1;
    w->surface.scale = s;
    w->surface.Resize((w->rect.right - w->rect.left) * s, (w->rect.bottom - w->rect.top) * s,
                      0xFFFFFF);
}

int DeviceScale() { return device ? device->scale : 1; }

void SetDeviceScale(int scale) {
    if (!device) return;
    scale = std::clamp(scale, 1, 8);
    if (scale == device->scale) return;
    device->scale = scale;
    for (auto& w : device->windows) {
        if (w->kind == Kind::Remote) continue;
        SizeSurface(w.get());
        w->hasUpdate = false;
        InvalidateRect(w.get(), nullptr, 1);
    }
    device->presented.clear();
    MarkScreenDirty();
}

namespace {

Rect Scaled(const Rect& r, int s) { return Rect{r.left * s, r.top * s, r.right * s, r.bottom * s}; }

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A box of w's surface in the screen's pixels, within the screen.
Rect OnScreen(const Window* w, const Rect& box) {
    const int s = device->scale;
    const int ox = w->rect.left * s, oy = w->rect.top * s;
    return gdi::Intersect(Rect{box.left + ox, box.top + oy, box.right + ox, box.bottom + oy},
                          Rect{0, 0, device->config.width * s, device->config.height * s});
}

// Drawn straight into what is shown and not presented yet.
void NoteLentChange(const Rect& r) {
    if (EmptyRect(r)) return;
    device->lentChanged = device->lentChangedAny ? Union(device->lentChanged, r) : r;
    device->lentChangedAny = true;
}

// Whether w may be drawn straight into what is shown: a visible window of
// the screen's scale inside the screen, which no visible window above it
// overlaps (what is shown there is then exactly its surface).
bool MayLend(const Window* w) {
    const int s = device->scale;
    const Rect& r = w->rect;
    if (!w->visible || w->destroying || w->kind == Kind::Remote || w->surface.scale != s ||
        EmptyRect(r) || r.left < 0 || r.top < 0 || r.right > device->config.width ||
        r.bottom > device->config.height || w->surface.width != (r.right - r.left) * s ||
        w->surface.height != (r.bottom - r.top) * s)
        return false;
    auto it = std::find(device->z.begin(), device->z.end(), w);
    if (it == device->z.end()) return false;
    for (++it; it != device->z.end(); ++it) {
        const Window* o = *it;
        if (o->visible && !o->destroying && !EmptyRect(gdi::Intersect(o->rect, r))) return false;
    }
    return true;
}

// Where w's first pixel lies in the shown pixels.
std::uint32_t* LentAt(const Window* w, std::uint32_t* shown, std::size_t pitch) {
    const int s = device->scale;
    return shown + static_cast<std::size_t>(w->rect.top * s) * pitch +
           static_cast<std::size_t>(w->rect.left * s);
}

// After a frame shown in place (what is shown is then the composed
// screen): the main window draws there from now on, when it may.
void LendMain(std::uint32_t* shown, std::size_t pitch) {
    Window* w = Live(device->main);
    if (device->lent || !w || w->surface.damaged || !MayLend(w)) return;
    w->surface.Lend(LentAt(w, shown, pitch), pitch);
    device->lent = w;
    device->lentAt = w->rect;
}

}  // namespace

void EndLoan(Window* w, bool keep) {
    if (!device || !device->lent || (w && w != device->lent)) return;
    Window* l = device->lent;
    device->lent = nullptr;
    if (l->surface.damaged) NoteLentChange(OnScreen(l, l->surface.damage));
    l->surface.EndLoan(keep);
}

// The pixels that differ from what the backend shows, found row by row
// while the rows are composed (and copied into what it shows).
struct Differences {
    int top = 0, bottom = 0, left = 0, right = 0;
    bool any = false;
    std::uint32_t* shown = nullptr;  // what is shown, pitch pixels a row
    std::size_t pitch = 0;
    bool stream = false;  // written past the cache (another process reads it)
    // Row y from column from to column to is now as now holds it.
    void Row(const std::uint32_t* now, int y, int from, int to) {
        const std::size_t n = static_cast<std::size_t>(to - from);
        std::uint32_t* was = shown + static_cast<std::size_t>(y) * pitch + from;
        const std::size_t first = gdi::FirstDifference(now, was, n);
        if (first == n) return;
        const int l = static_cast<int>(first);
        const int r = static_cast<int>(gdi::EndOfDifferences(now, was, first, n));
        if (stream) gdi::StreamPixels(was + l, now + l, static_cast<std::size_t>(r - l));
        else std::memcpy(was + l, now + l, static_cast<std::size_t>(r - l) * sizeof *now);
        if (!any) {
            top = y;
            left = from + l;
            right = from + r;
            any = true;
        }
        bottom = y + 1;
        left = std::min(left, from + l);
        right = std::max(right, from + r);
    }
    void Row(const gdi::Surface& s, int y, int from, int to) { Row(s.Row(y) + from, y, from, to); }
    // A box that differs already (it was written there straight).
    void Include(const Rect& r) {
        if (EmptyRect(r)) return;
        if (!any) {
            top = r.top;
            bottom = r.bottom;
            left = r.left;
            right = r.right;
            any = true;
            return;
        }
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
        left = std::min(left, r.left);
        right = std::max(right, r.right);
    }
};

// Composes the windows where their surfaces were drawn on since the last
// time (or everywhere after a change of place, order or visibility),
// bottom window first, a row at a time; with differences, each row is
// compared with what is shown while it is fresh. Into the screen, or with
// direct straight into what is shown: a row that one window covers whole
// is compared from that window's surface, any other is put together in a
// row of its own first; the window drawn there straight (the lent one) is
// neither composed nor compared, what was drawn on it counts as changed.
// Returns the region composed (empty: nothing).
Rect ComposeRegion(Differences* differences, bool direct = false) {
    SizeScreen();
    gdi::Surface& s = device->screen;
    const int scale = device->scale;
    const Rect whole{0, 0, s.width, s.height};
    bool any = device->composeAll;
    Rect region = whole;
    for (Window* w : device->z) {
        Rect d;
        if (!w->surface.TakeDamage(&d)) continue;
        if (w == device->lent) {
            NoteLentChange(OnScreen(w, d));
            if (direct) continue;
        }
        if (device->composeAll || !w->visible || w->destroying) continue;
        const int ox = w->rect.left * scale, oy = w->rect.top * scale;
        d = gdi::Intersect(Rect{d.left + ox, d.top + oy, d.right + ox, d.bottom + oy}, whole);
        if (EmptyRect(d)) continue;
        region = any ? Union(region, d) : d;
        any = true;
    }
    device->composeAll = false;
    device->composeDirty = false;
    if (!any) return Rect{0, 0, 0, 0};
    struct Placed {
        const Window* w;
        Rect r;  // within the region
        Rect placed;
    };
    std::vector<Placed> shown;
    for (Window* w : device->z) {
        if (!w->visible || w->destroying) continue;
        const Rect placed = Scaled(w->rect, scale);
        const Rect r = gdi::Intersect(placed, region);
        if (!EmptyRect(r)) shown.push_back({w, r, placed});
    }
    // The pixels of window p's surface at row y of the screen, from column
    // p.r.left; count of them there.
    auto SourceRow = [](const Placed& p, int y, int* count) -> const std::uint32_t* {
        const Window* w = p.w;
        const int sy = y - p.placed.top;
        const int sx0 = p.r.left - p.placed.left;
        *count = std::min(p.r.right - p.r.left, w->surface.width - sx0);
        if (sy < 0 || sy >= w->surface.height || *count <= 0) return nullptr;
        return w->surface.Row(sy) + sx0;
    };
    std::vector<std::pair<int, int>> spans;
    std::vector<std::uint32_t> own;
    if (direct) own.resize(static_cast<std::size_t>(s.width));
    for (int y = region.top; y < region.bottom; ++y) {
        if (direct) {
            // The topmost window of the row, when it covers all of it and
            // none lies above it there.
            const Placed* top = nullptr;
            bool above = false;
            for (const Placed& p : shown) {
                if (y < p.r.top || y >= p.r.bottom) continue;
                if (p.r.left == region.left && p.r.right == region.right) {
                    top = &p;
                    above = false;
                } else {
                    above = true;
                }
            }
            if (top && !above && top->w == device->lent) continue;  // there already
            int count = 0;
            const std::uint32_t* src = top && !above ? SourceRow(*top, y, &count) : nullptr;
            if (src && count == region.right - region.left) {
                differences->Row(src, y, region.left, region.right);
                continue;
            }
        }
        std::uint32_t* row = direct ? own.data() : &s.pixels[static_cast<std::size_t>(y) * s.width];
        // The background only where no window covers the row.
        spans.clear();
        for (const Placed& p : shown)
            if (y >= p.r.top && y < p.r.bottom) spans.emplace_back(p.r.left, p.r.right);
        std::sort(spans.begin(), spans.end());
        int covered = region.left;
        for (const auto& [l, r] : spans) {
            if (l > covered) break;
            covered = std::max(covered, r);
        }
        if (covered < region.right) std::fill(row + region.left, row + region.right, 0x202020u);
        for (const Placed& p : shown) {
            if (y < p.r.top || y >= p.r.bottom) continue;
            int count = 0;
            const std::uint32_t* src = SourceRow(p, y, &count);
            if (src) std::memcpy(row + p.r.left, src, static_cast<std::size_t>(count) * sizeof *src);
        }
        if (differences) differences->Row(row + region.left, y, region.left, region.right);
    }
    if (direct) device->screenStale = true;
    return region;
}

void Compose() {
    // The screen is read (or presented whole): the main window's pixels go
    // back to its surface, where the next frame shown in place lends them
    // again.
    EndLoan(nullptr, true);
    if (device->screenStale) {
        device->composeAll = true;
        device->screenStale = false;
    }
    const Rect region = ComposeRegion(nullptr);
    if (EmptyRect(region)) return;
    device->composed = device->composedAny ? Union(device->composed, region) : region;
    device->composedAny = true;
}

void MarkScreenDirty() {
    if (!device) return;
    device->composeAll = true;
    device->composeDirty = true;
    device->presentDirty = true;
}

void MarkSurfaceDrawn() {
    if (!device) return;
    device->composeDirty = true;
    device->presentDirty = true;
}

void PresentIfDirty() {
    if (!device) return;
    RefreshHostTitle();
    if (!device->presentDirty || !device->backend || !device->backend->Shows()) return;
    SizeScreen();  // a shown screen has its pixels from the first present on
    device->presentDirty = false;
    const gdi::Surface& s = device->screen;
    backend::Frame frame;
    frame.scale = device->scale;
    frame.margin = gdi::ToPixel(colour::TITLE);  // the task bar's
    const int width = device->config.width * device->scale,
              height = device->config.height * device->scale;
    // What is shown: the backend's own pixels when it lends them (then the
    // changes are written there once), else a copy of the last frame.
    Differences differences;
    differences.shown = device->backend->Shown(width, height, device->scale, &differences.pitch);
    frame.inPlace = differences.shown != nullptr;
    if (Window* l = device->lent) {
        // Another window over it, another place, other pixels: its own again.
        if (!frame.inPlace || !SameRect(l->rect, device->lentAt) || !MayLend(l) ||
            l->surface.lent != LentAt(l, differences.shown, differences.pitch) ||
            l->surface.lentPitch != differences.pitch)
            EndLoan(nullptr, true);
    }
    // The backend's pixels are read by the display server next: written
    // past the cache, they need not be fetched first.
    differences.stream = frame.inPlace;
    if (frame.inPlace) {
        device->presented.clear();
    } else if (device->presented.size() == static_cast<std::size_t>(width) * height) {
        differences.shown = device->presented.data();
        differences.pitch = static_cast<std::size_t>(width);
    }
    const bool whole = differences.shown == nullptr;
    if (whole) {
        if (device->composeDirty || device->screenStale) Compose();
        device->presented.assign(s.pixels.begin(), s.pixels.end());
        frame.inPlace = false;
        frame.changedRight = s.width;
        frame.changedBottom = s.height;
        device->lentChangedAny = false;
    } else {
        // What was composed but not yet shown (the screen read meanwhile),
        // then what is composed now, compared row by row as it is made.
        if (device->composedAny) {
            const Rect& r = device->composed;
            for (int y = r.top; y < r.bottom; ++y) differences.Row(s, y, r.left, r.right);
        }
        if (!frame.inPlace && device->screenStale) {
            device->composeAll = true;
            device->composeDirty = true;
            device->screenStale = false;
        }
        if (device->composeDirty) ComposeRegion(&differences, frame.inPlace);
        if (device->lentChangedAny) {
            differences.Include(device->lentChanged);
            device->lentChangedAny = false;
        }
        if (!differences.any) {
            device->composedAny = false;
            if (frame.inPlace) LendMain(differences.shown, differences.pitch);
            return;
        }
        frame.changedLeft = differences.left;
        frame.changedTop = differences.top;
        frame.changedRight = differences.right;
        frame.changedBottom = differences.bottom;
    }
    device->composedAny = false;
    if (device->lent) device->lent->surface.Settle();  // a fill held back is made now
    if (differences.stream || device->lent) gdi::EndStreaming();  // before the backend shows them
    frame.pixels = s.pixels.data();
    frame.width = s.width;
    frame.height = s.height;
    device->backend->Present(frame);
    if (frame.inPlace) LendMain(differences.shown, differences.pitch);
}

const gdi::Surface& ComposedScreen() {
    if (device->composeDirty || device->screenStale) Compose();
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
        win::MarkSurfaceDrawn();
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
    win::MarkSurfaceDrawn();
    return 1;
}

}  // namespace hh
