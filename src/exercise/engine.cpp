// The dispatcher of the main window's messages and the switch between modes.
#include "exercise/engine.h"

#include "core/app_core.h"
#include "data/question_bank.h"
#include "exercise/practice.h"
#include "exercise/run_state.h"
#include "exercise/selection.h"
#include "exercise/settings.h"
#include "net/update_check.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "shell/shell.h"
#include "ui/screen_host.h"
#include "ui/ticket_grid.h"

// The grid sends the chosen ticket under its own copy of the number.
static_assert(TicketGrid::CHOSEN_MESSAGE == MSG_TICKET_CHOSEN);

namespace {

constexpr hh::UINT kConfirmFlags = hh::MB_YESNO | hh::MB_ICONEXCLAMATION;  // 0x34

// Whether the question on screen has an answer at position k (1-based).
bool HasAnswer(const AppCore& app, hh::WPARAM k) {
    if (app.currentQuestion == nullptr || k < 1 || k > static_cast<hh::WPARAM>(MAX_ANSWERS))
        return false;
    return app.currentQuestion->answers[k - 1] != nullptr;
}

constexpr hh::UINT kNoQuestionsFlags = hh::MB_OK | hh::MB_ICONEXCLAMATION;

void StartTicket(AppCore& app, hh::WPARAM ticket) {
    SetRunStartTime(GetNowFileTime());
    app.bank->chosenTicket = static_cast<std::int32_t>(ticket);
    app.currentQuestion = NextQuestion(*app.bank, nullptr);
    if (app.currentQuestion == nullptr) {
        // A partial bank: nothing to run; the chooser stays, without a clock.
        ShowModalBox(MainWindowOf(app), u"В этом билете нет вопросов.", u"Вирескален",
                     kNoQuestionsFlags);
        return;
    }
    ShowQuestion(app, app.currentQuestion);
    InvalidateMainWindow(app);
    clockRunning = true;
}

// After the three classic run commands, confirmed or not: their run's clock
// starts anew. The examination under today's rule keeps its time.
void RestartRunClock(const AppCore& app) {
    if (app.bank->mode != MODE_OFFICIAL_EXAM) SetRunStartTime(GetNowFileTime());
}

// A menu command; false when it is not one of the engine's.
bool HandleCommand(AppCore& app, hh::UINT id) {
    switch (id) {
        case IDM_TRAINING:
            SwitchMode(app, MODE_TRAINING);
            RestartRunClock(app);
            return true;
        case IDM_LEARNING:
            SwitchMode(app, MODE_LEARNING);
            RestartRunClock(app);
            return true;
        case IDM_EXAM:
            SwitchMode(app, MODE_EXAM);
            RestartRunClock(app);
            return true;
        case IDM_STATISTICS:
            SwitchMode(app, MODE_STATISTICS);
            if (app.bank->mode == MODE_STATISTICS) ShowStatisticsPage(app);
            return true;
        case IDM_HELP:
            SwitchMode(app, MODE_HELP);
            if (app.bank->mode == MODE_HELP) ShowHelpPage(app);
            return true;
        case IDM_OTHER_PROGRAMS:
            SwitchMode(app, MODE_OTHER_PROGRAMS);
            if (app.bank->mode == MODE_OTHER_PROGRAMS) ShowOtherProgramsPage(app);
            return true;
        case IDM_SITE:
            OpenWebSite();
            return true;
        case IDM_CHECK_UPDATE:
            CheckForUpdate(app);
            return true;
        case IDM_DEBUG:
            ShowMemoryInfo(app);
            return true;
        default:
            return HandlePracticeCommand(app, id);
    }
}

}  // namespace

int HandleAppMessage(AppCore& app, hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam) {
    const Mode mode = app.bank->mode;
    if (message == hh::WM_KEYDOWN && IsRunMode(mode) && wParam >= 0x31 && wParam <= 0x36) {
        message = 0;
        const hh::WPARAM k = wParam - 0x30;
        if (HasAnswer(app, k)) OnAnswer(app, static_cast<int>(k));
        return 0;
    }
    switch (message) {
        case MSG_LINK_ACTIVATED:
            message = 0;
            OpenWebSite();
            return 0;
        case MSG_ANSWER_CHOSEN:
            message = 0;
            if (HasAnswer(app, wParam)) OnAnswer(app, static_cast<int>(wParam));
            return 0;
        case MSG_TICKET_CHOSEN:
            message = 0;
            if (wParam < 1 || wParam > static_cast<hh::WPARAM>(TICKET_COUNT)) return 0;
            if (app.bank->mode == MODE_OFFICIAL_EXAM)
                StartOfficialExam(app, static_cast<int>(wParam));
            else StartTicket(app, wParam);
            return 0;
        case MSG_TOPIC_CHOSEN:
            message = 0;
            if (app.bank->mode == MODE_TOPICS) StartTopicRun(app, static_cast<int>(wParam));
            return 0;
        case hh::WM_COMMAND:
            if (HandleCommand(app, hh::LOWORD(wParam))) message = 0;
            return 0;  // other commands go to the window procedure, not to the widgets
        default:
            break;
    }
    if (app.screenHost) app.screenHost->HandleInput(message, wParam, lParam);
    return 0;
}

void SwitchMode(AppCore& app, Mode newMode) {
    QuestionBank& bank = *app.bank;
    if (IsRunMode(bank.mode)) {
        const hh::WCHAR* question = bank.mode == MODE_TRAINING ? u"Завершить тренировку?"
                                    : bank.mode == MODE_LEARNING ? u"Завершить обучение?"
                                    : bank.mode == MODE_EXAM ? u"Завершить экзамен?"
                                                             : PracticeQuitQuestion(bank.mode);
        if (ShowModalBox(MainWindowOf(app), question, u"Вирескален", kConfirmFlags) != hh::IDYES)
            return;
    }
    bank.mistakeCount = 0;
    bank.mode = newMode;
    app.currentQuestion = nullptr;
    clockRunning = false;
    FlushSettings();
    if (newMode == MODE_TRAINING) {
        app.currentQuestion = NextQuestion(bank, nullptr);
        if (app.currentQuestion == nullptr) {
            // No filled place in the training range: back to the main page.
            ShowModalBox(MainWindowOf(app), u"В билетах нет вопросов.", u"Вирескален",
                         kNoQuestionsFlags);
            bank.mode = MODE_IDLE;
            ShowMainPage(app);
        } else {
            ShowQuestion(app, app.currentQuestion);
        }
    } else if (newMode == MODE_LEARNING || newMode == MODE_EXAM || newMode == MODE_OFFICIAL_EXAM) {
        ShowTicketChooser(app);
    }
    InvalidateMainWindow(app);
}
