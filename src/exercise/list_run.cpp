// What the runs over a fixed list of questions share (the mistakes review,
// the marathon, a topic's run): training rules over the run object's list.
// A wrong answer shows the right answer and the hint and asks the same
// question again; a right one moves on; the run ends when the list is
// through.
#include "exercise/list_run.h"

#include <string>
#include <vector>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/history.h"
#include "exercise/progress.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "ui/full_screen.h"

namespace {

// Ends the list run (or a run that has nothing to ask): the row's box, then
// the row's end page (the main page, or the topics page after a topic's run).
void EndListRun(AppCore& app) {
    const unsigned serial = app.run.serial;
    StopRunClock(app);
    const int questions = static_cast<int>(app.run.list.entries.size());
    RecordRunEnd(app, true, RULE_LIST_DONE, questions, 0);
    if (app.run.serial != serial) return;  // a command behind a box left the run
    if (app.run.list.endText != nullptr) {
        const std::u16string text = app.run.list.endText(app);
        ShowModalBox(MainWindowOf(app), text.c_str(), u"Вирескален", hh::MB_OK);
    } else if (const hh::WCHAR* text = RowOf(app.run.mode).endText) {
        ShowModalBox(MainWindowOf(app), text, u"Вирескален", hh::MB_OK);
    }
    if (app.run.serial != serial) return;
    LeaveRun(app);
}

// The box after a wrong answer: the right answer's text, then the hint.
void ShowRightAnswer(AppCore& app, const Question& q) {
    std::u16string text = u"Правильный ответ: ";
    const int correct = q.correctAnswer;
    if (correct >= 1 && correct <= MAX_ANSWERS && q.answers[static_cast<std::size_t>(correct - 1)])
        text += q.answers[static_cast<std::size_t>(correct - 1)].get();
    if (q.hint && q.hint[0] != 0) text += u"\n" + std::u16string(q.hint.get());
    ShowModalBox(MainWindowOf(app), text.c_str(), u"Неверно", hh::MB_OK);
}

// Shows the list's question at the current position, or ends the run.
void ShowListQuestion(AppCore& app) {
    ListRun& run = app.run.list;
    while (run.done < run.entries.size()) {
        app.currentQuestion = PrepareEntry(*app.bank, run.entries[run.done]);
        if (app.currentQuestion != nullptr) break;
        ++run.done;  // a place the bank no longer fills
    }
    if (run.done >= run.entries.size()) {
        EndListRun(app);
        return;
    }
    ShowRunQuestion(app, *app.currentQuestion);
    InvalidateMainWindow(app);
}

}  // namespace

void BeginListRun(AppCore& app, std::vector<int> entries, std::size_t done, std::u16string title,
                  ListRunEndText endText) {
    ListRun& run = app.run.list;
    run.entries = std::move(entries);
    run.done = done;
    run.title = std::move(title);
    run.endText = endText;
    ResetRunTally(app);
    app.run.clock.Restart();
    ShowListQuestion(app);
    app.run.clock.running = app.currentQuestion != nullptr;
}

void OnListRunAnswer(AppCore& app, Question& q, int, bool right) {
    ListRunAnswer(app, q, right, nullptr);
}

void ListRunAnswer(AppCore& app, Question& q, bool right, void (*afterRight)(const ListRun& run)) {
    if (!right) {
        app.bank->mistakeCount += 1;
        ShowRightAnswer(app, q);
        if (app.currentQuestion != &q) return;  // the run ended behind the box
        ShowRunQuestion(app, q);
        InvalidateMainWindow(app);
        return;
    }
    ListRun& run = app.run.list;
    ++run.done;
    if (afterRight != nullptr) afterRight(run);
    ShowListQuestion(app);
}

std::u16string ListRunHeaderLine(const AppCore& app) {
    const ListRun& run = app.run.list;
    const std::u16string count = u"Пройдено " + DecimalText(run.done) + u", осталось " +
                                 DecimalText(run.entries.size() - run.done);
    return run.title.empty() ? count : run.title + u"\n" + count;
}
