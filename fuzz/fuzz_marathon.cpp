// The marathon reader on any file, for a bank of all 40 tickets and for one
// whose last tickets are empty: a file it accepts holds each filled place
// exactly once and a position inside the order, and it reads back the same
// once saved again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "data/question_bank.h"
#include "exercise/entries.h"
#include "exercise/marathon.h"
#include "fuzz_support.h"

namespace {

std::unique_ptr<QuestionBank> Bank(int tickets) {
    auto bank = std::make_unique<QuestionBank>();
    bank->firstTicket = 1;
    bank->lastTicket = tickets;
    for (int t = 0; t < tickets; ++t) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            bank->tickets[t].questions[q].ticket = t + 1;
            bank->tickets[t].questions[q].number = q + 1;
        }
    }
    return bank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<QuestionBank> full = Bank(TICKET_COUNT), part = Bank(3);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string dir = fuzz::Scratch() + "marathon/";
    std::filesystem::create_directories(dir);
    const std::u16string path = WideOf(dir + "vireskal.mar");
    SetMarathonPathForTesting(path.c_str());
    for (const QuestionBank* bank : {full.get(), part.get()}) {
        MarathonProgress read;
        if (!ParseMarathon(*bank, bytes, &read)) continue;
        const std::vector<int> filled = FilledEntries(*bank);
        fuzz::Check(read.order.size() == filled.size(), "every filled place in the order");
        fuzz::Check(read.done < read.order.size(), "the position inside the order");
        std::vector<bool> seen(TICKET_COUNT * QUESTIONS_PER_TICKET, false);
        for (int entry : read.order) {
            fuzz::Check(entry >= 0 && entry < TICKET_COUNT * QUESTIONS_PER_TICKET &&
                            !seen[static_cast<std::size_t>(entry)],
                        "each place once");
            seen[static_cast<std::size_t>(entry)] = true;
        }
        fuzz::Check(SaveMarathon(read), "an accepted order can be saved");
        MarathonProgress again;
        fuzz::Check(LoadMarathon(*bank, &again), "a saved file reads back");
        fuzz::Check(again.order == read.order && again.done == read.done, "the same progress");
    }
    DeleteMarathon();
    return 0;
}
