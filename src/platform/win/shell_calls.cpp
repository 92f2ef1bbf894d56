// The shell: its windows brought up with the device, and the shell calls for
// full screen, activation and setting changes.

#include "platform/win/chrome.h"

namespace hh::win {

void RegisterShellClasses() {
    RegisterTaskBarClass();
    RegisterInputPanelClasses();
    RegisterMenuBarClass();
    RegisterMessageBoxClass();
    RegisterPopupMenuClass();
    RegisterDialogClass();
}

void CreateShellWindows() {
    SetStartIconShown(true);
    CreatePlatformWindow(Kind::TaskBar, TASKBAR_CLASS, u"", Rect{0, 0, ScreenWidth(), BAR_HEIGHT},
                         nullptr, true, nullptr);
    CreateInputPanelWindows();
}

}  // namespace hh::win

namespace hh {

using win::Live;

BOOL SHFullScreen(HWND window, DWORD flags) {
    if (!Live(window)) return 0;
    HWND task = FindWindowW(win::TASKBAR_CLASS, nullptr);
    HWND sipButton = FindWindowW(win::SIPBUTTON_CLASS, nullptr);
    if (flags & SHFS_HIDETASKBAR) ShowWindow(task, SW_HIDE);
    if (flags & SHFS_SHOWTASKBAR) ShowWindow(task, SW_SHOW);
    if (flags & SHFS_HIDESIPBUTTON) ShowWindow(sipButton, SW_HIDE);
    if (flags & SHFS_SHOWSIPBUTTON) ShowWindow(sipButton, SW_SHOW);
    if (flags & (SHFS_HIDESTARTICON | SHFS_SHOWSTARTICON))
        win::SetStartIconShown((flags & SHFS_SHOWSTARTICON) != 0);
    return 1;
}

// The activation record's flags: bit 0 input panel up, bit 1 up when the
// window was deactivated, bit 2 window active.
BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, ActivateInfo* info, DWORD) {
    if (!Live(window) || !info) return 0;
    HWND sip = FindWindowW(win::SIP_CLASS, nullptr);
    bool up = IsWindowVisible(sip) != 0;
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (up) info->flags |= 0x3u;
        else info->flags &= ~0x3u;
        info->flags &= ~0x4u;
    } else {
        info->flags |= 0x4u;
        if (info->flags & 0x2u) {
            ShowWindow(sip, SW_SHOW);
            info->flags |= 0x1u;
        }
        info->flags &= ~0x2u;
    }
    return 1;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM, LPARAM, ActivateInfo* info) {
    if (!Live(window) || !info) return 0;
    bool up = IsWindowVisible(FindWindowW(win::SIP_CLASS, nullptr)) != 0;
    if (up) info->flags |= 0x1u;
    else info->flags &= ~0x1u;
    return 1;
}

BOOL SHInitExtraControls() { return 1; }

}  // namespace hh
