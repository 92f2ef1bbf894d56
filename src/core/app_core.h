// The application object: owns everything the program works with. Its
// constructor is the program's start-up sequence.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "exercise/settings.h"
#include "platform/types.h"

class ScreenHost;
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
    // Owned by the main page's picture widget: valid only while the main page
    // is shown, as nothing clears it when the page goes.
    hh::HBITMAP mainPicture = nullptr;
    std::array<hh::HBITMAP, 6> answerIcons{};
    Question* currentQuestion = nullptr;  // observes a record inside bank
    SettingsRecord settings{};
    bool integrityFailed = false;
    const hh::WCHAR* integrityMessage = nullptr;  // static text, or startupMessage
    std::u16string startupMessage;                // a start-up failure's text made at run time
    hh::HBITMAP scrollArrowBitmap = nullptr;
};

// The one application object; set during its construction.
extern AppCore* theApp;
