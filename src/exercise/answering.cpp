// Judging an answer, counting it, hints and the result of a run.
#include <string>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/history.h"
#include "exercise/progress.h"
#include "exercise/selection.h"
#include "exercise/settings.h"
#include "exercise/study_modes.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "ui/full_screen.h"

namespace {

// A classic exam into the history: its ticket's questions, the third
// mistake or the time failing it.
void RecordExamEnd(AppCore& app, bool timeUp) {
    const int mistakes = app.bank->mistakeCount;
    const int rule = timeUp                         ? RULE_TIME_UP
                     : mistakes > EXAM_MAX_MISTAKES ? RULE_THIRD_MISTAKE
                     : mistakes == 0                ? RULE_NO_MISTAKES
                                                    : RULE_AT_MOST_TWO;
    int questions = 0;
    const int t = app.bank->chosenTicket - 1;
    for (int q = 0; t >= 0 && t < TICKET_COUNT && q < QUESTIONS_PER_TICKET; ++q)
        questions += Filled(*app.bank, t, q);
    RecordRunEnd(app, !timeUp && mistakes <= EXAM_MAX_MISTAKES, rule, questions,
                 questions - EXAM_MAX_MISTAKES);
}

}  // namespace

void EndRun(AppCore& app, bool timeUp) {
    // A command confirmed behind a box here (the history's notice, the
    // result) has left the run already: no result of its counters then, and
    // the page of the mode it chose stays.
    const unsigned serial = app.run.serial;
    StopRunClock(app);
    FlushSettings();
    RecordExamEnd(app, timeUp);
    if (app.run.serial != serial) return;
    ShowExamResult(app, timeUp);
    if (app.run.serial != serial) return;
    LeaveRun(app);
}

void OnAnswer(AppCore& app, int k) {
    Question* q = app.currentQuestion;
    if (q == nullptr) return;
    QuestionBank& bank = *app.bank;
    const bool right = k == q->correctAnswer;

    if (q->ticket >= 1 && q->ticket <= TICKET_COUNT && q->number >= 1 &&
        q->number <= QUESTIONS_PER_TICKET) {
        const int entry = EntryIndex(q->ticket, q->number);
        CountAnswer(app.settings.questionStats[entry], right);
        NoteScheduledAnswer(entry, right);
    }
    SaveSettings(app);
    CountRunAnswer(app, right);
    // The boxes below run nested message loops: a command may switch modes
    // or the clock may end the run behind them. Then the run this answer
    // was given in is over and the rest of the answer's step is dropped.
    const unsigned serial = app.run.serial;
    ShowSettingsNotice(app);
    if (app.run.serial != serial) return;
    if (const auto answer = RowOf(app.run.mode).answer) {
        answer(app, *q, k, right);
        return;
    }

    // The classic rules of training, learning and exam.
    if (right) {
        app.currentQuestion = NextQuestion(bank, app.run.mode, q);
    } else {
        bank.mistakeCount += 1;
        if (HasFlag(app.run.mode, MODE_NO_HINTS)) {
            app.currentQuestion = bank.mistakeCount > EXAM_MAX_MISTAKES
                                      ? nullptr
                                      : NextQuestion(bank, app.run.mode, q);
        } else {
            ShowHint(app);
            if (app.run.serial != serial) return;
        }
    }

    if (app.currentQuestion == nullptr) {
        EndRun(app, false);
        return;
    }
    ShowRunQuestion(app, *app.currentQuestion);
    InvalidateMainWindow(app);
}

void ShowSettingsNotice(AppCore& app) {
    const std::u16string notice = TakeSettingsNotice();
    if (!notice.empty()) {
        ShowModalBox(MainWindowOf(app), notice.c_str(), u"Вирескален",
                     hh::MB_OK | hh::MB_ICONEXCLAMATION);
    }
}

void ShowHint(AppCore& app) {
    const Question* q = app.currentQuestion;
    const hh::WCHAR* hint = q != nullptr && q->hint ? q->hint.get() : u"";
    ShowModalBox(MainWindowOf(app), hint, u"Неверно", hh::MB_OK);
}

void ShowExamResult(AppCore& app, bool timeUp) {
    if (!HasFlag(app.run.mode, MODE_PASS_BOX)) return;
    const bool failed = app.bank->mistakeCount > EXAM_MAX_MISTAKES || timeUp;
    ShowModalBox(
        MainWindowOf(app),
        failed ? u"Экзамен не сдан! Попробуйте еще раз!" : u"Поздравляем! Экзамен успешно сдан!",
        u"Вирескален", hh::MB_OK);
}
