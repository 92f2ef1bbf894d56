// The application object's construction: the program's start-up sequence.
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/settings.h"
#include "pages/pages.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/full_screen.h"
#include "ui/panel.h"
#include "ui/screen_host.h"

namespace {

const hh::WCHAR* const kIntegrityMessage =
    u"Нарушена целостность программы.\nПожалуйста, переустановите программу!";

// The bank from "container.bin" (beside the executable, or the learner's own
// for an installed program); false when it cannot be loaded.
bool LoadBankFromContainer(QuestionBank& bank) {
    const std::u16string containerPath = ContainerFilePath();
    if (containerPath.empty()) return false;
    return LoadBank(bank, DuplicateString(containerPath.c_str()));
}

}  // namespace

AppCore::AppCore(hh::HWND mainWindow) {
    hh::Rect client{};
    hh::GetClientRect(mainWindow, &client);

    integrityFailed = false;
    integrityMessage = nullptr;
    currentQuestion = nullptr;

    std::srand(static_cast<unsigned>(hh::GetCalendarTime()));

    screenHost = std::make_unique<ScreenHost>();
    rootPanel = std::make_unique<Panel>();
    screenHost->SetWindow(mainWindow);
    screenHost->clientRect = client;
    screenHost->SetPanel(rootPanel.get());
    rootPanel->y = 0;
    page.host = screenHost.get();
    page.panel = rootPanel.get();

    bank = std::make_unique<QuestionBank>();
    bank->chosenTicket = 1;
    bank->mistakeCount = 0;
    if (!LoadBankFromContainer(*bank)) {
        integrityFailed = true;
        integrityMessage = kIntegrityMessage;
        if (bank->tempFolderFailed) {
            // Not a damaged installation: the temporary directory took no files.
            hh::WCHAR temp[1024] = {};
            const hh::DWORD n = hh::GetTempPathW(1024, temp);
            startupMessage = u"Не удалось записать файлы во временную папку";
            if (n > 0 && n < 1024) startupMessage += std::u16string(u" ") + temp;
            startupMessage += u".\nВозможно, диск заполнен или папка недоступна для записи.";
            integrityMessage = startupMessage.c_str();
        }
    }
    bank->mistakeCount = 0;
    run.mode = MODE_IDLE;

    const hh::HINSTANCE module = hh::GetModuleHandleW(nullptr);
    for (int i = 0; i < 6; ++i) answerIcons[i] = hh::LoadBitmapW(module, IDB_BADGE_FIRST + i);
    scrollArrowBitmap = hh::LoadBitmapW(module, IDB_SCROLL_ARROW);

    theApp = this;
    LoadSettings(*this);
    // A damaged statistics file was moved aside: say where it went.
    if (const std::u16string notice = TakeSettingsNotice(); !notice.empty()) {
        ShowModalBox(mainWindow, notice.c_str(), u"Вирескален", hh::MB_OK | hh::MB_ICONEXCLAMATION);
    }
    ShowMainPage(page);
    hh::SetTimer(mainWindow, CLOCK_TIMER_ID, CLOCK_PERIOD_MS, &OnClockTimer);
}

// The program itself never destroys the object; this serves an orderly end of
// the process and the tests.
AppCore::~AppCore() {
    const hh::HWND window = MainWindowOf(*this);
    if (window != nullptr && hh::IsWindow(window)) hh::KillTimer(window, CLOCK_TIMER_ID);
    if (theApp == this) theApp = nullptr;
    page.header = nullptr;
    run.clock.running = false;
    currentQuestion = nullptr;
    if (rootPanel) rootPanel->Clear();  // the main page's picture goes with its widget
    for (hh::HBITMAP& icon : answerIcons) {
        if (icon != nullptr) hh::DeleteObject(reinterpret_cast<hh::HGDIOBJ>(icon));
        icon = nullptr;
    }
    if (scrollArrowBitmap != nullptr)
        hh::DeleteObject(reinterpret_cast<hh::HGDIOBJ>(scrollArrowBitmap));
}
