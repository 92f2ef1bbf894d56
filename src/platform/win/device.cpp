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

System* device = nullptr;

const ClassInfo* FindClass(const std::u16string& name) {
    for (auto& c : device->classes)
        if (c->name == name) return c.get();
    return nullptr;
}

void Fatal(const char* text) {
    std::fprintf(stderr, "platform: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

void StartDevice(const DeviceConfig& config, std::unique_ptr<backend::Backend> backend) {
    if (device) StopDevice();
    device = new System();
    device->config = config;
    device->backend = std::move(backend);
    if (config.virtualClock) sys::UseVirtualClock(config.clockStartLocalMicros);
    device->scale = std::clamp(config.scale, 1, 8);
    if (device->backend && device->backend->Scale() > 0) device->scale = device->backend->Scale();
    gdi::SetPictureFitWidth(config.width);
    gdi::SetWindowDcProvider(&WindowDc, &ReleaseWindowDc);
    RegisterShellClasses();
    CreateShellWindows();
    if (config.registry) StartInstanceRegistry();
}

void SizeScreen() {
    gdi::Surface& s = device->screen;
    const int scale = device->scale;
    if (s.width == device->config.width * scale && s.height == device->config.height * scale &&
        s.scale == scale)
        return;
    s.scale = scale;
    s.Resize(device->config.width * scale, device->config.height * scale, 0);
    device->composeAll = true;
}

void StopDevice() {
    if (!device) return;
    StopInstanceRegistry();
    // Destroy program windows first, then the shell's; no messages reach the
    // program after this point.
    while (!device->z.empty()) {
        Window* top = device->z.back();
        HWND h = top;
        if (!DestroyWindow(h)) {
            RemoveZ(top);
            DestroyWindowObject(top);
        }
    }
    device->windows.clear();
    gdi::SetWindowDcProvider(nullptr, nullptr);
    for (HDC dc : device->paintDcs) gdi::DestroySurfaceDc(dc);
    delete device;
    device = nullptr;
    ResetResourceCaches();
    if (sys::IsVirtualClock()) sys::UseRealClock();
}

bool DeviceRunning() { return device != nullptr; }

int ScreenWidth() { return device ? device->config.width : 240; }

int ScreenHeight() { return device ? device->config.height : 320; }

backend::Backend* CurrentBackend() { return device ? device->backend.get() : nullptr; }

void ShutdownBackend() {
    EndLoan(nullptr, true);  // the pixels lent go with the backend
    if (device) device->backend = backend::MakeHeadless();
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
    return device ? device->titleShown : std::string();
}

void RefreshHostTitle() {
    if (!device || !device->backend) return;
    std::string title;
    if (ExplicitHostTitle()) title = *ExplicitHostTitle();
    else if (Window* main = Live(device->main)) title = sys::Utf8Of(main->title);
    if (device->titleSent && title == device->titleShown) return;
    device->titleShown = title;
    device->titleSent = true;
    device->backend->SetTitle(title);
}

void SetIdleHook(std::function<void()> hook) {
    if (device) device->idle = std::move(hook);
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, HBRUSH background) {
    if (FindClass(name)) return;
    auto c = std::make_unique<ClassInfo>();
    c->name = name;
    c->wc.wndProc = proc;
    c->wc.background = background;
    c->system = true;
    device->classes.push_back(std::move(c));
}

}  // namespace hh::win

namespace hh {

using win::device;
using win::Live;

ATOM RegisterClassW(const WindowClass* windowClass) {
    if (!device || !windowClass || !windowClass->className || !windowClass->wndProc) return 0;
    std::u16string name = win::FromWide(windowClass->className);
    if (name.empty() || win::FindClass(name)) return 0;
    auto c = std::make_unique<win::ClassInfo>();
    c->name = name;
    c->wc = *windowClass;
    c->wc.className = nullptr;
    c->wc.menuName = nullptr;
    device->classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + device->classes.size());
}

}  // namespace hh
