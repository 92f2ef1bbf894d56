// Windows, z-order and activation, the message queue and loop, timers,
// painting and the composition of the screen.
//
// Retrieval order of GetMessageW (and of PeekNext): posted messages and input
// in the order they were queued; the quit message once the queue is empty;
// paint for the topmost visible window with an invalid region; then the
// earliest due timer. So a busy handler leaves timer ticks waiting until the
// queue has drained. Timer messages are not queued: a timer generates its
// message when it is due and nothing else is waiting, and its next due time is
// counted from that moment (no burst of missed ticks).
//
// Painting validates the update region in BeginPaint, so an invalidation
// made while painting asks for another paint.
//
// GetMessageW takes every message of the thread: its window and range
// filters are not used (the program asks for none).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/sys/clock.h"
#include "platform/system.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    TIMERPROC callback;
    std::int64_t due;
};

struct System {
    DeviceConfig config;
    std::unique_ptr<backend::Backend> backend;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<std::unique_ptr<Window>> windows;
    std::vector<Window*> z;  // bottom first
    HWND main = nullptr;
    HWND active = nullptr;
    HWND suspended = nullptr;  // active window while the device has no focus
    bool deviceFocused = true;
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 0x7F00;
    gdi::Surface screen;
    bool composeDirty = true;
    bool presentDirty = true;
    // What the backend shows, to find the rectangle that changed; empty
    // until the first frame (and after an exposure): then all of it.
    std::vector<std::uint32_t> presented;
    std::string titleShown;
    bool titleSent = false;
    std::vector<HWND> modal;
    HWND pen = nullptr;
    HWND appKeyWindow = nullptr;
    std::function<void()> idle;
    std::vector<HDC> paintDcs;
    bool advancePending = false;
    std::int64_t advanceTarget = 0;  // local micros of the virtual clock
};

System* g = nullptr;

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

bool EmptyRect(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (EmptyRect(r)) return Rect{0, 0, 0, 0};
    return r;
}

Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

Rect ClientOf(const Window* w) { return Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}; }

const ClassInfo* FindClass(const std::u16string& name) {
    for (auto& c : g->classes)
        if (c->name == name) return c.get();
    return nullptr;
}

void InsertZ(Window* w) {
    if (w->topmost) {
        g->z.push_back(w);
        return;
    }
    // Ordinary windows go above every ordinary window, below the topmost band.
    auto it = std::find_if(g->z.begin(), g->z.end(), [](Window* o) { return o->topmost; });
    g->z.insert(it, w);
}

void RemoveZ(Window* w) { g->z.erase(std::remove(g->z.begin(), g->z.end(), w), g->z.end()); }

HWND HitTest(int x, int y) {
    for (auto it = g->z.rbegin(); it != g->z.rend(); ++it) {
        Window* w = *it;
        if (w->visible && !w->destroying && Contains(w->rect, x, y)) return w;
    }
    return nullptr;
}

bool TopModalBlocks(HWND window) {
    HWND m = TopModal();
    return m && m != window;
}

