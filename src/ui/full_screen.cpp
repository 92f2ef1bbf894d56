// Full screen, the modal message box that keeps it, and the soft-key menus.
#include "ui/full_screen.h"

#include "platform/window.h"

hh::HWND menuBar = nullptr;
hh::HMENU menuBarMenu = nullptr;
hh::ActivateInfo activateInfo{};
bool fullScreen = false;

namespace {
constexpr hh::DWORD kEnterFlags =
    hh::SHFS_HIDETASKBAR | hh::SHFS_HIDESIPBUTTON | hh::SHFS_HIDESTARTICON;
constexpr hh::DWORD kLeaveFlags =
    hh::SHFS_SHOWTASKBAR | hh::SHFS_SHOWSIPBUTTON | hh::SHFS_SHOWSTARTICON;
constexpr int kSecondPopupOffset = 20;
}  // namespace

void SetFullScreen(hh::HWND window, bool on) {
    if (on == fullScreen) return;
    const hh::HWND taskBar = hh::FindWindowW(u"HHTaskBar", nullptr);
    const hh::HWND inputPanel = hh::FindWindowW(u"SipWndClass", nullptr);
    const hh::HWND inputPanelButton = hh::FindWindowW(u"MS_SIPBUTTON", nullptr);
    const int menuHeight = hh::GetSystemMetrics(hh::SM_CYMENU);
    if (on) {
        hh::ShowWindow(taskBar, hh::SW_HIDE);
        hh::ShowWindow(inputPanel, hh::SW_HIDE);
        hh::ShowWindow(inputPanelButton, hh::SW_HIDE);
        hh::ShowWindow(menuBar, hh::SW_HIDE);
        hh::SHFullScreen(window, kEnterFlags);
        hh::MoveWindow(window, 0, 0, hh::GetSystemMetrics(hh::SM_CXSCREEN),
                       hh::GetSystemMetrics(hh::SM_CYSCREEN), true);
        fullScreen = true;
    } else {
        hh::Rect work{};
        hh::SystemParametersInfoW(hh::SPI_GETWORKAREA, 0, &work, 0);
        hh::SHFullScreen(window, kLeaveFlags);
        hh::ShowWindow(taskBar, hh::SW_SHOW);
        hh::ShowWindow(inputPanel, hh::SW_HIDE);  // the panel stays down
        hh::ShowWindow(inputPanelButton, hh::SW_SHOW);
        hh::ShowWindow(menuBar, hh::SW_SHOW);
        // The work area's width, and its height less the room for the menu bar.
        hh::MoveWindow(window, work.left, work.top, work.right, work.bottom - 2 * menuHeight, true);
        fullScreen = false;
    }
}

bool IsFullScreen() { return fullScreen; }

int ShowModalBox(hh::HWND owner, const hh::WCHAR* text, const hh::WCHAR* caption, hh::UINT flags) {
    const bool saved = fullScreen;
    const int result = hh::MessageBoxW(owner, text, caption, flags);
    if (owner != nullptr) SetFullScreen(owner, saved);
    return result;
}

void ShowSoftKeyMenu(int popupIndex) {
    if (menuBar == nullptr || menuBarMenu == nullptr) return;
    hh::Rect bar{};
    if (!hh::GetWindowRect(menuBar, &bar)) return;
    const hh::HMENU popup = hh::GetSubMenu(menuBarMenu, popupIndex);
    if (popup == nullptr) return;
    const int x = bar.left + (popupIndex == 1 ? kSecondPopupOffset : 0);
    hh::TrackPopupMenuEx(popup, hh::TPM_LEFTALIGN | hh::TPM_BOTTOMALIGN, x, bar.top, menuBar,
                         nullptr);
}
