// Internals of the window system shared by its files (windows and the loop,
// the shell windows, modal loops, resources, replay and the single-instance
// registry); the device's own state is in device.h. Not part of the
// program's interface.
//
// Model: every window is top-level (the handheld program creates no child
// windows); a window's "parent" is its owner. Each window draws into its own
// surface of its full size and its client area is the whole window. Windows
// live in one z-order list, bottom first; shell windows (task bar, menu bar,
// input panel and its button) and modal windows (boxes, dialogs, popups) are
// "topmost": they stay above the program's ordinary windows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/gdi/internal.h"
#include "platform/resource.h"
#include "platform/sys/text.h"
#include "platform/window.h"

namespace hh {

struct Menu {
    struct Item {
        std::u16string text;
        UINT id = 0;
        UINT flags = 0;
        std::unique_ptr<Menu> popup;
    };
    std::vector<Item> items;
    bool root = false;  // made by LoadMenuW; DestroyMenu frees roots only
};

struct AccelTable {
    const AcceleratorTemplate* table = nullptr;
};

struct Icon {
    std::vector<HBITMAP> images;  // owned by the icon cache; freed when the cache forgets the icon
};

struct Module {
    void* library = nullptr;  // dlopen handle; null for the executable
    const ResourceTable* resources = nullptr;
    std::string path;
    int refs = 0;
};

struct ResourceEntry {
    UINT type = 0;
    UINT id = 0;
    const void* data = nullptr;
};

namespace win {

// What a platform window is, for the shell and the modal loops.
enum class Kind {
    Program,
    TaskBar,
    MenuBar,
    SipPanel,
    SipButton,
    MessageBox,
    Popup,
    Dialog,
    Remote
};

struct ClassInfo {
    std::u16string name;
    WindowClass wc{};
    bool system = false;  // the platform's own classes survive testing::Shutdown
};

}  // namespace win

struct Window {
    win::Kind kind = win::Kind::Program;
    const win::ClassInfo* cls = nullptr;
    std::u16string className;
    std::u16string title;
    DWORD style = 0;
    Rect rect{0, 0, 0, 0};  // screen coordinates
    bool visible = false;
    bool topmost = false;
    bool destroying = false;
    HWND owner = nullptr;
    WNDPROC proc = nullptr;
    gdi::Surface surface;
    bool hasUpdate = false;
    Rect update{0, 0, 0, 0};
    bool eraseUpdate = false;
    // Platform windows keep their own state here (menu bar, box, dialog...).
    std::shared_ptr<void> extra;
    // Remote windows (another process's top-level window).
    std::string remotePath;
};

namespace win {

// The drawing handles are one object family; a handle of any kind is its
// HGDIOBJ at the same address.
inline HGDIOBJ Obj(HPEN p) { return reinterpret_cast<HGDIOBJ>(p); }
inline HGDIOBJ Obj(HBRUSH b) { return reinterpret_cast<HGDIOBJ>(b); }
inline HGDIOBJ Obj(HBITMAP b) { return reinterpret_cast<HGDIOBJ>(b); }
inline HGDIOBJ Obj(HFONT f) { return reinterpret_cast<HGDIOBJ>(f); }
inline HBRUSH StockBrush(int which) { return reinterpret_cast<HBRUSH>(GetStockObject(which)); }
inline HPEN StockPen(int which) { return reinterpret_cast<HPEN>(GetStockObject(which)); }

// Stylus movement, sent to the platform's own windows only (the program is
// told of downs and ups).
constexpr UINT WM_MOUSEMOVE = 512;

// Key messages carry the state of the Ctrl key in this bit of lParam.
constexpr LPARAM KEY_CTRL_FLAG = LPARAM(1) << 28;

// Height of the task bar and of the menu bar (also SM_CYMENU).
constexpr int BAR_HEIGHT = 26;
// Class of the input panel.
inline constexpr char16_t SIP_CLASS[] = u"SipWndClass";

// The point of a stylus message: signed 16-bit halves of lParam.
inline int PointX(LPARAM lParam) {
    return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
}
inline int PointY(LPARAM lParam) {
    return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
}
inline bool Contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// --- Backends -------------------------------------------------------------
// The input the backends deliver, fed into the device (InputSink below).
backend::InputSink* DeviceInput();

// --- Device ----------------------------------------------------------------
// Where the virtual clock starts unless told otherwise (replay runs, tests).
inline constexpr char DEFAULT_CLOCK[] = "2026-01-01T10:00:00";

struct DeviceConfig {
    int width = 240;
    int height = 320;
    bool virtualClock = false;
    std::int64_t clockStartLocalMicros = 0;
    bool replay = false;
    bool registry = true;  // single-instance registry in the runtime directory
    // Pixels of the windows' surfaces for each device pixel; the desktop
    // backend's own scale replaces it when it has one.
    int scale = 1;
};

// Brings the window system up with a backend and creates the shell windows.
void StartDevice(const DeviceConfig& config, std::unique_ptr<backend::Backend> backend);
// Destroys every window, forgets program classes, stops the registry.
void StopDevice();
bool DeviceRunning();
int ScreenWidth();
int ScreenHeight();
backend::Backend* CurrentBackend();
void ShutdownBackend();  // swaps the backend for a headless one
// Title of the desktop window: the one set by SetHostWindowTitle, else the
// main window's.
void RefreshHostTitle();
void SetHostTitle(const std::string& utf8Title);
std::string HostTitle();  // as the desktop window shows it (kept headless too)

// Called when a loop has nothing to do (replay driver, tests). It must make
// progress (feed input, advance the clock, end the program) or the loop
// calls it again.
void SetIdleHook(std::function<void()> hook);

// --- Windows ----------------------------------------------------------------
Window* Live(HWND window);             // null for anything that is not a live local window
const std::vector<Window*>& ZOrder();  // bottom first
HWND MainWindow();                     // the first program window created
HWND ActiveWindow();
void Activate(HWND window);       // sends the activate messages
void ReactivateAfter(HWND gone);  // picks the next window to activate
HWND CreatePlatformWindow(Kind kind, const char16_t* className, const char16_t* title, Rect rect,
                          HWND owner, bool visible, std::shared_ptr<void> extra);
void RegisterSystemClass(const char16_t* name, WNDPROC proc, HBRUSH background);
// Something about the windows changed (place, order, visibility): the
// whole screen is composed again.
void MarkScreenDirty();
// A window's surface was drawn on: what its surface's damaged box says is
// composed again.
void MarkSurfaceDrawn();
// Gives a window's surface its size at the device's scale, blank.
void SizeSurface(Window* w);
// Draws every window again at another scale (the desktop window's).
void SetDeviceScale(int scale);
int DeviceScale();
void BringToTop(Window* w);
// Desktop focus: deactivates the active window while the device window is
// in the background, and reactivates it when it comes back.
void SetDeviceFocus(bool focused);
// Pointer to the window-specific state.
template <class T>
T* Extra(HWND window) {
    Window* w = Live(window);
    return w ? static_cast<T*>(w->extra.get()) : nullptr;
}

// --- Input ----------------------------------------------------------------
void InputPenDown(int x, int y);
void InputPenMove(int x, int y);  // to a platform window holding the stylus
void InputPenUp(int x, int y);
// The wheel as the Up and Down keys, one press a notch, for the window under
// the point.
void InputWheel(int x, int y, int notches);
void InputKey(UINT virtualKey, bool down, bool ctrl);
void InputCloseMain();  // the desktop window's close button

// --- Loop -----------------------------------------------------------------
// Takes the next message without waiting; false when there is none.
bool PeekNext(MSG* msg);
// Runs a modal loop until done() is true (or the window is gone / quit).
// Returns false when the quit message arrived (it is posted again).
bool RunModalLoop(HWND window, const std::function<bool()>& done);
// Modal stack: the window that takes all input while a modal loop runs.
void PushModal(HWND window);
void PopModal(HWND window);
HWND TopModal();
// Asks the loops to move the virtual clock forward by micros: whenever a
// loop has nothing to do it advances to the next timer due on the way (so
// each fires in order and what follows is dispatched), then to the end.
void RequestClockAdvance(std::int64_t micros);
// One step of a pending advance; false when none is pending.
bool StepClockAdvance();
// Milliseconds until the next timer is due (-1: no timer).
int MillisToNextTimer();
std::int64_t NextTimerDue(bool* any);  // tick millis
std::int64_t NowMillis();
// Composes the screen when something changed and hands it to the backend.
void PresentIfDirty();
const gdi::Surface& ComposedScreen();
// The main window is drawn straight into the pixels the backend shows while
// no other window lies over it (lent after a frame shown in place). Ends
// that for any window (w null) or for w, copying the pixels back into the
// surface when keep.
void EndLoan(Window* w, bool keep);

// --- Shell ---------------------------------------------------------------
// Classes of the platform's windows.
inline constexpr char16_t TASKBAR_CLASS[] = u"HHTaskBar";
inline constexpr char16_t SIPBUTTON_CLASS[] = u"MS_SIPBUTTON";
inline constexpr char16_t MENUBAR_CLASS[] = u"HHMenuBar";
inline constexpr char16_t BOX_CLASS[] = u"HHMessageBox";
inline constexpr char16_t POPUP_CLASS[] = u"HHPopupMenu";
inline constexpr char16_t DIALOG_CLASS[] = u"HHDialog";
// Each registers its class (task_bar.cpp, input_panel.cpp, menu_bar.cpp,
// message_box.cpp, popup_menu.cpp, dialog.cpp).
void RegisterTaskBarClass();
void RegisterInputPanelClasses();
void RegisterMenuBarClass();
void RegisterMessageBoxClass();
void RegisterPopupMenuClass();
void RegisterDialogClass();
void RegisterShellClasses();  // all of the above
void CreateShellWindows();
void CreateInputPanelWindows();  // the panel (hidden) and its button
// The start icon of the task bar, hidden by SHFullScreen's flag 0x20.
void SetStartIconShown(bool shown);
bool TaskBarVisible();
// A menu bar without buttons along the bottom, owned by (and destroyed
// with) owner: a dialog's empty menu bar.
HWND CreateEmptyMenuBar(HWND owner);
void OnActiveWindowChanged();  // repaint the task bar title
// Message boxes.
struct BoxInfo;
HWND TopMessageBox();
bool PressBoxButton(HWND box, const std::string& button);  // "OK", "Yes", "No"
bool AnyModalOpen();                                       // a box, popup or dialog

// --- Termination signals -----------------------------------------------------
// SIGTERM, SIGHUP and SIGINT end the program as closing its desktop window
// does: the handler only writes to a pipe; a watcher thread wakes the
// backend, and the loop posts the close message to the main window.
void InstallTerminationSignals(backend::Backend* wake);
void RemoveTerminationSignals();
bool TakeTerminationRequest();  // true once per signal received

// --- Resources ------------------------------------------------------------
Module* ExecutableModule();
// Where LoadLibraryW looks for modules: $VK_MODULE_DIR when set, else the
// executable's directory.
std::string ModuleDirectory();
HMENU MenuFromTemplate(const MenuTemplate& menu);
bool IsLiveMenu(HMENU menu);
Module* ResolveModule(HMODULE module);
void ResetResourceCaches();

// --- Replay ---------------------------------------------------------------
// Hooks the replay driver uses to print box events.
void SetBoxObserver(
    std::function<void(const std::u16string& caption, const std::u16string& text, UINT flags)>
        opened,
    std::function<void(int result)> closed);
void NotifyBoxOpened(const std::u16string& caption, const std::u16string& text, UINT flags);
void NotifyBoxClosed(int result);
// Replay driver: runs appMain against the script; returns the exit status.
struct ReplayOptions {
    std::string scriptPath;  // "-": standard input
};
int RunReplay(const ReplayOptions& options, const std::function<int()>& runProgram);
// What the program gives for the `state` and `widgets` lines.
std::string ReplayStateLine();
std::string ReplayWidgetLines();

// --- Single instance --------------------------------------------------------
void StartInstanceRegistry();
void StopInstanceRegistry();
void RegisterInstanceWindow(Window* w);
void UnregisterInstanceWindow(Window* w);
HWND FindRemoteWindow(const std::u16string& className, const std::u16string& title);
bool RaiseRemote(Window* remote, bool withOwned);
bool RemoteAlive(Window* remote);
void HandleInstanceRequests();  // on the loop's thread
// A handle standing for another process's window (not in the z-order).
HWND CreateRemoteWindow(const std::string& path, const std::u16string& className,
                        const std::u16string& title);

// --- The desktop window's kept placement (host_settings.cpp) ---------------
// The file's text for a placement, and the placement of a text (none for
// anything the platform would not have written).
std::string FormatPlacement(const backend::Placement& placement);
std::optional<backend::Placement> ParsePlacement(const std::string& text);
std::optional<backend::Placement> ReadPlacement(const std::string& folder);
bool WritePlacement(const std::string& folder, const backend::Placement& placement);
// With --scale the kept placement is neither taken nor replaced.
void LockPlacement(bool locked);
// Writes the desktop window's placement into the named folder when it
// differs from the one kept there.
void SaveHostPlacement();

// --- Text helpers -----------------------------------------------------------
inline std::u16string FromWide(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}  // null: empty

}  // namespace win
}  // namespace hh
