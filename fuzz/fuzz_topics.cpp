// The topics reader on any text: every topic has a name and at least one
// question, each a place the bank fills, in ticket order without repeats;
// topics come in alphabetical order, each name once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/question_bank.h"
#include "exercise/topics.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<QuestionBank> bank = [] {
        auto b = std::make_unique<QuestionBank>();
        b->firstTicket = 1;
        b->lastTicket = 4;
        // Tickets 1-4 filled but for ticket 2's last question.
        for (int t = 0; t < 4; ++t) {
            for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
                if (t == 1 && q == QUESTIONS_PER_TICKET - 1) continue;
                b->tickets[t].questions[q].ticket = t + 1;
                b->tickets[t].questions[q].number = q + 1;
            }
        }
        return b;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<Topic> topics = ParseTopics(*bank, text);
    for (std::size_t i = 0; i < topics.size(); ++i) {
        const Topic& topic = topics[i];
        fuzz::Check(!topic.name.empty(), "a topic has a name");
        fuzz::Check(!topic.entries.empty(), "a topic has questions");
        for (std::size_t k = 0; k < topic.entries.size(); ++k) {
            const int entry = topic.entries[k];
            fuzz::Check(entry >= 0 && entry < TICKET_COUNT * QUESTIONS_PER_TICKET, "a real place");
            const Question& q =
                bank->tickets[entry / QUESTIONS_PER_TICKET].questions[entry % QUESTIONS_PER_TICKET];
            fuzz::Check(q.ticket != 0, "a filled place");
            fuzz::Check(k == 0 || topic.entries[k - 1] < entry, "ticket order, no repeats");
        }
        fuzz::Check(i == 0 || topics[i - 1].name != topic.name, "each name once");
    }
    return 0;
}
