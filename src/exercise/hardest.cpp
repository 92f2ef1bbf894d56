// The hardest questions: a list run over the twenty questions answered
// right least often, of those asked at least twice.
#include <algorithm>

#include "data/question_bank.h"
#include "data/settings_record.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/list_run.h"
#include "exercise/study_modes.h"
#include "ui/full_screen.h"

namespace {
constexpr std::size_t kHardestCount = 20;
}  // namespace

std::vector<int> HardestEntries(const QuestionBank& bank, const SettingsRecord& settings) {
    std::vector<int> asked;
    for (int entry : FilledEntries(bank)) {
        const QuestionStat& stat = settings.questionStats[entry];
        // A damaged record may hold more right answers than answers: it counts as asked
        // that often, all right.
        if (stat.askedCount >= 2) asked.push_back(entry);
    }
    const auto share = [&settings](int entry) {
        const QuestionStat& s = settings.questionStats[entry];
        const std::int64_t right = std::clamp<std::int64_t>(s.correctCount, 0, s.askedCount);
        return std::pair<std::int64_t, std::int64_t>{right, s.askedCount};
    };
    // a before b: right_a / asked_a < right_b / asked_b, compared without division;
    // equal shares: more often asked first; the stable sort keeps ticket order.
    std::stable_sort(asked.begin(), asked.end(), [&share](int a, int b) {
        const auto [ra, na] = share(a);
        const auto [rb, nb] = share(b);
        if (ra * nb != rb * na) return ra * nb < rb * na;
        return na > nb;
    });
    if (asked.size() > kHardestCount) asked.resize(kHardestCount);
    return asked;
}

void StartHardest(AppCore& app) {
    std::vector<int> entries = HardestEntries(*app.bank, app.settings);
    if (entries.empty()) {
        ShowModalBox(MainWindowOf(app),
                     u"Сложных вопросов пока нет: сюда попадают вопросы, на которые Вы "
                     u"ответили хотя бы два раза.",
                     u"Вирескален", hh::MB_OK);
        LeaveRun(app);
        return;
    }
    BeginListRun(app, std::move(entries), 0);
}
