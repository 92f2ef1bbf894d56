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
// The answer hook of a list run: the hint and the same question again, or
// the next question. ListRunAnswer is the same with afterRight called on
// each right answer, the list's count done already grown.
void OnListRunAnswer(AppCore& app, Question& q, int k, bool right);
void ListRunAnswer(AppCore& app, Question& q, bool right, void (*afterRight)(const ListRun& run));
// The header line of every list run: "Пройдено N, осталось M".
std::u16string ListRunHeaderLine(const AppCore& app);

// The mistakes review (exercise/review.cpp): the not-learned questions, in
// ticket order, and its start hook.
std::vector<int> ReviewEntries(const AppCore& app);
void StartReview(AppCore& app);
