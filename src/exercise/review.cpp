// The mistakes review: a list run over the questions answered but not
// learned yet, in ticket order.
#include <vector>

#include "exercise/app_core.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"

std::vector<int> ReviewEntries(const AppCore& app) {
    std::vector<int> out;
    for (int entry : FilledEntries(*app.bank)) {
        const QuestionStat& stat = app.settings.questionStats[entry];
        if (stat.askedCount != 0 && !QuestionLearned(stat)) out.push_back(entry);
    }
    return out;
}

void StartReview(AppCore& app) { BeginListRun(app, ReviewEntries(app), 0); }
