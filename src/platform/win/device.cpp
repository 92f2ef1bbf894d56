// The device: bringing it up and down with its backend, the registered
// window classes, the title of the desktop window and the idle hook.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/sys/clock.h"
#include "platform/system.h"

#include "platform/win/device.h"

namespace hh::win {

System* g = nullptr;

const ClassInfo* FindClass(const std::u16string& name) {
    for (auto& c : g->classes)
        if (c->name == name) return c.get();
    return nullptr;
}

void Fatal(const char* text) {
    std::fprintf(stderr, "platform: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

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

std::string HostTitle() {
    RefreshHostTitle();
    return g ? g->titleShown : std::string();
}

void RefreshHostTitle() {
    if (!g || !g->backend) return;
    std::string title;
    if (ExplicitHostTitle()) title = *ExplicitHostTitle();
    else if (Window* main = Live(g->main)) title = sys::Utf8Of(main->title);
    if (g->titleSent && title == g->titleShown) return;
    g->titleShown = title;
    g->titleSent = true;
    g->backend->SetTitle(title);
}

void SetIdleHook(std::function<void()> hook) {
    if (g) g->idle = std::move(hook);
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

}  // namespace hh::win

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

}  // namespace hh
