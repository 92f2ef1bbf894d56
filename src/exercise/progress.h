// The learner's progress: finished runs into the history file, the learned
// count of each day, and the progress page built from them with the
// readiness forecast.
#pragma once

#include <cstdint>

#include "data/settings_record.h"
#include "pages/pages.h"

struct AppCore;
struct History;

// The progress row's start hook: gathers the view and builds the page.
void ShowProgress(AppCore& app);
// What the page shows from the history, the statistics and the bank at the
// file time now.
ProgressView GatherProgress(const AppCore& app, const History& history, std::uint64_t now);

// QuestionLearned without its division, for every pair of counters: the
// count of learned questions is taken after every answer.
bool LearnedWithoutDivision(const QuestionStat& stat);

// The run in progress starts its count of answers afresh.
void ResetRunTally(AppCore& app);
// Counts one answer of the run in progress, then notes the learned count of
// the day in the history when it changed.
void CountRunAnswer(AppCore& app, bool right);
// The run on screen finished: into the history when its row says so and it
// had answers. rule: a HistoryRule; questions: the ticket's or the list's
// questions; passMark: the right answers needed of them (0 for a list run).
void RecordRunEnd(AppCore& app, bool passed, int rule, int questions, int passMark);
