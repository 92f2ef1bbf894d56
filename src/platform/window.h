// Windows, messages, timers, painting, resources and the shell of the
// emulated handheld (task bar, menu bar, input panel, message boxes, popup
// menus, dialogs). One thread: every call comes from the thread that runs
// the message loop.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace hh {

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD tickCount);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    Point pt;
};

struct WindowClass {
    UINT style;
    WNDPROC wndProc;
    int clsExtra;
    int wndExtra;
    HINSTANCE instance;
    HICON icon;
    void* cursor;
    HBRUSH background;
    const WCHAR* menuName;
    const WCHAR* className;
};

struct PaintStruct {
    HDC hdc;
    BOOL erase;
    Rect paint;
};

// Classes and windows.
ATOM RegisterClassW(const WindowClass* windowClass);
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Finds a top-level window by class and title (either may be null: any). A
// window of another process of the same user is found too; the handle then
// stands for that window and serves SetForegroundWindow and IsWindow only.
HWND FindWindowW(const WCHAR* className, const WCHAR* title);
// Brings a window forward. A handle with its lowest bit set also brings the
// windows it owns (an open box or dialog) forward with it.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND GetActiveWindow();
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL UpdateWindow(HWND window);               // paints now when the window has an invalid region
BOOL GetWindowRect(HWND window, Rect* rect);  // screen coordinates
BOOL GetClientRect(HWND window, Rect* rect);  // (0, 0, width, height)
int GetWindowTextW(HWND window, WCHAR* buffer, int capacity);
HWND GetParent(HWND window);

// Messages.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Takes the next message: posted messages and input first, then paint for a
// window with an invalid region, then due timers; sleeps until one exists.
// Returns false for the quit message.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);  // key down of a character key: posts WM_CHAR
LRESULT DispatchMessageW(const MSG* msg);

// Timers. A timer with a callback runs it from the dispatch of its message.
// A period of 0 makes the first tick due at once (after the queued messages,
// paints and earlier timers), whatever the clock does: work can go on from
// the loop in steps, each arming the next.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

// Painting. The update region is a rectangle union per window.
BOOL InvalidateRect(HWND window, const Rect* rect, BOOL erase);  // null rect: whole client
BOOL ValidateRect(HWND window, const Rect* rect);
BOOL GetUpdateRect(HWND window, Rect* rect, BOOL erase);  // true when there is one
HDC BeginPaint(HWND window, PaintStruct* paint);          // erases when asked, clips to the region
BOOL EndPaint(HWND window, const PaintStruct* paint);

// Metrics.
int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT winIni);

// Resources of a module (the executable's resources are registered by the
// program, see resource.h).
HMODULE GetModuleHandleW(const WCHAR* name);  // null: the executable
int LoadStringW(HINSTANCE instance, UINT id, WCHAR* buffer, int capacity);
HBITMAP LoadBitmapW(HINSTANCE instance, UINT id);
HICON LoadIconW(HINSTANCE instance, UINT id);
HACCEL LoadAcceleratorsW(HINSTANCE instance, UINT id);
HMENU LoadMenuW(HINSTANCE instance, UINT id);
HRSRC FindResourceW(HMODULE module, UINT id, UINT type);  // type: RT_* of resource.h
const void* LoadResource(HMODULE module, HRSRC resource);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Accelerators: a key down matching the table becomes WM_COMMAND with the
// entry's command for the given window. Returns true when translated.
int TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg);

// Menus.
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
BOOL DestroyMenu(HMENU menu);
// Shows a popup menu and runs its nested loop. TPM_BOTTOMALIGN puts its
// bottom edge at y. The chosen item is posted as WM_COMMAND to owner.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* params);

// Message boxes: modal, with a nested loop. Results IDOK, IDYES, IDNO.
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT flags);

// Dialogs from templates (see resource.h), modal with a nested loop.
struct DialogTemplate;
LRESULT DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialogTemplate,
                                HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, LRESULT result);
// Replaces the text of a dialog's static text or button (kept by the dialog).
BOOL SetDlgItemTextW(HWND dialog, int id, const WCHAR* text);
// Messages to a control of a dialog: PBM_SETRANGE32 (wParam low, lParam
// high) and PBM_SETPOS (wParam) for a progress bar. Returns 0 when the
// dialog has no such control or it takes no such message.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;

// Shell: menu bar, full screen, activation, dialog set-up, images.
struct MenuBarInfo {
    DWORD size;
    HWND parent;
    DWORD flags;
    UINT toolBarId;  // menu bar resource
    HINSTANCE resourceInstance;
    UINT bitmapId;
    int bitmapImages;
    HWND menuBar;  // out
    COLORREF background;
};
BOOL SHCreateMenuBar(MenuBarInfo* info);
BOOL SHFullScreen(HWND window, DWORD flags);

struct ActivateInfo {
    DWORD size;
    HWND lastFocus;
    DWORD flags;  // bit 0 input panel up, bit 1 up when deactivated, bit 2 window active
};
BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM lParam, ActivateInfo* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, ActivateInfo* info);

struct ShInitDlgInfo {
    DWORD mask;
    HWND dialog;
    DWORD flags;
};
BOOL SHInitDialog(ShInitDlgInfo* info);
BOOL SHInitExtraControls();
BOOL SHSetAppKeyWndAssoc(BYTE virtualKey, HWND window);
// Decodes a JPEG file through the imaging component into a bitmap; null for a
// missing, truncated, undecodable or absurdly large image.
HBITMAP SHLoadImageFile(const WCHAR* path);
// Tells the platform that the file at path has just been written with
// exactly these bytes (null data: forget them). While that file stays as it
// was then (same file, size and modification time), SHLoadImageFile(path)
// decodes the bytes kept from this call instead of reading the file back.
// file, when not -1, is the descriptor the bytes were written through: its
// identity is taken from it rather than by looking the path up again.
void SHImageFileWritten(const WCHAR* path, const void* data, std::size_t size, int file = -1);

// Opens a file or address with the desktop's default handler.
struct ShellExecuteInfo {
    DWORD size;
    UINT mask;
    HWND window;
    const WCHAR* verb;
    const WCHAR* file;
    const WCHAR* parameters;
    const WCHAR* directory;
    int show;
    HINSTANCE result;
};
BOOL ShellExecuteEx(ShellExecuteInfo* info);

}  // namespace hh
