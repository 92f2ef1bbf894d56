// The application shell: entry routine, start-up, main window and its
// procedure, the About box and the replay lines. Full screen, the soft-key
// menus and the modal message box are ui/full_screen.h.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/window.h"
#include "ui/full_screen.h"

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

// The main window's paint handler: paints the page and, on the pages of a
// run, the scroll arrow while the page continues below the visible area.
void PaintWindow(AppCore& app);

// The menu command "Загрузить официальные билеты…" (shell/official_tickets.cpp).
void LoadOfficialTickets(AppCore& app);
// On the demo set in the desktop window, the first start says once that it
// is a demo and where that command is (shell/demo_notice.cpp).
void ShowDemoNoticeOnce(AppCore& app);

// Process-wide shell state, touched only by the one thread. The application
// object is theApp (exercise/app_core.h).
extern hh::HINSTANCE instanceHandle;
extern hh::HWND mainWindow;
extern hh::HMODULE imagingLibrary;

// Registers the replay lines `state` and `widgets` with the platform.
void RegisterReplayProviders();
// The two replay lines for the given application object (null: none yet).
std::string ReplayStateLine(const AppCore* app);
std::string ReplayWidgetLines(const AppCore* app);
