// Windows, their z-order and activation: creating, finding, showing, moving
// and destroying windows. Activation changes send the activate message to
// the window that loses it and to the one that gains it.

#include <algorithm>

#include "platform/win/device.h"

namespace hh::win {

bool Activatable(const Window* w) {
    switch (w->kind) {
        case Kind::Program:
        case Kind::MessageBox:
        case Kind::Dialog:
            return true;
        default:
            return false;
    }
}

void InsertZ(Window* w) {
    if (w->topmost) {
        device->z.push_back(w);
        return;
    }
    // Ordinary windows go above every ordinary window, below the topmost band.
    auto it =
        std::find_if(device->z.begin(), device->z.end(), [](Window* o) { return o->topmost; });
    device->z.insert(it, w);
}

void RemoveZ(Window* w) {
    device->z.erase(std::remove(device->z.begin(), device->z.end(), w), device->z.end());
}

HWND HitTest(int x, int y) {
    for (auto it = device->z.rbegin(); it != device->z.rend(); ++it) {
        Window* w = *it;
        if (w->visible && !w->destroying && Contains(w->rect, x, y)) return w;
    }
    return nullptr;
}

bool TopModalBlocks(HWND window) {
    HWND m = TopModal();
    return m && m != window;
}

void DestroyWindowObject(Window* w) {
    EndLoan(w, false);
    for (auto it = device->windows.begin(); it != device->windows.end(); ++it) {
        if (it->get() == w) {
            device->windows.erase(it);
            return;
        }
    }
}

Window* Live(HWND window) {
    if (!device || !window) return nullptr;
    for (auto& w : device->windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

const std::vector<Window*>& ZOrder() { return device->z; }

HWND MainWindow() { return device ? device->main : nullptr; }

HWND ActiveWindow() { return device ? device->active : nullptr; }

void BringToTop(Window* w) {
    RemoveZ(w);
    InsertZ(w);
    MarkScreenDirty();
}

void Activate(HWND window) {
    Window* w = Live(window);
    if (!w || !Activatable(w) || w->destroying) return;
    if (!device->deviceFocused) {
        device->suspended = window;
        BringToTop(w);
        return;
    }
    BringToTop(w);
    if (device->active == window) return;
    HWND old = device->active;
    device->active = window;
    if (Live(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    if (Live(window)) SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    OnActiveWindowChanged();
}

void ReactivateAfter(HWND gone) {
    if (device->active == gone) device->active = nullptr;
    Window* gw = Live(gone);
    Window* owner = gw ? Live(gw->owner) : nullptr;
    HWND next = nullptr;
    if (owner && owner->visible && !owner->destroying && Activatable(owner)) next = owner;
    if (!next) {
        for (auto it = device->z.rbegin(); it != device->z.rend(); ++it) {
            Window* w = *it;
            if (w != gone && w->visible && !w->destroying && Activatable(w)) {
                next = w;
                break;
            }
        }
    }
    if (next) {
        Activate(next);
    } else {
        OnActiveWindowChanged();
    }
}

void SetDeviceFocus(bool focused) {
    if (!device || focused == device->deviceFocused) return;
    if (!focused) {
        HWND old = device->active;
        device->active = nullptr;
        device->deviceFocused = false;
        device->suspended = old;
        if (Live(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, 0);
        OnActiveWindowChanged();
    } else {
        device->deviceFocused = true;
        HWND back = device->suspended;
        device->suspended = nullptr;
        if (Live(back)) Activate(back);
        else ReactivateAfter(nullptr);
    }
}

HWND CreatePlatformWindow(Kind kind, const char16_t* className, const char16_t* title, Rect rect,
                          HWND owner, bool visible, std::shared_ptr<void> extra) {
    const ClassInfo* cls = FindClass(className);
    if (!cls) return nullptr;
    auto w = std::make_unique<Window>();
    w->kind = kind;
    w->cls = cls;
    w->className = className;
    w->title = title ? title : u"";
    w->rect = rect;
    w->owner = owner;
    w->proc = cls->wc.wndProc;
    w->topmost = kind != Kind::Program;
    w->extra = std::move(extra);
    SizeSurface(w.get());
    Window* raw = w.get();
    device->windows.push_back(std::move(w));
    InsertZ(raw);
    SendMessageW(raw, WM_CREATE, 0, 0);
    if (!Live(raw)) return nullptr;
    if (visible) {
        raw->visible = true;
        InvalidateRect(raw, nullptr, 1);
        if (Activatable(raw)) Activate(raw);
    }
    MarkScreenDirty();
    return raw;
}

HWND CreateRemoteWindow(const std::string& path, const std::u16string& className,
                        const std::u16string& title) {
    for (auto& w : device->windows)
        if (w->kind == Kind::Remote && w->remotePath == path) return w.get();
    auto w = std::make_unique<Window>();
    w->kind = Kind::Remote;
    w->className = className;
    w->title = title;
    w->remotePath = path;
    Window* raw = w.get();
    device->windows.push_back(std::move(w));
    return raw;
}

}  // namespace hh::win

namespace hh {

using win::device;
using win::Live;

HWND CreateWindowExW(DWORD, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, void* param) {
    if (!device || !className) return nullptr;
    const win::ClassInfo* cls = win::FindClass(win::FromWide(className));
    if (!cls) return nullptr;
    Rect work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (x == CW_USEDEFAULT) {
        x = work.left;
        y = work.top;
    }
    if (width == CW_USEDEFAULT) {
        width = work.right - work.left;
        height = work.bottom - work.top;
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    auto w = std::make_unique<Window>();
    w->kind = win::Kind::Program;
    w->cls = cls;
    w->className = cls->name;
    w->title = win::FromWide(title);
    w->style = style;
    w->rect = Rect{x, y, x + width, y + height};
    w->owner = Live(parent);
    w->proc = cls->wc.wndProc;
    win::SizeSurface(w.get());
    Window* raw = w.get();
    device->windows.push_back(std::move(w));
    win::InsertZ(raw);
    if (!device->main) device->main = raw;
    if (SendMessageW(raw, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(raw);
        return nullptr;
    }
    if (!Live(raw)) return nullptr;
    win::RegisterInstanceWindow(raw);
    if (style & WS_VISIBLE) ShowWindow(raw, SW_SHOW);
    return raw;
}

BOOL DestroyWindow(HWND window) {
    Window* w = Live(window);
    if (!w || w->destroying) return 0;
    w->destroying = true;
    // Windows it owns go first (boxes, dialogs, popups, the menu bar).
    for (;;) {
        Window* owned = nullptr;
        for (auto& o : device->windows)
            if (o->owner == window && !o->destroying) owned = o.get();
        if (!owned) break;
        DestroyWindow(owned);
    }
    bool wasActive = device->active == window;
    if (w->kind != win::Kind::Remote) SendMessageW(window, WM_DESTROY, 0, 0);
    win::UnregisterInstanceWindow(w);
    device->timers.erase(std::remove_if(device->timers.begin(), device->timers.end(),
                                        [&](const win::Timer& t) { return t.hwnd == window; }),
                         device->timers.end());
    device->posted.erase(std::remove_if(device->posted.begin(), device->posted.end(),
                                        [&](const MSG& m) { return m.hwnd == window; }),
                         device->posted.end());
    if (device->pen == window) device->pen = nullptr;
    if (device->appKeyWindow == window) device->appKeyWindow = nullptr;
    if (device->suspended == window) device->suspended = nullptr;
    if (device->main == window) device->main = nullptr;
    device->modal.erase(std::remove(device->modal.begin(), device->modal.end(), window),
                        device->modal.end());
    win::RemoveZ(w);
    win::MarkScreenDirty();
    if (wasActive) {
        // The window is out of the z-order but still live here, so its owner
        // is preferred, as when a box closes.
        device->active = nullptr;
        win::ReactivateAfter(window);
    }
    win::DestroyWindowObject(w);
    return 1;
}

BOOL IsWindow(HWND window) {
    Window* w = Live(window);
    if (!w || w->destroying) return 0;
    if (w->kind == win::Kind::Remote) return win::RemoteAlive(w) ? 1 : 0;
    return 1;
}

HWND FindWindowW(const WCHAR* className, const WCHAR* title) {
    if (!device) return nullptr;
    std::u16string cls = win::FromWide(className), text = win::FromWide(title);
    for (auto it = device->z.rbegin(); it != device->z.rend(); ++it) {
        Window* w = *it;
        if (w->destroying || w->kind == win::Kind::Remote) continue;
        if (className && w->className != cls) continue;
        if (title && w->title != text) continue;
        return w;
    }
    if (className && title) return win::FindRemoteWindow(cls, text);
    return nullptr;
}

BOOL SetForegroundWindow(HWND window) {
    if (!device) return 0;
    bool withOwned = (reinterpret_cast<std::uintptr_t>(window) & 1u) != 0;
    HWND h = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t(1));
    Window* w = Live(h);
    if (!w || w->destroying) return 0;
    if (w->kind == win::Kind::Remote) return win::RaiseRemote(w, withOwned) ? 1 : 0;
    HWND target = h;
    if (withOwned) {
        // The topmost open box or dialog it owns (directly or through another).
        for (auto it = device->z.rbegin(); it != device->z.rend(); ++it) {
            Window* o = *it;
            if (o->kind != win::Kind::MessageBox && o->kind != win::Kind::Dialog) continue;
            for (HWND up = o->owner; Live(up); up = Live(up)->owner) {
                if (up == h) {
                    target = o;
                    break;
                }
            }
            if (target != h) break;
        }
    }
    if (target != h) win::BringToTop(w);
    win::Activate(target);
    if (device->backend) device->backend->Raise();
    return 1;
}

HWND GetForegroundWindow() { return device ? device->active : nullptr; }

HWND GetActiveWindow() { return device ? device->active : nullptr; }

BOOL ShowWindow(HWND window, int command) {
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    bool was = w->visible;
    if (command == SW_HIDE) {
        if (!was) return 0;
        w->visible = false;
        win::MarkScreenDirty();
        if (device->active == window) win::ReactivateAfter(window);
        return 1;
    }
    if (!was) {
        w->visible = true;
        InvalidateRect(window, nullptr, 1);
        win::MarkScreenDirty();
    }
    if (win::Activatable(w) && !win::TopModalBlocks(window)) win::Activate(window);
    return was ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
    Window* w = Live(window);
    return w && w->visible ? 1 : 0;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    bool sized = width != w->rect.right - w->rect.left || height != w->rect.bottom - w->rect.top;
    bool moved = x != w->rect.left || y != w->rect.top;
    w->rect = Rect{x, y, x + width, y + height};
    if (sized) {
        win::SizeSurface(w);
        // The surface starts blank at its new size: all of it needs a paint.
        w->hasUpdate = false;
        InvalidateRect(window, nullptr, 1);
    } else if (repaint) {
        InvalidateRect(window, nullptr, 1);
    }
    win::MarkScreenDirty();
    if (moved && Live(window)) SendMessageW(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (sized && Live(window)) SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, height));
    return 1;
}

BOOL GetWindowRect(HWND window, Rect* rect) {
    Window* w = Live(window);
    if (!w || !rect || w->kind == win::Kind::Remote) return 0;
    *rect = w->rect;
    return 1;
}

BOOL GetClientRect(HWND window, Rect* rect) {
    Window* w = Live(window);
    if (!w || !rect || w->kind == win::Kind::Remote) return 0;
    *rect = win::ClientOf(w);
    return 1;
}

int GetWindowTextW(HWND window, WCHAR* buffer, int capacity) {
    Window* w = Live(window);
    if (!w || !buffer || capacity <= 0) return 0;
    int n = std::min<int>(static_cast<int>(w->title.size()), capacity - 1);
    std::copy(w->title.begin(), w->title.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

HWND GetParent(HWND window) {
    Window* w = Live(window);
    return w ? w->owner : nullptr;
}

}  // namespace hh
