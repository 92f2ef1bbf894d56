// The examination under today's rule: four blocks of five drawn from
// tickets at random, skipping, the main part's time and the additional
// blocks with their own, the result page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "platform/types.h"

struct AppCore;
struct Question;
struct QuestionLook;

constexpr int OFFICIAL_BLOCK_SIZE = 5;  // questions 1-5, 6-10, 11-15, 16-20
constexpr int OFFICIAL_BLOCK_COUNT = 4;
constexpr std::int64_t OFFICIAL_TIME_LIMIT = 1200;  // seconds for the main part
constexpr std::int64_t OFFICIAL_BLOCK_TIME = 300;   // seconds per additional block of five
constexpr std::int64_t OFFICIAL_TIME_SHORT = 60;    // the countdown's last minute

// One question of the exam and what became of it.
struct OfficialQuestion {
    enum State : char { NOT_YET, RIGHT, WRONG, NO_ANSWER };
    int entry = 0;
    int block = 0;                      // 0..3: the block of its position
    State state = NOT_YET;              // NO_ANSWER: its part's time ran out first
    const hh::WCHAR* chosen = nullptr;  // the wrong answer picked (owned by the question)
};

// The exam in progress, kept in the run object. The questions of the part
// on screen are [partBegin, questions.size()): the main part is the first
// mainCount, the additional part all that follow.
struct OfficialExam {
    std::vector<OfficialQuestion> questions;
    std::size_t mainCount = 0;
    std::size_t partBegin = 0;
    std::size_t position = 0;                                  // the question on screen
    int blockSource[OFFICIAL_BLOCK_COUNT] = {-1, -1, -1, -1};  // ticket index of each main block
    std::vector<int> usedTickets;                              // ticket indices used so far
    int blockMistakes[OFFICIAL_BLOCK_COUNT] = {};
    int mainMistakes = 0;
    bool additional = false;
    std::int64_t partStart = 0;                    // run seconds when the part began
    std::int64_t partLimit = OFFICIAL_TIME_LIMIT;  // the part's seconds
    OfficialOutcome outcome;
    // The root panel's generation of the result page built last (0: none).
    std::uint64_t resultGeneration = 0;
};

// The row's hooks. start: the exam at once, its blocks drawn; a box and the
// main page when the bank has no question. answer: counted and saved
// already. tick: ends the part whose time is up. headerLine: "Дополнительный
// вопрос N из M" in the additional part, else "". secondsLeft: of the part
// on screen, never below 0 nor above its limit. pageMessage: a number of
// the strip tapped. key: Right and Left to the next and the previous
// question not answered yet. look: the strip and the last minute's colour.
void StartOfficialExam(AppCore& app);
void OnOfficialAnswer(AppCore& app, Question& q, int k, bool right);
void OnOfficialExamTick(AppCore& app);
std::u16string OfficialHeaderLine(const AppCore& app);
std::int64_t OfficialExamSecondsLeft(const AppCore& app);
bool OnOfficialPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam);
bool OnOfficialKey(AppCore& app, hh::WPARAM key);
void OfficialQuestionLook(const AppCore& app, QuestionLook& look);
// The end page: the result of the exam, back in MODE_IDLE.
void ShowOfficialResult(AppCore& app);
// The result page of the last exam built anew (its pictures too), its
// panel generation kept.
void ShowOfficialResultAgain(AppCore& app);
