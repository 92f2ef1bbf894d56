// The practice commands and the runs over a fixed list of questions under
// training rules: the mistakes review, the marathon and a topic's run. A
// wrong answer shows the hint and asks the same question again; a right one
// moves on; the run ends when the list is through.
#include <string>
#include <vector>

#include "core/app_core.h"
#include "data/question_bank.h"
#include "exercise/engine.h"
#include "exercise/practice.h"
#include "exercise/run_state.h"
#include "exercise/selection.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "resources/resource_ids.h"
#include "shell/shell.h"

namespace {

constexpr hh::UINT kQuestionFlags = hh::MB_YESNO | hh::MB_ICONEXCLAMATION;

struct ListRun {
    std::vector<int> entries;
    std::size_t done = 0;
};

ListRun& Run() {
    static ListRun run;
    return run;
}

// The box at the end of a list run, or instead of a run with nothing to ask.
void ShowDoneBox(AppCore& app, Mode mode) {
    const hh::WCHAR* text = mode == MODE_REVIEW ? u"Поздравляем! Ошибок больше нет."
                            : mode == MODE_MARATHON ? u"Поздравляем! Марафон пройден!"
                                                    : u"Поздравляем! Тема пройдена!";
    ShowModalBox(MainWindowOf(app), text, u"Вирескален", hh::MB_OK);
}

// Ends the list run (or a run that has nothing to ask): the box, then the
// main page, or the topics page after a topic's run.
void EndListRun(AppCore& app) {
    const Mode mode = app.bank->mode;
    clockRunning = false;
    ShowDoneBox(app, mode);
    app.bank->mistakeCount = 0;
    app.currentQuestion = nullptr;
    if (mode == MODE_TOPIC_RUN) {
        app.bank->mode = MODE_TOPICS;
        ShowTopicsPage(app);
    } else {
        app.bank->mode = MODE_IDLE;
        ShowMainPage(app);
    }
    InvalidateMainWindow(app);
}

// Shows the list's question at the current position, or ends the run.
void ShowListQuestion(AppCore& app) {
    ListRun& run = Run();
    while (run.done < run.entries.size()) {
        app.currentQuestion = PrepareEntry(*app.bank, run.entries[run.done]);
        if (app.currentQuestion != nullptr) break;
        ++run.done;  // a place the bank no longer fills
    }
    if (run.done >= run.entries.size()) {
        EndListRun(app);
        return;
    }
    ShowQuestion(app, app.currentQuestion);
    InvalidateMainWindow(app);
}

// Starts the run in the mode just switched to, on entries from done on.
void BeginListRun(AppCore& app, std::vector<int> entries, std::size_t done) {
    ListRun& run = Run();
    run.entries = std::move(entries);
    run.done = done;
    SetRunStartTime(GetNowFileTime());
    ShowListQuestion(app);
    clockRunning = app.currentQuestion != nullptr;
}

void StartReview(AppCore& app) { BeginListRun(app, ReviewEntries(app), 0); }

void StartMarathon(AppCore& app) {
    MarathonProgress progress;
    if (LoadMarathon(*app.bank, &progress) && progress.done > 0) {
        const std::u16string question =
            u"Продолжить марафон с того места, где Вы остановились? Пройдено " +
            DecimalText(progress.done) + u" из " + DecimalText(progress.order.size()) + u".";
        if (ShowModalBox(MainWindowOf(app), question.c_str(), u"Вирескален", kQuestionFlags) !=
            hh::IDYES)
            progress = NewMarathon(*app.bank);
    } else {
        progress = NewMarathon(*app.bank);
    }
    SaveMarathon(progress);
    ShowSettingsNotice(app);
    BeginListRun(app, std::move(progress.order), progress.done);
}

// Starts the statistics afresh once the learner says yes; a statistics page
// on screen shows the cleared counters.
void AskAndResetStatistics(AppCore& app) {
    if (ShowModalBox(MainWindowOf(app),
                     u"Сбросить статистику? Ответы на все вопросы будут забыты.",
                     u"Вирескален", kQuestionFlags) != hh::IDYES)
        return;
    ResetStatistics(app);
    ShowSettingsNotice(app);
    if (app.bank->mode == MODE_STATISTICS) ShowStatisticsPage(app);
    InvalidateMainWindow(app);
}

void OpenTopics(AppCore& app) {
    ShowTopicsPage(app);
    InvalidateMainWindow(app);
}

}  // namespace

