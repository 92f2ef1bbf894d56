// The examination under today's rule. Its 20 questions form four blocks of
// five, each block drawn with rand from its own ticket. The learner may
// leave a question and come back to it; an answer is final. No mistake
// passes; a mistake in one block, or in two different blocks, brings the
// same block's questions of a ticket not used yet in this exam, with a
// clock of their own (five minutes a block) from their first question; two
// mistakes in one block, a third mistake or any mistake in the additional
// questions fail at once. When the main part's 20 minutes run out, each
// question not answered counts as a mistake of its block; when an
// additional part's time runs out, the exam fails. No hints, no sign of
// right or wrong until the result page.
#include "exercise/official_exam.h"

#include <algorithm>
#include <cstdlib>

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/history.h"
#include "exercise/progress.h"
#include "exercise/selection.h"
#include "pages/pages.h"
#include "platform/window.h"
#include "ui/full_screen.h"
#include "ui/messages.h"
#include "ui/number_strip.h"
#include "ui/panel.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool BlockFilled(const QuestionBank& bank, int t, int block) {
    for (int q = block * OFFICIAL_BLOCK_SIZE; q < (block + 1) * OFFICIAL_BLOCK_SIZE; ++q)
        if (Filled(bank, t, q)) return true;
    return false;
}

// The indices of the bank's ticket range.
void TicketRange(const QuestionBank& bank, int* first, int* last) {
    const int firstNumber = std::clamp(bank.firstTicket, 1, TICKET_COUNT);
    *first = firstNumber - 1;
    *last = std::clamp(bank.lastTicket, firstNumber, TICKET_COUNT) - 1;
}

// A ticket index drawn with rand among the range's tickets that fill the
// block and pass the test; -1 when none does.
template <typename Test>
int DrawTicket(const QuestionBank& bank, int block, Test usable) {
    int first = 0;
    int last = 0;
    TicketRange(bank, &first, &last);
    std::vector<int> candidates;
    for (int t = first; t <= last; ++t)
        if (BlockFilled(bank, t, block) && usable(t)) candidates.push_back(t);
    if (candidates.empty()) return -1;
    return candidates[static_cast<std::size_t>(std::rand()) % candidates.size()];
}

bool Used(const OfficialExam& exam, int t) {
    return std::find(exam.usedTickets.begin(), exam.usedTickets.end(), t) != exam.usedTickets.end();
}

void AddBlock(const QuestionBank& bank, OfficialExam& exam, int t, int block) {
    for (int q = block * OFFICIAL_BLOCK_SIZE; q < (block + 1) * OFFICIAL_BLOCK_SIZE; ++q)
        if (Filled(bank, t, q))
            exam.questions.push_back({EntryIndex(t + 1, q + 1), block, OfficialQuestion::NOT_YET});
    if (!Used(exam, t)) exam.usedTickets.push_back(t);
}

// The part's next question not answered yet after `from` (before it when
// backwards), round the part's end; kNone when every one is answered.
std::size_t NextOpen(const OfficialExam& exam, std::size_t from, bool forwards) {
    const std::size_t begin = exam.partBegin;
    const std::size_t count = exam.questions.size() - begin;
    if (count == 0) return kNone;
    const std::size_t at = from - begin;
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t i = begin + (forwards ? at + step : at + count * step - step) % count;
        if (exam.questions[i].state == OfficialQuestion::NOT_YET) return i;
    }
    return kNone;
}

void ShowCurrent(AppCore& app) {
    OfficialExam& exam = app.run.exam;
    app.currentQuestion = PrepareEntry(*app.bank, exam.questions[exam.position].entry);
    if (app.currentQuestion != nullptr) ShowRunQuestion(app, *app.currentQuestion);
    InvalidateMainWindow(app);
}

