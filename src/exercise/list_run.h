// Runs over a fixed list of questions under training rules (the mistakes
// review, the marathon, a topic's run): a wrong answer shows the right
// answer and the hint and asks the same question again, a right one moves
// on, the run ends when the list is through.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct AppCore;
struct Question;

// The text of the box at a run's end, made when it ends.
using ListRunEndText = std::u16string (*)(const AppCore& app);

struct ListRun {
    std::vector<int> entries;
    std::size_t done = 0;              // questions answered right so far
    std::u16string title;              // a line of its own above the count ("" for none)
    ListRunEndText endText = nullptr;  // null: the row's end text
};

// Starts the list run of the mode just switched to, on entries from done
// on: the first question, or the end box at once when there is none. title:
// the header's line above the count; endText: the end box's text (null: the
// row's).
void BeginListRun(AppCore& app, std::vector<int> entries, std::size_t done,
                  std::u16string title = {}, ListRunEndText endText = nullptr);
// The answer hook of a list run: "Правильный ответ: " with the right answer
// and the hint, and the same question again; or the next question.
// ListRunAnswer is the same with afterRight called on each right answer,
// the list's count done already grown.
void OnListRunAnswer(AppCore& app, Question& q, int k, bool right);
void ListRunAnswer(AppCore& app, Question& q, bool right, void (*afterRight)(const ListRun& run));
// The header line of every list run: its title, if any, on a line of its
// own, then "Пройдено N, осталось M".
std::u16string ListRunHeaderLine(const AppCore& app);

// The mistakes review (exercise/review.cpp): the not-learned questions, in
// ticket order, and its start hook.
std::vector<int> ReviewEntries(const AppCore& app);
void StartReview(AppCore& app);
