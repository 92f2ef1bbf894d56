// The dispatcher of the main window's messages and the switch between modes.
#include "exercise/engine.h"

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/reference.h"
#include "exercise/learner_files.h"
#include "exercise/progress.h"
#include "exercise/selection.h"
#include "exercise/settings.h"
#include "exercise/study_modes.h"
#include "net/update_check.h"
#include "pages/pages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "ui/full_screen.h"
#include "ui/screen_host.h"
#include "ui/ticket_grid.h"

AppCore* theApp = nullptr;

namespace {

// The question before leaving a run: Yes and No, the exclamation icon.
constexpr hh::UINT kConfirmFlags = hh::MB_YESNO | hh::MB_ICONEXCLAMATION;

// Whether the question on screen has an answer at position k (1-based).
bool HasAnswer(const AppCore& app, hh::WPARAM k) {
    if (app.currentQuestion == nullptr || k < 1 || k > static_cast<hh::WPARAM>(MAX_ANSWERS))
        return false;
    return app.currentQuestion->answers[k - 1] != nullptr;
}

constexpr hh::UINT kNoQuestionsFlags = hh::MB_OK | hh::MB_ICONEXCLAMATION;

void StartTicket(AppCore& app, hh::WPARAM ticket) {
    ++app.run.serial;
    ResetRunTally(app);
    app.run.clock.Restart();
    app.bank->chosenTicket = static_cast<std::int32_t>(ticket);
    app.currentQuestion = NextQuestion(*app.bank, app.run.mode, nullptr);
    if (app.currentQuestion == nullptr) {
        // A partial bank: nothing to run; the chooser stays, without a clock.
        ShowModalBox(MainWindowOf(app), u"В этом билете нет вопросов.", u"Вирескален",
                     kNoQuestionsFlags);
        return;
    }
    ShowRunQuestion(app, *app.currentQuestion);
    InvalidateMainWindow(app);
    app.run.clock.running = true;
}

// A menu command; false when it is not one of the engine's.
bool HandleCommand(AppCore& app, hh::UINT id) {
    if (const ModeRow* row = RowOfCommand(id)) {
        SwitchMode(app, row->mode);
        // The classic run commands restart the clock, confirmed or not,
        // unless the run that goes on keeps its clock.
        if ((row->flags & MODE_COMMAND_RESTARTS) != 0 && !HasFlag(app.run.mode, MODE_KEEPS_CLOCK))
            app.run.clock.Restart();
        return true;
    }
    switch (id) {
        case IDM_SITE:
            OpenWebSite();
            return true;
        case IDM_CHECK_UPDATE:
            CheckForUpdate(MainWindowOf(app), &ShowModalBox);
            return true;
        case IDM_DEBUG:
            ShowMemoryInfo(MainWindowOf(app));
            return true;
        case IDM_MARK_FAVOURITE:
            ToggleFavourite(app);
            return true;
        case IDM_QUESTION_REFERENCE:
            OpenQuestionReference(app);
            return true;
        case IDM_RESET_STATISTICS:
            AskAndResetStatistics(app);
            return true;
        default:
            return false;
    }
}

}  // namespace