// The one end of every exam: the outcome is complete here, before the
// result page is built.
void Finish(AppCore& app, bool passed, const hh::WCHAR* reason) {
    OfficialExam& exam = app.run.exam;
    StopRunClock(app);
    OfficialOutcome& outcome = exam.outcome;
    outcome.passed = passed;
    outcome.reason = reason;
    outcome.asked = static_cast<int>(exam.questions.size());
    outcome.answered = 0;
    outcome.right = 0;
    outcome.mistakes.clear();
    for (const OfficialQuestion& asked : exam.questions) {
        outcome.answered +=
            asked.state == OfficialQuestion::RIGHT || asked.state == OfficialQuestion::WRONG;
        outcome.right += asked.state == OfficialQuestion::RIGHT;
        if (asked.state != OfficialQuestion::WRONG && asked.state != OfficialQuestion::NO_ANSWER)
            continue;
        const Question& q = EntryQuestion(*app.bank, asked.entry);
        const int correct = q.correctAnswer;
        outcome.mistakes.push_back({&q, asked.chosen,
                                    correct >= 1 && correct <= MAX_ANSWERS
                                        ? q.answers[static_cast<std::size_t>(correct - 1)].get()
                                        : nullptr});
    }
    const int questions = static_cast<int>(exam.mainCount);
    RecordRunEnd(app, passed, HistoryRuleOf(reason), questions, questions - EXAM_MAX_MISTAKES);
    LeaveRun(app);
}

// After all 20 are answered, or their time is up, with one or two mistakes
// in different blocks: each mistaken block's questions of a ticket not used
// yet (else of another than the block's own), their clock from now.
void BeginAdditionalPart(AppCore& app) {
    OfficialExam& exam = app.run.exam;
    const QuestionBank& bank = *app.bank;
    exam.additional = true;
    exam.partBegin = exam.questions.size();
    std::int64_t limit = 0;
    for (int block = 0; block < OFFICIAL_BLOCK_COUNT; ++block) {
        if (exam.blockMistakes[block] == 0) continue;
        int t = DrawTicket(bank, block, [&](int c) { return !Used(exam, c); });
        if (t < 0) t = DrawTicket(bank, block, [&](int c) { return c != exam.blockSource[block]; });
        if (t < 0) continue;  // a set with no other ticket for this block
        AddBlock(bank, exam, t, block);
        limit += OFFICIAL_BLOCK_TIME;
    }
    if (exam.partBegin == exam.questions.size()) {
        Finish(app, true, u"Дополнительные вопросы решены без ошибок");
        return;
    }
    exam.partStart = RunElapsedSeconds(app);
    exam.partLimit = limit;
    exam.position = exam.partBegin;
    ShowCurrent(app);
}

// The part on screen is over: every question answered, or its time up.
void EndPart(AppCore& app, bool timeUp) {
    OfficialExam& exam = app.run.exam;
    for (std::size_t i = exam.partBegin; i < exam.questions.size() && timeUp; ++i) {
        OfficialQuestion& asked = exam.questions[i];
        if (asked.state != OfficialQuestion::NOT_YET) continue;
        asked.state = OfficialQuestion::NO_ANSWER;
        if (!exam.additional) {
            ++exam.blockMistakes[asked.block];
            ++exam.mainMistakes;
        }
    }
    if (exam.additional) {
        if (timeUp) Finish(app, false, u"Время истекло");
        else Finish(app, true, u"Дополнительные вопросы решены без ошибок");
        return;
    }
    const bool twoInOne = std::any_of(std::begin(exam.blockMistakes), std::end(exam.blockMistakes),
                                      [](int n) { return n >= 2; });
    if (twoInOne || exam.mainMistakes >= 3) {
        Finish(app, false, u"Время истекло");  // an answer would have failed at once
        return;
    }
    if (exam.mainMistakes == 0) {
        Finish(app, true, u"Ошибок нет");
        return;
    }
    BeginAdditionalPart(app);
}

void GoTo(AppCore& app, std::size_t index) {
    OfficialExam& exam = app.run.exam;
    if (index == kNone || index == exam.position || index < exam.partBegin ||
        index >= exam.questions.size() || exam.questions[index].state != OfficialQuestion::NOT_YET)
        return;
    exam.position = index;
    ShowCurrent(app);
}

}  // namespace

void StartOfficialExam(AppCore& app) {
    QuestionBank& bank = *app.bank;
    OfficialExam& exam = app.run.exam;
    exam = OfficialExam{};
    for (int block = 0; block < OFFICIAL_BLOCK_COUNT; ++block) {
        const int t = DrawTicket(bank, block, [](int) { return true; });
        if (t < 0) continue;  // no ticket of the set fills this block
        exam.blockSource[block] = t;
        AddBlock(bank, exam, t, block);
    }
    if (exam.questions.empty()) {
        ShowModalBox(MainWindowOf(app), u"В билетах нет вопросов.", u"Вирескален",
                     hh::MB_OK | hh::MB_ICONEXCLAMATION);
        app.run.mode = MODE_IDLE;
        ShowMainPage(app.page);
        InvalidateMainWindow(app);
        return;
    }
    exam.mainCount = exam.questions.size();
    ResetRunTally(app);
    app.run.clock.Restart();
    ShowCurrent(app);
    app.run.clock.running = true;
}

