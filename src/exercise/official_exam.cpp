// The examination under today's rule. The ticket's 20 questions form four
// blocks of five. No mistake passes; a mistake in one block, or in two
// different blocks, brings the same block's five questions of another
// ticket (one drawn with rand per block) and five minutes more each; two
// mistakes in one block, a third mistake, any mistake in the additional
// questions or the end of the time fail at once. No hints, no sign of right
// or wrong: the additional questions and their time come only after the
// 20th question, and the result page tells the rest.
#include <algorithm>
#include <cstdlib>

#include "exercise/official_exam.h"

#include "data/question_bank.h"
#include "exercise/app_core.h"
#include "exercise/engine.h"
#include "exercise/entries.h"
#include "exercise/history.h"
#include "exercise/progress.h"
#include "pages/pages.h"
#include "ui/panel.h"

namespace {

bool BlockFilled(const QuestionBank& bank, int t, int block) {
    for (int q = block * OFFICIAL_BLOCK_SIZE; q < (block + 1) * OFFICIAL_BLOCK_SIZE; ++q)
        if (Filled(bank, t, q)) return true;
    return false;
}

// Index of the ticket that supplies a block's additional questions: drawn
// with rand from the bank's ticket range, never the exam's own ticket; -1
// when no other ticket has a question in that block.
int DrawOtherTicket(const QuestionBank& bank, int own, int block) {
    const int firstNumber = std::clamp(bank.firstTicket, 1, TICKET_COUNT);
    const int first = firstNumber - 1;
    const int last = std::clamp(bank.lastTicket, firstNumber, TICKET_COUNT) - 1;
    auto usable = [&](int t) { return t != own && BlockFilled(bank, t, block); };
    bool any = false;
    for (int t = first; t <= last; ++t) any = any || usable(t);
    if (!any) return -1;
    int t = 0;
    do {
        t = first + std::rand() % (last - first + 1);
    } while (!usable(t));
    return t;
}

void Finish(AppCore& app, bool passed, const hh::WCHAR* reason) {
    OfficialExam& exam = app.run.exam;
    StopRunClock(app);
    exam.outcome.passed = passed;
    exam.outcome.reason = reason;
    const int questions = static_cast<int>(exam.mainCount);
    RecordRunEnd(app, passed, HistoryRuleOf(reason), questions, questions - EXAM_MAX_MISTAKES);
    LeaveRun(app);
}

// After the 20th question with one or two mistakes: the mistaken blocks'
// questions of other tickets, and their time.
void AddAdditionalQuestions(QuestionBank& bank, OfficialExam& exam, int own) {
    exam.additional = true;
    for (int block = 0; block < OFFICIAL_BLOCK_COUNT; ++block) {
        if (exam.blockMistakes[block] == 0) continue;
        const int other = DrawOtherTicket(bank, own, block);
        if (other < 0) continue;
        for (int q = block * OFFICIAL_BLOCK_SIZE; q < (block + 1) * OFFICIAL_BLOCK_SIZE; ++q)
            if (Filled(bank, other, q)) exam.entries.push_back(EntryIndex(other + 1, q + 1));
        exam.limit += OFFICIAL_EXTRA_TIME;
    }
}

void ShowCurrent(AppCore& app) {
    OfficialExam& exam = app.run.exam;
    app.currentQuestion = PrepareEntry(*app.bank, exam.entries[exam.position]);
    if (app.currentQuestion != nullptr) ShowRunQuestion(app, *app.currentQuestion);
    InvalidateMainWindow(app);
}

}  // namespace

void StartOfficialExam(AppCore& app, int ticket) {
    if (ticket < 1 || ticket > TICKET_COUNT) return;
    QuestionBank& bank = *app.bank;
    std::vector<int> entries;
    for (int q = 0; q < QUESTIONS_PER_TICKET; ++q)
        if (Filled(bank, ticket - 1, q)) entries.push_back(EntryIndex(ticket, q + 1));
    if (entries.empty()) return;  // nothing to ask: the chooser stays
    OfficialExam& exam = app.run.exam;
    exam = OfficialExam{};
    exam.entries = std::move(entries);
    exam.mainCount = exam.entries.size();
    ResetRunTally(app);
    app.run.clock.Restart();
    bank.chosenTicket = ticket;
    ShowCurrent(app);
    app.run.clock.running = true;
}

void OnOfficialAnswer(AppCore& app, Question& q, int k, bool right) {
    OfficialExam& exam = app.run.exam;
    if (exam.position >= exam.entries.size()) return;
    ++exam.outcome.answered;
    const bool inAdditional = exam.position >= exam.mainCount;
    if (right) {
        ++exam.outcome.right;
    } else {
        const int correct = q.correctAnswer;
        exam.outcome.mistakes.push_back(
            {&q, q.answers[static_cast<std::size_t>(k - 1)].get(),
             correct >= 1 && correct <= MAX_ANSWERS
                 ? q.answers[static_cast<std::size_t>(correct - 1)].get()
                 : nullptr});
        app.bank->mistakeCount += 1;
        if (inAdditional) {
            Finish(app, false, u"Ошибка в дополнительных вопросах");
            return;
        }
        const int block =
            std::clamp((q.number - 1) / OFFICIAL_BLOCK_SIZE, 0, OFFICIAL_BLOCK_COUNT - 1);
        ++exam.mainMistakes;
        if (++exam.blockMistakes[block] >= 2) {
            Finish(app, false, u"Две ошибки в одном блоке");
            return;
        }
        if (exam.mainMistakes >= 3) {
            Finish(app, false, u"Три ошибки в основных вопросах");
            return;
        }
    }
    ++exam.position;
    if (exam.position == exam.mainCount && !exam.additional) {
        if (exam.mainMistakes == 0) {
            Finish(app, true, u"Ошибок нет");
            return;
        }
        AddAdditionalQuestions(*app.bank, exam, app.bank->chosenTicket - 1);
    }
    if (exam.position >= exam.entries.size()) {
        Finish(app, true, u"Дополнительные вопросы решены без ошибок");
        return;
    }
    ShowCurrent(app);
}

void OnOfficialExamTick(AppCore& app) {
    if (app.currentQuestion == nullptr) return;  // the ticket chooser: no time passes
    if (RunElapsedSeconds(app) >= app.run.exam.limit) Finish(app, false, u"Время истекло");
}

std::int64_t OfficialExamSecondsLeft(const AppCore& app) {
    const std::int64_t limit = app.run.exam.limit;
    return std::clamp(limit - RunElapsedSeconds(app), std::int64_t{0}, limit);
}

std::u16string OfficialHeaderLine(const AppCore& app) {
    const OfficialExam& exam = app.run.exam;
    if (exam.position < exam.mainCount || exam.position >= exam.entries.size()) return u"";
    return u"Дополнительный вопрос " + DecimalText(exam.position - exam.mainCount + 1) + u" из " +
           DecimalText(exam.entries.size() - exam.mainCount);
}

void ShowOfficialResult(AppCore& app) {
    app.run.mode = MODE_IDLE;
    ShowOfficialResultPage(app.page, app.run.exam.outcome);
    app.run.exam.resultGeneration = app.page.panel->Generation();
}