int HandleAppMessage(AppCore& app, hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam) {
    const ModeRow& row = RowOf(app.run.mode);
    if (message == MSG_REFERENCE_OPEN || message == MSG_REFERENCE_BACK) {
        // The reference's pages, in whatever mode they are on screen.
        const hh::UINT referenceMessage = message;
        message = 0;
        OnReferenceMessage(app, referenceMessage, wParam);
        return 0;
    }
    if (message == hh::WM_KEYDOWN && wParam == hh::VK_ESCAPE && ReferenceBack(app)) {
        message = 0;
        return 0;
    }
    if (message == hh::WM_KEYDOWN && IsRunMode(row.mode) && wParam >= '1' && wParam <= '6') {
        message = 0;
        if (ReferenceCoversRun(app)) return 0;  // the question is not on screen
        const hh::WPARAM k = wParam - '0';
        if (HasAnswer(app, k)) OnAnswer(app, static_cast<int>(k));
        return 0;
    }
    if (message == hh::WM_KEYDOWN && IsRunMode(row.mode) && wParam == 'F' &&
        app.currentQuestion != nullptr) {
        message = 0;
        ToggleFavourite(app);
        return 0;
    }
    if (message == hh::WM_KEYDOWN && IsRunMode(row.mode) && row.key != nullptr &&
        app.currentQuestion != nullptr && row.key(app, wParam)) {
        message = 0;
        return 0;
    }
    if (message >= MSG_PAGE_FIRST && message <= MSG_PAGE_LAST) {
        // A message of a mode's own page: the mode on screen handles it.
        const hh::UINT pageMessage = message;
        message = 0;
        if (row.pageMessage != nullptr) row.pageMessage(app, pageMessage, wParam);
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
            if (row.ticketChosen != nullptr) row.ticketChosen(app, static_cast<int>(wParam));
            else StartTicket(app, wParam);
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

bool SwitchMode(AppCore& app, Mode newMode) {
    if (const hh::WCHAR* question = RowOf(app.run.mode).quitQuestion) {
        if (ShowModalBox(MainWindowOf(app), question, u"Вирескален", kConfirmFlags) != hh::IDYES)
            return false;
    }
    ++app.run.serial;
    app.bank->mistakeCount = 0;
    app.run.mode = newMode;
    ResetRunTally(app);
    app.currentQuestion = nullptr;
    StopRunClock(app);
    FlushSettings();
    const ModeRow& row = RowOf(newMode);
    if (row.enter != nullptr) row.enter(app);
    else if ((row.flags & MODE_ASKS_TICKET) != 0) ShowTicketChooser(app.page);
    InvalidateMainWindow(app);
    if (row.start != nullptr) row.start(app);
    return true;
}

void StartTraining(AppCore& app) {
    app.currentQuestion = NextQuestion(*app.bank, app.run.mode, nullptr);
    if (app.currentQuestion == nullptr) {
        // No filled place in the training range: back to the main page.
        ShowModalBox(MainWindowOf(app), u"В билетах нет вопросов.", u"Вирескален",
                     kNoQuestionsFlags);
        app.run.mode = MODE_IDLE;
        ShowMainPage(app.page);
    } else {
        ShowRunQuestion(app, *app.currentQuestion);
    }
}

void ShowRunQuestion(AppCore& app, Question& q) {
    ShuffleAnswers(q);
    ShowRunQuestionAsItWas(app, q);
}

void RedrawRunQuestion(AppCore& app) {
    if (app.currentQuestion == nullptr || !IsRunMode(app.run.mode)) return;
    ShowRunQuestionAsItWas(app, *app.currentQuestion);
    InvalidateMainWindow(app);
}

void ShowRunQuestionAsItWas(AppCore& app, Question& q) {
    app.run.clock.running = true;
    const ModeRow& row = RowOf(app.run.mode);
    QuestionLook look;
    look.answerIcons = &app.answerIcons;
    look.examColours = (row.flags & MODE_EXAM_COLOURS) != 0;
    hh::WCHAR caption[64];
    hh::FormatW(caption, sizeof caption / sizeof caption[0], u"Вопрос %d-%d", q.ticket, q.number);
    look.caption = caption;
    // A marked question shows its mark; an unmarked one looks as it always did.
    if (IsFavourite(q)) look.caption += u" ★";
    if (row.headerLine != nullptr) {
        const std::u16string line = row.headerLine(app);
        if (!line.empty()) look.caption += u"\n" + line;
    }
    if ((row.flags & MODE_COUNTS_DOWN) != 0 && row.secondsLeft != nullptr) {
        look.time = [&app, left = row.secondsLeft](hh::WCHAR* buffer, std::size_t capacity) {
            const std::int64_t seconds = left(app);
            hh::FormatW(buffer, capacity, u"Осталось %02d:%02d", static_cast<int>(seconds / 60),
                        static_cast<int>(seconds % 60));
        };
    } else {
        look.time = ElapsedText(app.run.clock);
    }
    if (row.look != nullptr) row.look(app, look);
    ShowQuestion(app.page, q, look);
}

void StartRunClock(AppCore& app) {
    app.run.clock.Restart();
    app.run.clock.running = true;
}

void StopRunClock(AppCore& app) { app.run.clock.running = false; }

void LeaveRun(AppCore& app) {
    ++app.run.serial;
    app.bank->mistakeCount = 0;
    app.currentQuestion = nullptr;
    const ModeRow& row = RowOf(app.run.mode);
    if (row.endPage != nullptr) {
        row.endPage(app);
    } else {
        app.run.mode = MODE_IDLE;
        ShowMainPage(app.page);
    }
    InvalidateMainWindow(app);
}
