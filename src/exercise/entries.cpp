#include "exercise/entries.h"

#include "data/question_bank.h"
#include "exercise/selection.h"

bool Filled(const QuestionBank& bank, int t, int q) {
    return bank.tickets[t].questions[q].ticket != 0;
}

std::vector<int> FilledEntries(const QuestionBank& bank) {
    std::vector<int> out;
    for (int t = 0; t < TICKET_COUNT; ++t)
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q)
            if (Filled(bank, t, q)) out.push_back(EntryIndex(t + 1, q + 1));
    return out;
}

Question* PrepareEntry(QuestionBank& bank, int entry) {
    if (entry < 0 || entry >= ENTRY_COUNT) return nullptr;
    Question& q = EntryQuestion(bank, entry);
    if (q.ticket == 0) return nullptr;
    PrepareQuestionPicture(bank, q);
    return &q;
}
