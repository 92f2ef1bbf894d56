// The practice modes beside training, learning and exam: the examination
// under today's rule (blocks of five, additional questions), working on the
// questions not learned yet, the marathon through every question, and runs
// by topic. The engine hands them their commands, answers and clock ticks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exercise/modes.h"
#include "exercise/settings.h"
#include "platform/types.h"

struct AppCore;
struct Question;
struct QuestionBank;

// Sent by a button of the topics page; wParam: topic number (1-based).
constexpr hh::UINT MSG_TOPIC_CHOSEN = 3030;

// Today's examination rule.
constexpr int OFFICIAL_BLOCK_SIZE = 5;  // questions 1-5, 6-10, 11-15, 16-20
constexpr int OFFICIAL_BLOCK_COUNT = 4;
constexpr std::int64_t OFFICIAL_TIME_LIMIT = 1200;  // seconds for the 20 questions
constexpr std::int64_t OFFICIAL_EXTRA_TIME = 300;   // seconds more per additional block

// Whether the answers of this mode are handled here.
constexpr bool IsPracticeRunMode(Mode mode) {
    return mode == MODE_OFFICIAL_EXAM || IsListRunMode(mode);
}

// Learned as the statistics page counts it: answered, and right more than
// 80 per cent of the time.
inline bool QuestionLearned(const QuestionStat& stat) {
    const std::int32_t asked = stat.askedCount;
    const std::int32_t correct = stat.correctCount;
    return asked != 0 && correct * 100 / asked > LEARNED_PERCENT;
}

// The commands of the practice modes (switching first, asking when a run is
// in progress); false when id is not one of them.
bool HandlePracticeCommand(AppCore& app, hh::UINT id);
// The question the learner is asked before leaving a practice run, or null.
const hh::WCHAR* PracticeQuitQuestion(Mode mode);
// What follows an answer in a practice run, once it has been counted and
// saved: the next question, the hint and the same question, or the end.
void OnPracticeAnswer(AppCore& app, Question& q, int k, bool right);

// The examination under today's rule on ticket (1..40); nothing when the
// ticket has no question.
void StartOfficialExam(AppCore& app, int ticket);
// An answer in that exam, counted and saved already.
void OnOfficialAnswer(AppCore& app, Question& q, int k, bool right);
// "Дополнительный вопрос N из M" on an additional question, else "".
std::u16string OfficialHeaderLine();
// The clock's tick in that mode: ends the exam when its time is up.
void OnOfficialExamTick(AppCore& app);
// The time the exam has now: 1200 s, plus 300 s per additional block once
// the additional questions have begun.
std::int64_t OfficialExamTimeLimit();
// Whole seconds left, never below 0 nor above the limit.
std::int64_t OfficialExamSecondsLeft();
// The second header line of the question on screen ("" when none): the
// number of an additional question, or a list run's count done and left.
std::u16string PracticeHeaderLine(const AppCore& app);

// How the last official exam ended, for its result page.
struct OfficialMistake {
    const Question* question = nullptr;
    const hh::WCHAR* chosen = nullptr;   // the learner's answer (owned by the question)
    const hh::WCHAR* correct = nullptr;  // the correct answer
};
struct OfficialOutcome {
    bool passed = false;
    const hh::WCHAR* reason = u"";  // the rule that decided, in plain words
    int answered = 0;
    int right = 0;
    std::vector<OfficialMistake> mistakes;
};
const OfficialOutcome& LastOfficialOutcome();

// The question set's topics, read once from the container's topics entry.
struct Topic {
    std::u16string name;
    std::vector<int> entries;  // (ticket - 1) * 20 + (question - 1), ticket order
};
const std::vector<Topic>& BankTopics(QuestionBank& bank);
// Parses the topics entry's text (UTF-8, one "ticket|question|topic" line
// per question and topic); places the bank does not fill and malformed
// lines are left out. Topics in alphabetical order.
std::vector<Topic> ParseTopics(const QuestionBank& bank, const std::string& text);
// The topic run of topic number (1-based) from the topics page.
void StartTopicRun(AppCore& app, int topic);

// The not-learned questions the mistakes review asks, in ticket order.
std::vector<int> ReviewEntries(const AppCore& app);

// The marathon's file beside the statistics file: its order and how far
// the learner got. A missing, damaged or foreign file reads as none.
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
bool MarathonFlushDue(hh::DWORD period);
std::u16string TakeMarathonNotice();
// A new order of all filled places, drawn with rand.
MarathonProgress NewMarathon(const QuestionBank& bank);
// For tests: the marathon file's path (null: back to the default).
void SetMarathonPathForTesting(const char16_t* path);

// n in decimal digits.
std::u16string DecimalText(std::size_t n);
// Entries of the bank's filled places, in ticket and question order.
std::vector<int> FilledEntries(const QuestionBank& bank);
// The question of an entry, its picture prepared; null for an empty place.
Question* PrepareEntry(QuestionBank& bank, int entry);
