// Runs over a fixed list of questions under training rules (the mistakes
// review, the marathon, a topic's run): a wrong answer shows the hint and
// asks the same question again, a right one moves on, the run ends when the
// list is through.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AppCore;
struct Question;

struct ListRun {
    std::vector<int> entries;
    std::size_t done = 0;  // questions answered right so far
};

// Starts the list run of the mode just switched to, on entries from done
// on: the first question, or the row's end box at once when there is none.
void BeginListRun(AppCore& app, std::vector<int> entries, std::size_t done);
// The answer hook of every list run.
void OnListRunAnswer(AppCore& app, Question& q, int k, bool right);
// The header line of every list run: "Пройдено N, осталось M".
std::u16string ListRunHeaderLine(const AppCore& app);

// The not-learned questions the mistakes review asks, in ticket order.
std::vector<int> ReviewEntries(const AppCore& app);
// The start hooks of the review and the marathon.
void StartReview(AppCore& app);
void StartMarathon(AppCore& app);