void OnOfficialAnswer(AppCore& app, Question& q, int k, bool right) {
    OfficialExam& exam = app.run.exam;
    if (exam.position < exam.partBegin || exam.position >= exam.questions.size()) return;
    OfficialQuestion& asked = exam.questions[exam.position];
    if (asked.state != OfficialQuestion::NOT_YET) return;
    if (right) {
        asked.state = OfficialQuestion::RIGHT;
    } else {
        asked.state = OfficialQuestion::WRONG;
        asked.chosen = q.answers[static_cast<std::size_t>(k - 1)].get();
        app.bank->mistakeCount += 1;
        if (exam.additional) {
            Finish(app, false, u"Ошибка в дополнительных вопросах");
            return;
        }
        ++exam.mainMistakes;
        if (++exam.blockMistakes[asked.block] >= 2) {
            Finish(app, false, u"Две ошибки в одном блоке");
            return;
        }
        if (exam.mainMistakes >= 3) {
            Finish(app, false, u"Три ошибки в основных вопросах");
            return;
        }
    }
    const std::size_t next = NextOpen(exam, exam.position, true);
    if (next == kNone) {
        EndPart(app, false);
        return;
    }
    exam.position = next;
    ShowCurrent(app);
}

void OnOfficialExamTick(AppCore& app) {
    if (app.currentQuestion == nullptr) return;
    const OfficialExam& exam = app.run.exam;
    if (RunElapsedSeconds(app) - exam.partStart >= exam.partLimit) EndPart(app, true);
}

std::int64_t OfficialExamSecondsLeft(const AppCore& app) {
    const OfficialExam& exam = app.run.exam;
    return std::clamp(exam.partLimit - (RunElapsedSeconds(app) - exam.partStart), std::int64_t{0},
                      exam.partLimit);
}

std::u16string OfficialHeaderLine(const AppCore& app) {
    const OfficialExam& exam = app.run.exam;
    if (!exam.additional || exam.position >= exam.questions.size()) return u"";
    return u"Дополнительный вопрос " + DecimalText(exam.position - exam.mainCount + 1) + u" из " +
           DecimalText(exam.questions.size() - exam.mainCount);
}

bool OnOfficialPageMessage(AppCore& app, hh::UINT message, hh::WPARAM wParam) {
    if (message != MSG_QUESTION_NUMBER || app.currentQuestion == nullptr) return false;
    const OfficialExam& exam = app.run.exam;
    if (wParam < 1 || wParam > exam.questions.size() - exam.partBegin) return true;
    GoTo(app, exam.partBegin + static_cast<std::size_t>(wParam) - 1);
    return true;
}

bool OnOfficialKey(AppCore& app, hh::WPARAM key) {
    if (key != hh::VK_RIGHT && key != hh::VK_LEFT) return false;
    if (app.currentQuestion == nullptr) return true;
    const OfficialExam& exam = app.run.exam;
    GoTo(app, NextOpen(exam, exam.position, key == hh::VK_RIGHT));
    return true;
}

void OfficialQuestionLook(const AppCore& app, QuestionLook& look) {
    const OfficialExam& exam = app.run.exam;
    look.strip.clear();
    for (std::size_t i = exam.partBegin; i < exam.questions.size(); ++i)
        look.strip += i == exam.position ? NumberStrip::CURRENT
                      : exam.questions[i].state == OfficialQuestion::NOT_YET
                          ? NumberStrip::NOT_YET
                          : NumberStrip::ANSWERED;
    look.stripMessage = MSG_QUESTION_NUMBER;
    look.timeShort = [&app] {
        return app.run.clock.running && OfficialExamSecondsLeft(app) < OFFICIAL_TIME_SHORT;
    };
}

void ShowOfficialResult(AppCore& app) {
    app.run.mode = MODE_IDLE;
    ShowOfficialResultAgain(app);
}

void ShowOfficialResultAgain(AppCore& app) {
    QuestionBank& bank = *app.bank;
    ShowOfficialResultPage(app.page, app.run.exam.outcome, [&bank](const Question& q) {
        Question& shown = EntryQuestion(bank, EntryIndex(q.ticket, q.number));
        PrepareQuestionPicture(bank, shown);
        return shown.picturePath;
    });
    app.run.exam.resultGeneration = app.page.panel->Generation();
}
