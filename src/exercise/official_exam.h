// The examination under today's rule: blocks of five, additional questions
// and their time, the result page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/pages.h"

struct AppCore;
struct Question;

constexpr int OFFICIAL_BLOCK_SIZE = 5;  // questions 1-5, 6-10, 11-15, 16-20
constexpr int OFFICIAL_BLOCK_COUNT = 4;
constexpr std::int64_t OFFICIAL_TIME_LIMIT = 1200;  // seconds for the 20 questions
constexpr std::int64_t OFFICIAL_EXTRA_TIME = 300;   // seconds more per additional block

// The exam in progress, kept in the run object.
struct OfficialExam {
    std::vector<int> entries;  // the ticket's questions, then the additional ones
    std::size_t position = 0;
    std::size_t mainCount = 0;
    int blockMistakes[OFFICIAL_BLOCK_COUNT] = {};
    int mainMistakes = 0;
    bool additional = false;
    std::int64_t limit = OFFICIAL_TIME_LIMIT;
    OfficialOutcome outcome;
    // The root panel's generation of the result page built last (0: none).
    std::uint64_t resultGeneration = 0;
};

// The row's hooks: the exam on ticket (1..40), nothing when the ticket has
// no question; an answer, counted and saved already; the clock's tick,
// which ends the exam when its time is up; "Дополнительный вопрос N из M"
// on an additional question, else ""; whole seconds left, never below 0
// nor above the limit.
void StartOfficialExam(AppCore& app, int ticket);
void OnOfficialAnswer(AppCore& app, Question& q, int k, bool right);
void OnOfficialExamTick(AppCore& app);
std::u16string OfficialHeaderLine(const AppCore& app);
std::int64_t OfficialExamSecondsLeft(const AppCore& app);
// The end page: the result of the exam, back in MODE_IDLE.
void ShowOfficialResult(AppCore& app);
