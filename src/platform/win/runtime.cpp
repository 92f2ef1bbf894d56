// Starting the device: options, the backend (the desktop module or
// headless) and RunPlatform. The testing API is in testing.cpp.

#include "platform/runtime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/clock.h"
#include "platform/system.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

std::function<std::string()> stateProvider;
std::function<std::string()> widgetsProvider;
const char* const USAGE =
    "usage: %s [--headless] [--replay FILE|-] [--clock YYYY-MM-DDTHH:MM:SS] [--scale N] [--screen "
    "WxH]\n"
    "          [--instance-registry]\n%s";
const char* const OPTIONS =
    "  --headless   no desktop window; the screen lives in memory\n"
    "  --replay     run against a script (implies --headless and a virtual clock)\n"
    "  --clock      start of the virtual clock in replay mode (default 2026-01-01T10:00:00)\n"
    "  --scale      size of a device pixel in the desktop window (1 to 8); without it the\n"
    "               window opens as it was left, at first fitting 85 % of the screen\n"
    "  --screen     device screen size (default 240x320)\n"
    "  --instance-registry\n"
    "               take part in the single-instance registry also headless\n";

bool ParseInt(const char* text, int lo, int hi, int* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string ReplayStateLine() { return stateProvider ? stateProvider() : std::string("state"); }
std::string ReplayWidgetLines() {
    return widgetsProvider ? widgetsProvider() : std::string("panel y=0");
}

}  // namespace hh::win

namespace hh {

void SetHostWindowTitle(const std::string& utf8Title) { win::SetHostTitle(utf8Title); }

bool InDesktopWindow() {
    const backend::Backend* shown = win::CurrentBackend();
    return shown != nullptr && shown->Shows();
}

void PrintPlatformUsage(std::FILE* out, const char* program) {
    std::fprintf(out, win::USAGE, program, win::OPTIONS);
}

void SetReplayStateProvider(std::function<std::string()> provider) {
    win::stateProvider = std::move(provider);
}
void SetReplayWidgetsProvider(std::function<std::string()> provider) {
    win::widgetsProvider = std::move(provider);
}

int RunPlatform(int argc, char** argv, AppMainFn appMain) {
    const char* self = argc > 0 && argv[0] ? argv[0] : "vireskalen";
    bool headless = false;
    bool registry = false;
    const char* replay = nullptr;
    const char* clock = nullptr;
    int scale = 0, width = 240, height = 320;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        bool ok = true;
        if (a == "--headless") {
            headless = true;
        } else if (a == "--instance-registry") {
            registry = true;
        } else if (a == "--replay") {
            ok = value(&replay);
        } else if (a == "--clock") {
            ok = value(&clock);
        } else if (a == "--scale") {
            ok = value(&v) && win::ParseInt(v, 1, 8, &scale);
        } else if (a == "--screen") {
            ok = value(&v);
            if (ok) {
                std::string s = v;
                auto x = s.find('x');
                ok = x != std::string::npos &&
                     win::ParseInt(s.substr(0, x).c_str(), 120, 4096, &width) &&
                     win::ParseInt(s.substr(x + 1).c_str(), 160, 4096, &height);
            }
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", self, argv[i]);
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, win::USAGE, self, win::OPTIONS);
            return 2;
        }
    }
    win::DeviceConfig config;
    config.width = width;
    config.height = height;
    if (clock && !replay) {
        std::fprintf(stderr, "%s: --clock is for replay mode\n", self);
        std::fprintf(stderr, win::USAGE, self, win::OPTIONS);
        return 2;
    }
    if (replay) {
        std::int64_t start = 0;
        const char* text = clock ? clock : win::DEFAULT_CLOCK;
        if (!sys::ParseLocalDateTime(text, &start)) {
            std::fprintf(stderr, "%s: bad --clock value %s (YYYY-MM-DDTHH:MM:SS)\n", self, text);
            return 2;
        }
        config.virtualClock = true;
        config.clockStartLocalMicros = start;
        config.replay = true;
        headless = true;
    }
    // The private temporary directory exists from the start.
    WCHAR temp[512];
    GetTempPathW(512, temp);

    // A headless run is a device of its own: only the desktop program (or a
    // run asking for it with --instance-registry) takes part in the per-user
    // single-instance registry.
    config.registry = !headless || registry;
    std::unique_ptr<backend::Backend> screen;
    if (headless) {
        screen = backend::MakeHeadless();
    } else {
        screen =
            backend::LoadDesktop(win::ModuleDirectory(), win::DeviceInput(), width, height, scale);
        if (!screen) return 1;
    }
    // A script decides itself when the run ends; other runs end on a
    // termination signal as on closing the window.
    if (!replay) win::InstallTerminationSignals(screen.get());
    win::StartDevice(config, std::move(screen));
    win::LockPlacement(scale != 0);
    auto run = [&] { return appMain(win::ExecutableModule(), nullptr, u"", SW_SHOW); };
    int status = 0;
    if (replay) {
        win::ReplayOptions options;
        options.scriptPath = replay;
        status = win::RunReplay(options, run);
    } else {
        status = run();
    }
    // The program's windows end with the process, as on the device; only the
    // registry and the backend are taken down.
    win::RemoveTerminationSignals();
    win::StopInstanceRegistry();
    win::SaveHostPlacement();
    win::ShutdownBackend();
    return status;
}

}  // namespace hh
