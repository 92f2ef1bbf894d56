// The testing API of platform/runtime.h: a headless device (or one in the
// desktop window, for benchmarks) in the test's own process, driven by calls
// instead of a script.

#include <cstdio>
#include <cstdlib>

#include "platform/runtime.h"
#include "platform/sys/clock.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

// How deep the calls of the test's idle handler are nested: input given from
// inside the handler is left to the loop that called it.
int idleDepth = 0;

}  // namespace
}  // namespace hh::win

namespace hh {

namespace testing {

namespace {
win::DeviceConfig TestConfig(const DeviceOptions& options) {
    win::DeviceConfig config;
    config.width = options.screenWidth;
    config.height = options.screenHeight;
    config.virtualClock = options.virtualClock;
    config.registry = options.instanceRegistry;
    config.scale = options.scale;
    if (options.virtualClock) {
        std::int64_t start = 0;
        const char* text = options.clock ? options.clock : win::DEFAULT_CLOCK;
        if (!sys::ParseLocalDateTime(text, &start)) {
            std::fprintf(stderr, "testing: bad clock %s\n", text);
            std::abort();
        }
        config.clockStartLocalMicros = start;
    }
    return config;
}
}  // namespace

void StartHeadless(const DeviceOptions& options) {
    win::StartDevice(TestConfig(options), backend::MakeHeadless());
}

bool StartDesktop(const DeviceOptions& options) {
    const win::DeviceConfig config = TestConfig(options);
    std::unique_ptr<backend::Backend> desktop = backend::LoadDesktop(
        win::ModuleDirectory(), win::DeviceInput(), config.width, config.height, config.scale);
    if (!desktop) return false;
    win::StartDevice(config, std::move(desktop));
    return true;
}

void Shutdown() { win::StopDevice(); }

void SetIdleHandler(std::function<void()> handler) {
    if (!handler) {
        win::SetIdleHook(nullptr);
        return;
    }
    win::SetIdleHook([h = std::move(handler)] {
        ++win::idleDepth;
        h();
        --win::idleDepth;
    });
}

void RunUntilIdle() {
    MSG m;
    while (win::PeekNext(&m)) {
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    win::PresentIfDirty();
}

namespace {
void AfterInput() {
    if (win::idleDepth == 0) RunUntilIdle();
}
}  // namespace

void Tap(int x, int y) {
    win::InputPenDown(x, y);
    win::InputPenUp(x, y);
    AfterInput();
}
void PenDown(int x, int y) {
    win::InputPenDown(x, y);
    AfterInput();
}
void PenUp(int x, int y) {
    win::InputPenUp(x, y);
    AfterInput();
}
void PenMove(int x, int y) {
    win::InputPenMove(x, y);
    AfterInput();
}
void Wheel(int x, int y, int notches) {
    win::InputWheel(x, y, notches);
    AfterInput();
}
void KeyDown(UINT virtualKey, bool ctrl) {
    win::InputKey(virtualKey, true, ctrl);
    AfterInput();
}
void KeyUp(UINT virtualKey, bool ctrl) {
    win::InputKey(virtualKey, false, ctrl);
    AfterInput();
}

void AdvanceClock(double seconds) {
    if (seconds > 0) win::RequestClockAdvance(static_cast<std::int64_t>(seconds * 1e6 + 0.5));
    if (win::idleDepth > 0) return;  // the loop that called the handler advances
    for (;;) {
        RunUntilIdle();
        if (!win::StepClockAdvance()) break;
    }
}

std::uint32_t ScreenPixel(int x, int y) {
    if (!win::DeviceRunning()) return 0;
    const gdi::Surface& s = win::ComposedScreen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[static_cast<std::size_t>(y) * s.width + x];
}

bool SaveScreenshot(const char* pngPath) {
    if (!win::DeviceRunning() || !pngPath) return false;
    return gdi::WritePng(pngPath, win::ComposedScreen());
}

void SetBoxObserver(
    std::function<void(const std::u16string& caption, const std::u16string& text, UINT flags)>
        opened) {
    win::SetBoxObserver(std::move(opened), nullptr);
}

bool PressBoxButton(const char* button) {
    HWND box = win::TopMessageBox();
    return box && button && win::PressBoxButton(box, button);
}

}  // namespace testing
}  // namespace hh
