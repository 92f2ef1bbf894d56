// The marathon's file beside the statistics file: its order and how far the
// learner got. A missing, damaged or foreign file reads as none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AppCore;
struct Question;
struct QuestionBank;

struct MarathonProgress {
    std::vector<int> order;  // entries, each filled place exactly once
    std::size_t done = 0;    // questions answered right so far
};
bool LoadMarathon(const QuestionBank& bank, MarathonProgress* progress);
// The same on the file's bytes.
bool ParseMarathon(const QuestionBank& bank, const std::string& bytes, MarathonProgress* progress);
// Writes the progress: a new order as a new file, the position of the order
// the file holds in place. False on failure, with a notice for the learner
// (once a run, taken with the statistics' notice).
bool SaveMarathon(const MarathonProgress& progress);
void DeleteMarathon();
// Puts what the saves wrote on the disk; with the statistics' flushes.
void FlushMarathon();
// Whether the file was written and not flushed for period milliseconds.
bool MarathonFlushDue(std::uint32_t period);
std::u16string TakeMarathonNotice();
// A new order of all filled places, drawn with rand.
MarathonProgress NewMarathon(const QuestionBank& bank);
// For tests: the marathon file's path (null: back to the default).
void SetMarathonPathForTesting(const char16_t* path);

// The marathon's run (exercise/marathon_run.cpp): its start hook, which
// offers to go on where the learner stopped, and its answer hook, which
// keeps the file up to date.
void StartMarathon(AppCore& app);
void OnMarathonAnswer(AppCore& app, Question& q, int k, bool right);
