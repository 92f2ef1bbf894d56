// The application shell: entry routine, main window and its procedure, the
// About box, full screen, the soft-key menus and the modal message box.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window.h"

struct AppCore;

// The platform's entry: derives the scramble table, creates the window and
// the application object, checks the imaging component and runs the message
// loop. Returns the exit code (0).
int AppMain(hh::HINSTANCE instance, hh::HINSTANCE previous, const hh::WCHAR* commandLine,
            int showCommand);
// Creates the main window and the application object. False when the program
// is to end at once (another instance runs, or the window cannot be made).
bool CreateMainWindow(hh::HINSTANCE instance, int showCommand);
hh::ATOM RegisterMainWindowClass(hh::HINSTANCE instance, const hh::WCHAR* className);
hh::LRESULT MainWindowProc(hh::HWND window, hh::UINT message, hh::WPARAM wParam, hh::LPARAM lParam);
hh::BOOL AboutDialogProc(hh::HWND dialog, hh::UINT message, hh::WPARAM wParam, hh::LPARAM lParam);

// Full screen: the window covers the whole screen and the task bar, the input
// panel, its button and the menu bar are hidden.
void SetFullScreen(hh::HWND window, bool on);
bool IsFullScreen();
// A platform message box that gives the owner back its full-screen state
// when it closes. Returns the button pressed.
int ShowModalBox(hh::HWND owner, const hh::WCHAR* text, const hh::WCHAR* caption, hh::UINT flags);
// Opens popup 0 ("Файл") or 1 ("Помощь") of the menu bar above its left end.
void ShowSoftKeyMenu(int popupIndex);

// Process-wide shell state, touched only by the one thread.
extern hh::HINSTANCE instanceHandle;
extern hh::HWND mainWindow;
extern hh::HWND menuBar;
extern hh::HMENU menuBarMenu;
extern hh::HMODULE imagingLibrary;
extern AppCore* shellApp;
extern hh::ActivateInfo activateInfo;
extern bool fullScreen;

// Registers the replay lines `state` and `widgets` with the platform.
void RegisterReplayProviders();
// The two replay lines for the given application object (null: none yet).
std::string ReplayStateLine(const AppCore* app);
std::string ReplayWidgetLines(const AppCore* app);
