#include "exercise/progress.h"

#include <algorithm>
#include <array>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/history.h"
#include "exercise/readiness.h"
#include "ui/run_clock.h"

namespace {

// Kept in this file so that the count after every answer has it inline.
inline bool LearnedByCounters(const QuestionStat& stat) {
    // For a positive count asked, correct * 100 / asked > LEARNED_PERCENT
    // is correct * 100 >= (LEARNED_PERCENT + 1) * asked; the rare others
    // (files written by hand) take the rule itself.
    const std::int32_t asked = stat.askedCount;
    if (asked <= 0) [[unlikely]]
        return QuestionLearned(stat);
    return std::int32_t{stat.correctCount} * 100 >= (LEARNED_PERCENT + 1) * asked;
}

}  // namespace

bool LearnedWithoutDivision(const QuestionStat& stat) { return LearnedByCounters(stat); }

namespace {

// The last runs the page lists.
constexpr std::size_t kRecentRuns = 10;
// File time day 0 (1 January 1601) counted from 1 January 1970.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

const hh::WCHAR* ModeName(int mode) {
    const hh::WCHAR* name = RowOf(static_cast<Mode>(mode)).name;
    return name != nullptr ? name : u"Занятие";
}

bool IsExam(int mode) {
    const Mode m = static_cast<Mode>(mode);
    return HasFlag(m, MODE_IN_HISTORY) && !IsListRunMode(m);
}

// The calendar date of a file time day.
void CivilDate(std::int64_t day, int* year, int* month, int* dayOfMonth) {
    // Days since 1 March of the year 0, in eras of 400 years from there.
    const std::int64_t z = day - kDaysFrom1601To1970 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

std::array<bool, QUESTION_STAT_COUNT> FilledPlaces(const QuestionBank& bank) {
    std::array<bool, QUESTION_STAT_COUNT> filled{};
    for (int entry : FilledEntries(bank)) filled[static_cast<std::size_t>(entry)] = true;
    return filled;
}

// The learned questions among the filled places, and the filled places.
void CountLearnedNow(const AppCore& app, int* learned, int* total) {
    *learned = 0;
    *total = 0;
    // Place by place, without gathering the filled entries first: this runs
    // after every answer.
    for (int t = 0; t < TICKET_COUNT; ++t) {
        const Ticket& ticket = app.bank->tickets[t];
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            if (ticket.questions[q].ticket == 0) continue;  // not filled
            ++*total;
            *learned += LearnedByCounters(app.settings.questionStats[EntryIndex(t + 1, q + 1)]);
        }
    }
}

}  // namespace

ProgressView GatherProgress(const AppCore& app, const History& history, std::uint64_t now) {
    ProgressView view;
    std::vector<ProgressExam> exams;
    for (const HistoryRun& run : history.runs) {
        if (!IsExam(run.mode)) continue;
        ++view.examsTotal;
        view.examsPassed += run.passed;
        exams.push_back({run.right, run.asked, run.passMark, run.passed});
    }
    const std::size_t from =
        exams.size() > PROGRESS_CHART_EXAMS ? exams.size() - PROGRESS_CHART_EXAMS : 0;
    view.exams.assign(exams.begin() + static_cast<std::ptrdiff_t>(from), exams.end());

    CountLearnedNow(app, &view.learned, &view.questions);
    const std::int64_t today = DayOfFileTime(now);
    std::size_t next = 0;  // the first day record after the day in hand
    int count = -1;
    for (std::int64_t d = today - (PROGRESS_CHART_DAYS - 1); d <= today; ++d) {
        while (next < history.days.size() && history.days[next].day <= d)
            count = history.days[next++].learned;
        view.learnedByDay.push_back(d == today ? view.learned : count);
    }

    const Readiness readiness =
        ForecastReadiness(app.settings.questionStats, FilledPlaces(*app.bank));
    view.forecastReady = readiness.enough;
    view.forecastPercent = readiness.Percent();
    view.forecastExams = readiness.exams;
    view.answered = readiness.answered;
    view.needed = readiness.needed;

    for (std::size_t i = history.runs.size(); i > 0 && view.recent.size() < kRecentRuns; --i) {
        const HistoryRun& run = history.runs[i - 1];
        ProgressRun line;
        CivilDate(DayOfFileTime(run.time), &line.year, &line.month, &line.day);
        line.mode = ModeName(run.mode);
        line.asked = run.asked;
        line.right = run.right;
        line.passed = run.passed;
        line.exam = IsExam(run.mode);
        line.rule = HistoryRuleText(run.rule);
        view.recent.push_back(line);
    }
    return view;
}

void ShowProgress(AppCore& app) {
    ShowProgressPage(app.page, GatherProgress(app, LoadHistory(), GetNowFileTime()));
}

void ResetRunTally(AppCore& app) {
    app.run.answered = 0;
    app.run.answeredRight = 0;
}

void CountRunAnswer(AppCore& app, bool right) {
    ++app.run.answered;
    app.run.answeredRight += right;
    int learned = 0;
    int total = 0;
    CountLearnedNow(app, &learned, &total);
    NoteLearnedCount(GetNowFileTime(), learned, total);
}

void RecordRunEnd(AppCore& app, bool passed, int rule, int questions, int passMark) {
    if (!HasFlag(app.run.mode, MODE_IN_HISTORY) || app.run.answered <= 0) return;
    HistoryRun run;
    run.time = GetNowFileTime();
    run.mode = app.run.mode;
    run.asked = app.run.answered;
    run.right = app.run.answeredRight;
    run.passed = passed;
    run.rule = rule;
    run.questions = questions;
    run.passMark = std::max(passMark, 0);
    AppendHistoryRun(run);
    ResetRunTally(app);
    ShowSettingsNotice(app);  // the history's, when it could not be written
}