bool HandlePracticeCommand(AppCore& app, hh::UINT id) {
    Mode mode = 0;
    switch (id) {
        case IDM_OFFICIAL_EXAM:
            mode = MODE_OFFICIAL_EXAM;
            break;
        case IDM_REVIEW:
            mode = MODE_REVIEW;
            break;
        case IDM_MARATHON:
            mode = MODE_MARATHON;
            break;
        case IDM_TOPICS:
            mode = MODE_TOPICS;
            break;
        case IDM_RESET_STATISTICS:
            AskAndResetStatistics(app);
            return true;
        default:
            return false;
    }
    SwitchMode(app, mode);
    if (app.bank->mode != mode) return true;
    if (mode == MODE_REVIEW) StartReview(app);
    else if (mode == MODE_MARATHON) StartMarathon(app);
    else if (mode == MODE_TOPICS) OpenTopics(app);
    return true;  // the official exam's ticket chooser is up already
}

const hh::WCHAR* PracticeQuitQuestion(Mode mode) {
    switch (mode) {
        case MODE_OFFICIAL_EXAM:
            return u"Завершить экзамен?";
        case MODE_REVIEW:
            return u"Завершить работу над ошибками?";
        case MODE_MARATHON:
            return u"Завершить марафон?";
        case MODE_TOPIC_RUN:
            return u"Завершить тему?";
        default:
            return nullptr;
    }
}

void StartTopicRun(AppCore& app, int topic) {
    const std::vector<Topic>& topics = BankTopics(*app.bank);
    if (topic < 1 || static_cast<std::size_t>(topic) > topics.size()) return;
    app.bank->mode = MODE_TOPIC_RUN;
    app.bank->mistakeCount = 0;
    BeginListRun(app, topics[static_cast<std::size_t>(topic) - 1].entries, 0);
}

void OnPracticeAnswer(AppCore& app, Question& q, int k, bool right) {
    if (app.bank->mode == MODE_OFFICIAL_EXAM) {
        OnOfficialAnswer(app, q, k, right);
        return;
    }
    if (!right) {
        app.bank->mistakeCount += 1;
        ShowHint(app);
        if (app.currentQuestion != &q) return;  // the run ended behind the box
        ShowQuestion(app, &q);
        InvalidateMainWindow(app);
        return;
    }
    ListRun& run = Run();
    ++run.done;
    if (app.bank->mode == MODE_MARATHON) {
        if (run.done >= run.entries.size()) DeleteMarathon();
        else SaveMarathon({run.entries, run.done});
        ShowSettingsNotice(app);
    }
    ShowListQuestion(app);
}

std::u16string PracticeHeaderLine(const AppCore& app) {
    const Mode mode = app.bank ? app.bank->mode : MODE_IDLE;
    if (IsListRunMode(mode)) {
        const ListRun& run = Run();
        return u"Пройдено " + DecimalText(run.done) + u", осталось " +
               DecimalText(run.entries.size() - run.done);
    }
    if (mode == MODE_OFFICIAL_EXAM) {
        return OfficialHeaderLine();
    }
    return u"";
}

std::u16string DecimalText(std::size_t n) {
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return out;
}

std::vector<int> FilledEntries(const QuestionBank& bank) {
    std::vector<int> out;
    for (int t = 0; t < TICKET_COUNT; ++t)
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q)
            if (bank.tickets[t].questions[q].ticket != 0)
                out.push_back(t * QUESTIONS_PER_TICKET + q);
    return out;
}

Question* PrepareEntry(QuestionBank& bank, int entry) {
    if (entry < 0 || entry >= TICKET_COUNT * QUESTIONS_PER_TICKET) return nullptr;
    Question& q =
        bank.tickets[entry / QUESTIONS_PER_TICKET].questions[entry % QUESTIONS_PER_TICKET];
    if (q.ticket == 0) return nullptr;
    PrepareQuestionPicture(bank, q);
    return &q;
}

std::vector<int> ReviewEntries(const AppCore& app) {
    std::vector<int> out;
    for (int entry : FilledEntries(*app.bank)) {
        const QuestionStat& stat = app.settings.questionStats[entry];
        if (stat.askedCount != 0 && !QuestionLearned(stat)) out.push_back(entry);
    }
    return out;
}
