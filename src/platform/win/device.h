// The device's state, shared by the window system's files: one System while
// the device runs. Not part of the program's interface.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/internal.h"

namespace hh::win {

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
    // The composed screen: made on its first use (SizeScreen), since a
    // headless run may never read it.
    gdi::Surface screen;
    int scale = 1;
    bool composeDirty = true;
    bool composeAll = true;  // else only the windows' damaged boxes
    bool presentDirty = true;
    // Composed since the last present, in the screen's own pixels: only
    // there can the screen differ from what is shown.
    bool composedAny = false;
    Rect composed{0, 0, 0, 0};
    // The windows were composed straight into the backend's pixels since
    // the screen was last composed: the screen is composed whole before it
    // is read.
    bool screenStale = false;
    // What the backend shows, to find the rectangle that changed; empty
    // until the first frame (and after an exposure): then all of it.
    std::vector<std::uint32_t> presented;
    // The window whose surface is drawn in the backend's pixels (see
    // EndLoan), where it lies then, and what was drawn there since the last
    // frame was presented (in the screen's pixels).
    Window* lent = nullptr;
    Rect lentAt{0, 0, 0, 0};
    bool lentChangedAny = false;
    Rect lentChanged{0, 0, 0, 0};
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

// The running device's state: made by StartDevice, null while the device is down.
extern System* device;

// Rectangles, right and bottom exclusive.
inline bool EmptyRect(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }
inline Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
inline Rect ClientOf(const Window* w) {
    return Rect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

// Device (device.cpp).
const ClassInfo* FindClass(const std::u16string& name);
[[noreturn]] void Fatal(const char* text);

// Window list (window_list.cpp).
bool Activatable(const Window* w);
void InsertZ(Window* w);
void RemoveZ(Window* w);
HWND HitTest(int x, int y);  // the topmost visible window at the point
bool TopModalBlocks(HWND window);
void DestroyWindowObject(Window* w);

// Queue (message_loop.cpp): appends a message stamped with the tick count.
void Enqueue(HWND target, UINT message, WPARAM wParam, LPARAM lParam);

// Timers (timers.cpp): the timer due first, or null.
Timer* EarliestTimer();

// Gives the screen the device's size at its scale, all black and to be
// composed whole, when it has another size (first of all before its first
// use: its pixels are not made at start).
void SizeScreen();

// Painting (painting.cpp): composes the visible windows into the screen.
void Compose();
HDC WindowDc(HWND window);
void ReleaseWindowDc(HWND window, HDC dc);

}  // namespace hh::win