void Fatal(const char* text) {
    std::fprintf(stderr, "platform: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

// Due timer with the earliest due time, or null.
Timer* EarliestTimer() {
    Timer* best = nullptr;
    for (auto& t : g->timers)
        if (!best || t.due < best->due) best = &t;
    return best;
}

HDC WindowDc(HWND window) {
    if (!g) return nullptr;
    if (!window) return gdi::CreateSurfaceDc(&g->screen);
    Window* w = Live(window);
    if (!w || w->kind == Kind::Remote) return nullptr;
    return gdi::CreateSurfaceDc(&w->surface);
}

void ReleaseWindowDc(HWND, HDC dc) {
    gdi::DestroySurfaceDc(dc);
    MarkScreenDirty();
}

void Compose() {
    gdi::Surface& s = g->screen;
    if (s.width != g->config.width || s.height != g->config.height)
        s.Resize(g->config.width, g->config.height, 0);
    std::fill(s.pixels.begin(), s.pixels.end(), 0x202020u);
    for (Window* w : g->z) {
        if (!w->visible || w->destroying) continue;
        Rect r = Intersect(w->rect, Rect{0, 0, s.width, s.height});
        if (EmptyRect(r)) continue;
        for (int y = r.top; y < r.bottom; ++y) {
            int sy = y - w->rect.top;
            if (sy < 0 || sy >= w->surface.height) continue;
            int sx0 = r.left - w->rect.left;
            int n = std::min(r.right - r.left, w->surface.width - sx0);
            if (n <= 0) continue;
            const std::uint32_t* src = &w->surface.pixels[static_cast<std::size_t>(sy) * w->surface.width + sx0];
            std::copy(src, src + n, &s.pixels[static_cast<std::size_t>(y) * s.width + r.left]);
        }
    }
    g->composeDirty = false;
}

// Appends a message to the queue, stamped with the tick count.
void Enqueue(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = target;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(NowMillis());
    g->posted.push_back(m);
}

void DestroyWindowObject(Window* w) {
    for (auto it = g->windows.begin(); it != g->windows.end(); ++it) {
        if (it->get() == w) {
            g->windows.erase(it);
            return;
        }
    }
}

}  // namespace

// --- Device ----------------------------------------------------------------

void StartDevice(const DeviceConfig& config, std::unique_ptr<backend::Backend> backend) {
    if (g) StopDevice();
    g = new System();
    g->config = config;
    g->backend = std::move(backend);
    if (config.virtualClock) sys::UseVirtualClock(config.clockStartLocalMicros);
    g->screen.Resize(config.width, config.height, 0);
    gdi::SetWindowDcProvider(&WindowDc, &ReleaseWindowDc);
    RegisterShellClasses();
    CreateShellWindows();
    if (config.registry) StartInstanceRegistry();
}

void StopDevice() {
    if (!g) return;
    StopInstanceRegistry();
    // Destroy program windows first, then the shell's; no messages reach the
    // program after this point.
    while (!g->z.empty()) {
        Window* top = g->z.back();
        HWND h = top;
        if (!DestroyWindow(h)) {
            RemoveZ(top);
            DestroyWindowObject(top);
        }
    }
    g->windows.clear();
    gdi::SetWindowDcProvider(nullptr, nullptr);
    for (HDC dc : g->paintDcs) gdi::DestroySurfaceDc(dc);
    delete g;
    g = nullptr;
    ResetResourceCaches();
    if (sys::IsVirtualClock()) sys::UseRealClock();
}

bool DeviceRunning() { return g != nullptr; }
int ScreenWidth() { return g ? g->config.width : 240; }
int ScreenHeight() { return g ? g->config.height : 320; }
backend::Backend* CurrentBackend() { return g ? g->backend.get() : nullptr; }
void ShutdownBackend() {
    if (g) g->backend = backend::MakeHeadless();
}

namespace {
// Set by SetHostWindowTitle; kept across device restarts and set before
// the desktop window exists.
std::optional<std::string>& ExplicitHostTitle() {
    static std::optional<std::string> title;
    return title;
}
}  // namespace

void SetHostTitle(const std::string& utf8Title) {
    ExplicitHostTitle() = utf8Title;
    RefreshHostTitle();
}

void RefreshHostTitle() {
    if (!g || !g->backend) return;
    std::string title;
    if (ExplicitHostTitle())
        title = *ExplicitHostTitle();
    else if (Window* main = Live(g->main))
        title = sys::Utf8Of(main->title);
    if (g->titleSent && title == g->titleShown) return;
    g->titleShown = title;
    g->titleSent = true;
    g->backend->SetTitle(title);
}

void SetIdleHook(std::function<void()> hook) {
    if (g) g->idle = std::move(hook);
}

// --- Windows ----------------------------------------------------------------

Window* Live(HWND window) {
    if (!g || !window) return nullptr;
    for (auto& w : g->windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

const std::vector<Window*>& ZOrder() { return g->z; }
HWND MainWindow() { return g ? g->main : nullptr; }
HWND ActiveWindow() { return g ? g->active : nullptr; }

void MarkScreenDirty() {
    if (!g) return;
    g->composeDirty = true;
    g->presentDirty = true;
}

void BringToTop(Window* w) {
    RemoveZ(w);
    InsertZ(w);
    MarkScreenDirty();
}

void Activate(HWND window) {
    Window* w = Live(window);
    if (!w || !Activatable(w) || w->destroying) return;
    if (!g->deviceFocused) {
        g->suspended = window;
        BringToTop(w);
        return;
    }
    BringToTop(w);
    if (g->active == window) return;
    HWND old = g->active;
    g->active = window;
    if (Live(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    if (Live(window)) SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    OnActiveWindowChanged();
}

void ReactivateAfter(HWND gone) {
    if (g->active == gone) g->active = nullptr;
    Window* gw = Live(gone);
    Window* owner = gw ? Live(gw->owner) : nullptr;
    HWND next = nullptr;
    if (owner && owner->visible && !owner->destroying && Activatable(owner)) next = owner;
    if (!next) {
        for (auto it = g->z.rbegin(); it != g->z.rend(); ++it) {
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
    if (!g || focused == g->deviceFocused) return;
    if (!focused) {
        HWND old = g->active;
        g->active = nullptr;
        g->deviceFocused = false;
        g->suspended = old;
        if (Live(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, 0);
        OnActiveWindowChanged();
    } else {
        g->deviceFocused = true;
        HWND back = g->suspended;
        g->suspended = nullptr;
        if (Live(back))
            Activate(back);
        else
            ReactivateAfter(nullptr);
    }
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, HBRUSH background) {
    if (FindClass(name)) return;
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->wc.wndProc = proc;
    c->wc.background = background;
    c->system = true;
    g->classes.push_back(std::move(c));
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
    w->surface.Resize(rect.right - rect.left, rect.bottom - rect.top, 0xFFFFFF);
    Window* raw = w.get();
    g->windows.push_back(std::move(w));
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

HWND CreateRemoteWindow(const std::string& path, const std::u16string& className, const std::u16string& title) {
    for (auto& w : g->windows)
        if (w->kind == Kind::Remote && w->remotePath == path) return w.get();
    auto w = std::make_unique<Window>();
    w->kind = Kind::Remote;
    w->className = className;
    w->title = title;
    w->remotePath = path;
    Window* raw = w.get();
    g->windows.push_back(std::move(w));
    return raw;
}

// --- Loop internals -------------------------------------------------------

std::int64_t NowMillis() { return sys::NowTickMillis(); }

std::int64_t NextTimerDue(bool* any) {
    Timer* t = g ? EarliestTimer() : nullptr;
    *any = t != nullptr;
    return t ? t->due : 0;
}

int MillisToNextTimer() {
    bool any = false;
    std::int64_t due = NextTimerDue(&any);
    if (!any) return -1;
    std::int64_t d = due - NowMillis();
    if (d < 0) d = 0;
    if (d > 0x3FFFFFFF) d = 0x3FFFFFFF;
    return static_cast<int>(d);
}

bool PeekNext(MSG* msg) {
    if (!g) return false;
    *msg = MSG{};
    if (!g->posted.empty()) {
        *msg = g->posted.front();
        g->posted.pop_front();
        return true;
    }
    if (g->quitPending) {
        g->quitPending = false;
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(g->quitCode);
        return true;
    }
    for (auto it = g->z.rbegin(); it != g->z.rend(); ++it) {
        Window* w = *it;
        if (w->visible && w->hasUpdate && !w->destroying) {
            msg->hwnd = w;
            msg->message = WM_PAINT;
            return true;
        }
    }
    Timer* t = EarliestTimer();
    std::int64_t now = NowMillis();
    if (t && t->due <= now) {
        msg->hwnd = t->hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t->id;
        msg->lParam = reinterpret_cast<LPARAM>(t->callback);
        msg->time = static_cast<DWORD>(now);
        t->due = now + std::max<UINT>(t->period, 1);
        return true;
    }
    return false;
}

void RequestClockAdvance(std::int64_t micros) {
    if (!g || !g->config.virtualClock || micros <= 0) return;
    std::int64_t base = g->advancePending ? g->advanceTarget : sys::NowLocalMicros();
    g->advanceTarget = base + micros;
    g->advancePending = true;
}

bool StepClockAdvance() {
    if (!g || !g->advancePending) return false;
    std::int64_t now = sys::NowLocalMicros();
    bool any = false;
    std::int64_t due = NextTimerDue(&any);
    if (any) {
        std::int64_t dueLocal = now + (due - NowMillis()) * 1000;
        if (dueLocal <= g->advanceTarget) {
            if (dueLocal > now) sys::AdvanceVirtualClock(dueLocal - now);
            return true;
        }
    }
    if (g->advanceTarget > now) sys::AdvanceVirtualClock(g->advanceTarget - now);
    g->advancePending = false;
    return true;
}

void PushModal(HWND window) { g->modal.push_back(window); }
void PopModal(HWND window) {
    auto it = std::find(g->modal.rbegin(), g->modal.rend(), window);
    if (it != g->modal.rend()) g->modal.erase(std::next(it).base());
}
HWND TopModal() {
    if (!g) return nullptr;
    for (auto it = g->modal.rbegin(); it != g->modal.rend(); ++it)
        if (Live(*it)) return *it;
    return nullptr;
}

bool RunModalLoop(HWND window, const std::function<bool()>& done) {
    PushModal(window);
    bool ok = true;
    while (!done() && Live(window)) {
        MSG m;
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            ok = false;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    PopModal(window);
    return ok;
}

void PresentIfDirty() {
    if (!g) return;
    RefreshHostTitle();
    if (!g->presentDirty || !g->backend || !g->backend->Shows()) return;
    if (g->composeDirty) Compose();
    g->presentDirty = false;
    const gdi::Surface& s = g->screen;
    backend::Frame frame;
    frame.pixels = s.pixels.data();
    frame.width = s.width;
    frame.height = s.height;
    if (g->presented.size() != s.pixels.size()) {
        frame.changedRight = s.width;
        frame.changedBottom = s.height;
    } else {
        // The bounding box of the pixels that differ; nothing to show when
        // a repaint drew what was there.
        int top = s.height, bottom = 0, left = s.width, right = 0;
        for (int y = 0; y < s.height; ++y) {
            const std::uint32_t* now = &s.pixels[static_cast<std::size_t>(y) * s.width];
            const std::uint32_t* was = &g->presented[static_cast<std::size_t>(y) * s.width];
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
    g->backend->Present(frame);
    g->presented = s.pixels;
}

const gdi::Surface& ComposedScreen() {
    if (g->composeDirty) Compose();
    return g->screen;
}

// --- Input ----------------------------------------------------------------

namespace {
HWND PenTarget(int x, int y) {
    HWND modal = TopModal();
    if (modal) {
        Window* m = Live(modal);
        // A popup takes every tap (a tap outside closes it); a box or dialog
        // takes taps inside it and the rest are lost.
        if (m->kind == Kind::Popup || Contains(m->rect, x, y)) return modal;
        return nullptr;
    }
    return HitTest(x, y);
}

LPARAM ClientPoint(HWND target, int x, int y) {
    Window* w = Live(target);
    return MAKELPARAM(x - w->rect.left, y - w->rect.top);
}
}  // namespace

void InputPenDown(int x, int y) {
    if (!g) return;
    HWND target = PenTarget(x, y);
    g->pen = target;
    if (!target) return;
    Window* w = Live(target);
    if (!TopModal() && Activatable(w) && g->active != target) Activate(target);
    Enqueue(target, WM_LBUTTONDOWN, 1, ClientPoint(target, x, y));
}

void InputPenMove(int x, int y) {
    if (!g) return;
    Window* w = Live(g->pen);
    // Only the platform's own windows follow the stylus (a box scrolls its
    // text); the program is told of downs and ups only.
    if (!w || w->kind == Kind::Program) return;
    LPARAM lp = ClientPoint(w, x, y);
    // One pending move is enough: a newer one replaces it.
    if (!g->posted.empty() && g->posted.back().message == WM_MOUSEMOVE && g->posted.back().hwnd == w) {
        g->posted.back().lParam = lp;
        return;
    }
    Enqueue(w, WM_MOUSEMOVE, 1, lp);
}

void InputWheel(int x, int y, int notches) {
    if (!g || notches == 0) return;
    HWND target = PenTarget(x, y);
    Window* w = Live(target);
    if (!w || w->kind == Kind::Popup) target = TopModal() ? TopModal() : target;
    if (!Live(target)) return;
    UINT vk = notches > 0 ? VK_UP : VK_DOWN;
    int n = std::min(notches > 0 ? notches : -notches, 10);
    for (int i = 0; i < n; ++i) {
        Enqueue(target, WM_KEYDOWN, vk, 1);
        Enqueue(target, WM_KEYUP, vk, static_cast<LPARAM>(1 | 0xC0000000u));
    }
}

void InputPenUp(int x, int y) {
    if (!g) return;
    HWND target = Live(g->pen) ? g->pen : PenTarget(x, y);
    g->pen = nullptr;
    if (!target) return;
    Enqueue(target, WM_LBUTTONUP, 0, ClientPoint(target, x, y));
}

void InputKey(UINT virtualKey, bool down, bool ctrl) {
    if (!g) return;
    HWND target = TopModal();
    if (!target && virtualKey == VK_APP1 && Live(g->appKeyWindow)) target = g->appKeyWindow;
    if (!target) target = g->active;
    if (!Live(target)) return;
    LPARAM lp = 1 | (ctrl ? KEY_CTRL_FLAG : 0);
    if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
    Enqueue(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, lp);
}

void InputCloseMain() {
    if (!g) return;
    if (Live(g->main)) PostMessageW(g->main, WM_CLOSE, 0, 0);
}

namespace {
class Sink final : public backend::InputSink {
public:
    void PenDown(int x, int y) override { InputPenDown(x, y); }
    void PenMove(int x, int y) override { InputPenMove(x, y); }
    void PenUp(int x, int y) override { InputPenUp(x, y); }
    void Key(unsigned virtualKey, bool down, bool ctrl) override { InputKey(virtualKey, down, ctrl); }
    void Wheel(int x, int y, int notches) override { InputWheel(x, y, notches); }
    void CloseRequested() override { InputCloseMain(); }
    void FocusChanged(bool focused) override { SetDeviceFocus(focused); }
    void Exposed() override {
        if (!g) return;
        g->presented.clear();
        MarkScreenDirty();
    }
};
}  // namespace

backend::InputSink* DeviceInput() {
    static Sink sink;
    return &sink;
}

}  // namespace hh::win

// --- The interface ---------------------------------------------------------

namespace hh {

using win::g;
using win::Live;

ATOM RegisterClassW(const WindowClass* windowClass) {
    if (!g || !windowClass || !windowClass->className || !windowClass->wndProc) return 0;
    std::u16string name = win::FromWide(windowClass->className);
    if (name.empty() || win::FindClass(name)) return 0;
    auto c = std::make_unique<win::ClassInfo>();
    c->name = name;
    c->wc = *windowClass;
    c->wc.className = nullptr;
    c->wc.menuName = nullptr;
    g->classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + g->classes.size());
}

HWND CreateWindowExW(DWORD, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, void* param) {
    if (!g || !className) return nullptr;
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
    w->surface.Resize(width, height, 0xFFFFFF);
    Window* raw = w.get();
    g->windows.push_back(std::move(w));
    win::InsertZ(raw);
    if (!g->main) g->main = raw;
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
        for (auto& o : g->windows)
            if (o->owner == window && !o->destroying) owned = o.get();
        if (!owned) break;
        DestroyWindow(owned);
    }
    bool wasActive = g->active == window;
    if (w->kind != win::Kind::Remote) SendMessageW(window, WM_DESTROY, 0, 0);
    win::UnregisterInstanceWindow(w);
    g->timers.erase(std::remove_if(g->timers.begin(), g->timers.end(),
                                   [&](const win::Timer& t) { return t.hwnd == window; }),
                    g->timers.end());
    g->posted.erase(std::remove_if(g->posted.begin(), g->posted.end(),
                                   [&](const MSG& m) { return m.hwnd == window; }),
                    g->posted.end());
    if (g->pen == window) g->pen = nullptr;
    if (g->appKeyWindow == window) g->appKeyWindow = nullptr;
    if (g->suspended == window) g->suspended = nullptr;
    if (g->main == window) g->main = nullptr;
    g->modal.erase(std::remove(g->modal.begin(), g->modal.end(), window), g->modal.end());
    win::RemoveZ(w);
    win::MarkScreenDirty();
    if (wasActive) {
        // The window is out of the z-order but still live here, so its owner
        // is preferred, as when a box closes.
        g->active = nullptr;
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

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            PaintStruct ps{};
            if (BeginPaint(window, &ps)) EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return 0;
    }
}

HWND FindWindowW(const WCHAR* className, const WCHAR* title) {
    if (!g) return nullptr;
    std::u16string cls = win::FromWide(className), text = win::FromWide(title);
    for (auto it = g->z.rbegin(); it != g->z.rend(); ++it) {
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
    if (!g) return 0;
    bool withOwned = (reinterpret_cast<std::uintptr_t>(window) & 1u) != 0;
    HWND h = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t(1));
    Window* w = Live(h);
    if (!w || w->destroying) return 0;
    if (w->kind == win::Kind::Remote) return win::RaiseRemote(w, withOwned) ? 1 : 0;
    HWND target = h;
    if (withOwned) {
        // The topmost open box or dialog it owns (directly or through another).
        for (auto it = g->z.rbegin(); it != g->z.rend(); ++it) {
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
    if (g->backend) g->backend->Raise();
    return 1;
}

HWND GetForegroundWindow() { return g ? g->active : nullptr; }
HWND GetActiveWindow() { return g ? g->active : nullptr; }

BOOL ShowWindow(HWND window, int command) {
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    bool was = w->visible;
    if (command == SW_HIDE) {
        if (!was) return 0;
        w->visible = false;
        win::MarkScreenDirty();
        if (g->active == window) win::ReactivateAfter(window);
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
        w->surface.Resize(width, height, 0xFFFFFF);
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

BOOL UpdateWindow(HWND window) {
    Window* w = Live(window);
    if (!w) return 0;
    if (w->visible && w->hasUpdate) SendMessageW(window, WM_PAINT, 0, 0);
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

BOOL SetWindowTextW(HWND window, const WCHAR* text) {
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    w->title = win::FromWide(text);
    if (g->active == window) win::OnActiveWindowChanged();
    return 1;
}

HWND GetParent(HWND window) {
    Window* w = Live(window);
    return w ? w->owner : nullptr;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(window);
    if (!w || !w->proc || w->kind == win::Kind::Remote) return 0;
    WNDPROC proc = w->proc;
    return proc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!g) return 0;
    if (window && (!Live(window) || Live(window)->kind == win::Kind::Remote)) return 0;
    win::Enqueue(window, message, wParam, lParam);
    return 1;
}

void PostQuitMessage(int exitCode) {
    if (!g) return;
    g->quitPending = true;
    g->quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
    MSG local{};
    if (!msg) msg = &local;
    if (!g) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        return 0;
    }
    for (;;) {
        if (win::TakeTerminationRequest()) win::InputCloseMain();
        win::HandleInstanceRequests();
        if (win::PeekNext(msg)) return msg->message != WM_QUIT;
        win::PresentIfDirty();
        if (win::StepClockAdvance()) continue;
        if (g->idle) {
            g->idle();
            continue;
        }
        if (g->config.virtualClock)
            win::Fatal("the message loop waits for input, but nothing can give it "
                       "(virtual clock without a script)");
        g->backend->Wait(win::MillisToNextTimer());
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || !g) return 0;
    UINT vk = static_cast<UINT>(msg->wParam);
    bool ctrl = (msg->lParam & win::KEY_CTRL_FLAG) != 0;
    WCHAR ch = 0;
    if (vk >= '0' && vk <= '9' && !ctrl)
        ch = static_cast<WCHAR>(vk);
    else if (vk >= 'A' && vk <= 'Z')
        ch = ctrl ? static_cast<WCHAR>(vk - 'A' + 1) : static_cast<WCHAR>(vk - 'A' + 'a');
    else if (vk == VK_RETURN)
        ch = 13;
    else if (vk == VK_ESCAPE)
        ch = 27;
    if (!ch) return 0;
    MSG m = *msg;
    m.message = WM_CHAR;
    m.wParam = ch;
    g->posted.push_front(m);
    return 1;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !g) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        for (auto& t : g->timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.callback &&
                reinterpret_cast<LPARAM>(t.callback) == msg->lParam) {
                TIMERPROC cb = t.callback;
                cb(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
    if (!g) return 0;
    if (window && !Live(window)) return 0;
    if (!window) {
        bool exists = std::any_of(g->timers.begin(), g->timers.end(),
                                  [&](const win::Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists || id == 0) id = ++g->nextTimerId;
    }
    std::int64_t due = win::NowMillis() + std::max<UINT>(periodMs, 1);
    for (auto& t : g->timers) {
        if (t.hwnd == window && t.id == id) {
            t.period = periodMs;
            t.callback = callback;
            t.due = due;
            return id ? id : 1;
        }
    }
    g->timers.push_back(win::Timer{window, id, periodMs, callback, due});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (!g) return 0;
    auto before = g->timers.size();
    g->timers.erase(std::remove_if(g->timers.begin(), g->timers.end(),
                                   [&](const win::Timer& t) { return t.hwnd == window && t.id == id; }),
                    g->timers.end());
    return g->timers.size() != before ? 1 : 0;
}

BOOL InvalidateRect(HWND window, const Rect* rect, BOOL erase) {
    if (!g) return 0;
    if (!window) {
        for (auto& w : g->windows)
            if (w->kind != win::Kind::Remote) InvalidateRect(w.get(), nullptr, erase);
        return 1;
    }
    Window* w = Live(window);
    if (!w || w->kind == win::Kind::Remote) return 0;
    Rect client = win::ClientOf(w);
    Rect r = rect ? win::Intersect(*rect, client) : client;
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
    g->paintDcs.push_back(dc);
    return dc;
}

BOOL EndPaint(HWND, const PaintStruct* paint) {
    if (!g || !paint) return 0;
    auto it = std::find(g->paintDcs.begin(), g->paintDcs.end(), paint->hdc);
    if (it == g->paintDcs.end()) return 0;
    g->paintDcs.erase(it);
    gdi::DestroySurfaceDc(paint->hdc);
    win::MarkScreenDirty();
    return 1;
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return win::ScreenWidth();
        case SM_CYSCREEN:
            return win::ScreenHeight();
        case SM_CYMENU:
            return win::BAR_HEIGHT;
        default:
            return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* out, UINT) {
    if (action != SPI_GETWORKAREA || !out) return 0;
    *static_cast<Rect*>(out) = Rect{0, win::BAR_HEIGHT, win::ScreenWidth(), win::ScreenHeight()};
    return 1;
}

BOOL SHSetAppKeyWndAssoc(BYTE virtualKey, HWND window) {
    if (!g || virtualKey != VK_APP1) return 0;
    if (window && !Live(window)) return 0;
    g->appKeyWindow = window;
    return 1;
}

}  // namespace hh
