// The application object: owns everything the program works with. Its
// constructor, the program's start-up sequence, is the shell's
// (shell/start_up.cpp).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "data/settings_record.h"
#include "exercise/run.h"
#include "pages/pages.h"
#include "platform/types.h"
#include "ui/screen_host.h"

class Panel;
struct QuestionBank;
struct Question;

struct AppCore {
    explicit AppCore(hh::HWND mainWindow);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    std::unique_ptr<ScreenHost> screenHost;
    std::unique_ptr<Panel> rootPanel;
    std::unique_ptr<QuestionBank> bank;
    std::array<hh::HBITMAP, 6> answerIcons{};
    Question* currentQuestion = nullptr;  // observes a record inside bank
    SettingsRecord settings{};
    bool integrityFailed = false;
    const hh::WCHAR* integrityMessage = nullptr;  // static text, or startupMessage
    std::u16string startupMessage;                // a start-up failure's text made at run time
    hh::HBITMAP scrollArrowBitmap = nullptr;
    PageSite page;  // the screen host and root panel above, as the pages see them
    Run run;        // the mode and the run in progress
    // Set once the start-up is over and cleared before the end: only then
    // does the main window hand its messages to the engine.
    bool ready = false;
};

// The one application object; set during its construction. The clock
// timer's callback, which gets no context, reaches the run through it.
extern AppCore* theApp;

// The main window bound to the application object's screen host, or null.
inline hh::HWND MainWindowOf(const AppCore& app) { return HostWindow(app.screenHost.get()); }
// Asks for the whole client area of that window to be repainted, background
// erased first.
inline void InvalidateMainWindow(const AppCore& app) { InvalidateHostWindow(app.screenHost.get()); }
