// Full screen, the modal message box that keeps it, and the soft-key menus.
#pragma once

#include "platform/types.h"
#include "platform/window.h"

// Full screen: the window covers the whole screen and the task bar, the input
// panel, its button and the menu bar are hidden.
void SetFullScreen(hh::HWND window, bool on);
bool IsFullScreen();
// A platform message box that gives the owner back its full-screen state
// when it closes. Returns the button pressed.
int ShowModalBox(hh::HWND owner, const hh::WCHAR* text, const hh::WCHAR* caption, hh::UINT flags);
// Opens popup 0 ("Файл") or 1 ("Помощь") of the menu bar above its left end.
void ShowSoftKeyMenu(int popupIndex);

// The main window's menu bar and its menu, which full screen hides and the
// soft keys open; set by the main window when it makes the bar.
extern hh::HWND menuBar;
extern hh::HMENU menuBarMenu;
extern hh::ActivateInfo activateInfo;
extern bool fullScreen;
