// The question file parser, held against the container tool's checks: a
// file the checks pass whole fills all 800 places with questions the
// program can run; any file gives records that agree with their places.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/question_bank.h"
#include "data/question_checks.h"
#include "data/question_parser.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch() + "exam.txt";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    static QuestionBank bank;  // 800 records: made once
    ParseQuestionFile(WideOf(path).c_str(), bank);
    int filled = 0;
    bool runnable = true;
    for (int t = 0; t < TICKET_COUNT; ++t) {
        for (int n = 0; n < QUESTIONS_PER_TICKET; ++n) {
            const Question& q = bank.tickets[t].questions[n];
            if (q.ticket == 0) {
                fuzz::Check(q.number == 0 && !q.text && !q.answers[0], "an empty place stays zero");
                continue;
            }
            ++filled;
            fuzz::Check(q.ticket == t + 1 && q.number == n + 1, "a record sits at its place");
            fuzz::Check(q.text && q.hint && q.pictureName, "a record has its texts");
            int answers = 0;
            while (answers < MAX_ANSWERS && q.answers[answers]) ++answers;
            fuzz::Check(answers >= 2, "at least two answers");
            for (int k = answers; k < MAX_ANSWERS; ++k)
                fuzz::Check(!q.answers[k], "answers come first");
            runnable = runnable && q.correctAnswer >= 1 && q.correctAnswer <= answers;
        }
    }
    // Pictures are not the parser's business: name every one as present.
    std::set<std::string> names;
    std::vector<std::uint8_t> bytes(data, data + size);
    for (const Ticket& t : bank.tickets) {
        for (const Question& q : t.questions) {
            if (q.pictureName && q.pictureName[0]) {
                std::string name;
                for (const hh::WCHAR* p = q.pictureName.get(); *p; ++p) {
                    const int c = hh::WideCharToMultiByte(hh::CP_1251, 0, p, 1, nullptr, 0);
                    char b[4] = {};
                    if (c == 1) hh::WideCharToMultiByte(hh::CP_1251, 0, p, 1, b, 1);
                    name.push_back(b[0]);
                }
                names.insert(name + ".j");
            }
        }
    }
    bool errors = false;
    for (const QuestionDiagnostic& d : CheckQuestionFile(bytes, names)) errors = errors || d.error;
    if (!errors) {
        fuzz::Check(filled == TICKET_COUNT * QUESTIONS_PER_TICKET,
                    "a file without errors fills every place");
        fuzz::Check(runnable, "a file without errors has a correct answer for every question");
        fuzz::Check(1 <= bank.firstTicket && bank.firstTicket <= bank.lastTicket &&
                        bank.lastTicket <= TICKET_COUNT,
                    "a file without errors has a ticket range within 1..40");
    }
    return 0;
}
