// The mistakes review: a list run over the questions answered but not
// learned yet, in ticket order. It ends saying how many of the answered
// questions are still not learned (a right answer after wrong ones may
// leave a question below the rule), and congratulates only when none is.
#include <string>
#include <vector>

#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "ui/full_screen.h"

namespace {

std::u16string ReviewEndText(const AppCore& app) {
    const std::size_t left = ReviewEntries(app).size();
    if (left == 0) return u"Поздравляем! Ошибок больше нет.";
    return u"Все вопросы списка решены верно. Ещё не выучено: " + DecimalText(left) + u".";
}

bool AnythingAnswered(const AppCore& app) {
    for (int entry : FilledEntries(*app.bank))
        if (app.settings.questionStats[entry].askedCount != 0) return true;
    return false;
}

}  // namespace

std::vector<int> ReviewEntries(const AppCore& app) {
    std::vector<int> out;
    for (int entry : FilledEntries(*app.bank)) {
        const QuestionStat& stat = app.settings.questionStats[entry];
        if (stat.askedCount != 0 && !QuestionLearned(stat)) out.push_back(entry);
    }
    return out;
}

void StartReview(AppCore& app) {
    if (!AnythingAnswered(app)) {
        ShowModalBox(MainWindowOf(app), u"Вы ещё не ответили ни на один вопрос.", u"Вирескален",
                     hh::MB_OK);
        app.run.mode = MODE_IDLE;
        ShowMainPage(app.page);
        InvalidateMainWindow(app);
        return;
    }
    BeginListRun(app, ReviewEntries(app), 0, {}, &ReviewEndText);
}
