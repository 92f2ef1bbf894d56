// Starting the emulated device: command-line options, the backends (desktop
// window or headless), replay mode, and the hooks through which a program
// answers the replay lines `state` and `widgets`.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/types.h"

namespace hh {

using AppMainFn = int (*)(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine,
                          int showCommand);

// Parses the platform's options (--headless, --replay FILE|-, --clock
// YYYY-MM-DDTHH:MM:SS, --scale N, --screen WxH), brings the device up, runs
// appMain and returns the process exit status (in replay mode, 2 for a
// script error). Unknown options are an error (status 2, usage on stderr).
int RunPlatform(int argc, char** argv, AppMainFn appMain);

// Whether what the program made is released before the process ends: in a
// build that checks the end for leaks (the sanitizers) it is, so the check
// sees only real leaks; otherwise the system reclaims memory, mappings and
// descriptors at once and releasing them one by one would only cost time.
bool ReleaseAtEnd();
// Ends the process with status: the C streams flushed and the private
// temporary folder removed, as at a normal end. Where ReleaseAtEnd() it is
// exit(status); otherwise no destructors or exit handlers run, so whatever
// must reach the disk (the learner's files flushed) is done before.
[[noreturn]] void EndProcess(int status);

// The usage line of the platform's options and one line for each, as
// RunPlatform prints them for an unknown option; for a program's --help.
void PrintPlatformUsage(std::FILE* out, const char* program);

// Sets the title of the desktop window around the device (nothing headless).
// Kept when called before that window exists; until it is called, the window
// shows the main window's title.
void SetHostWindowTitle(const std::string& utf8Title);
// Whether the device is shown in a desktop window (not headless, not replay).
bool InDesktopWindow();

// Names the folder of the program's own settings. The platform keeps the
// desktop window's placement there (its size, maximised or full screen) in
// a file of its own, "desktop-window.cfg": the window takes the kept
// placement at once, and the placement it is left in is written there when
// the program ends (neither when --scale was given). Nothing happens
// headless.
void SetHostSettingsFolder(const WCHAR* folder);

// Replay mode asks the program for these lines. Each provider returns the
// text to print without the final line feed: the whole `state ...` line, or
// the `panel y=...` line and the widget lines joined by line feeds.
void SetReplayStateProvider(std::function<std::string()> provider);
void SetReplayWidgetsProvider(std::function<std::string()> provider);

// For tests that drive the platform through its API in their own process.
namespace testing {
struct DeviceOptions {
    int screenWidth = 240;
    int screenHeight = 320;
    bool virtualClock = true;
    const char* clock = "2026-01-01T10:00:00";  // local time of the virtual clock
    // Take part in the per-user single-instance registry (off by default so
    // that tests running side by side do not see one another's windows).
    bool instanceRegistry = false;
    // Pixels of the screen for each device pixel (1 to 8): drawing as the
    // desktop window does at that factor.
    int scale = 1;
};
void StartHeadless(const DeviceOptions& options = {});
// The same device in the desktop window (the module from $VK_MODULE_DIR or
// the executable's folder) at options.scale, for benchmarks of what the
// window shows; false, with the reason on standard error, without a display.
bool StartDesktop(const DeviceOptions& options = {});
void Shutdown();  // destroys every window and forgets registered classes
// Called whenever a loop (the main loop or a nested modal one) has nothing
// left to do; it feeds input, advances the clock or ends the program. Input
// and AdvanceClock called from it only queue their work for that loop.
void SetIdleHandler(std::function<void()> handler);
// Input as the stylus and the keys give it (screen coordinates); outside the
// idle handler each call also dispatches until idle.
void Tap(int x, int y);
void PenDown(int x, int y);
void PenUp(int x, int y);
void PenMove(int x, int y);  // while down: dragging
// The mouse wheel over (x, y); positive notches away from the user.
void Wheel(int x, int y, int notches);
void KeyDown(UINT virtualKey, bool ctrl = false);
void KeyUp(UINT virtualKey, bool ctrl = false);
// Advances the virtual clock, dispatching every message and timer that
// falls due on the way, in order.
void AdvanceClock(double seconds);
// Dispatches until nothing but future timers remains (no quit handling).
void RunUntilIdle();
// The composed screen, 0x00RRGGBB, row by row, in its own pixels (scale of
// them for each device pixel).
std::uint32_t ScreenPixel(int x, int y);
bool SaveScreenshot(const char* pngPath);
// Message boxes: `opened` sees each box as it opens (caption, text, MB_*
// flags); nullptr stops watching. PressBoxButton presses "OK", "Yes" or "No"
// on the topmost open box, through the queue as a tap would; false when no
// box is open or it has no such button.
void SetBoxObserver(
    std::function<void(const std::u16string& caption, const std::u16string& text, UINT flags)>
        opened);
bool PressBoxButton(const char* button);
}  // namespace testing

}  // namespace hh
