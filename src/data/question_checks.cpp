// Checks of a question file: the lines the parser would skip, the places no
// line fills, numbers of correct answers outside the answers, and pictures
// without an entry. Follows the parser's reading rules exactly.
#include "data/question_checks.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "data/question_bank.h"
#include "data/question_parser.h"
#include "data/utf8.h"
#include "platform/system.h"

namespace {

std::string Utf8Of1251(const std::string& bytes) { return Utf8Of(WideOf(bytes, hh::CP_1251)); }

long long NumberOf(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

bool HasDigits(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

std::vector<QuestionDiagnostic> CheckQuestionFile(const std::vector<std::uint8_t>& bytes,
                                                  const std::set<std::string>& entryNames) {
    std::vector<QuestionDiagnostic> out;
    auto report = [&out](int line, bool error, std::string message) {
        out.push_back({line, error, std::move(message)});
    };
    std::array<std::array<int, QUESTIONS_PER_TICKET>, TICKET_COUNT> filledBy{};
    long long range[2] = {0, 0};
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        ++lineNumber;
        const std::uint8_t* start = bytes.data() + at;
        const void* feed = std::memchr(start, '\n', bytes.size() - at);
        const std::size_t length =
            feed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - start) + 1
                 : bytes.size() - at;
        at += length;
        const std::string line(reinterpret_cast<const char*>(start), length);
        const bool overlong = length > static_cast<std::size_t>(QUESTION_LINE_BYTES - 1);
        if (lineNumber <= 2) {
            const char* what = lineNumber == 1 ? "first ticket" : "last ticket";
            if (!HasDigits(line))
                report(lineNumber, true, std::string("the ") + what + " is not a number");
            range[lineNumber - 1] = NumberOf(line);
            continue;
        }
        if (overlong) {
            report(lineNumber, true,
                   "the line is " + std::to_string(length) + " bytes long, over the limit of " +
                       std::to_string(QUESTION_LINE_BYTES - 1) + ": the program skips it");
            continue;
        }
        std::vector<std::string> fields;
        std::size_t fieldStart = 0;
        int separators = 0;
        bool tail = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '|') continue;
            if (separators == QUESTION_MAX_SEPARATORS) break;
            fields.push_back(line.substr(fieldStart, i - fieldStart));
            fieldStart = i + 1;
            ++separators;
        }
        if (separators < QUESTION_MAX_SEPARATORS) fields.push_back(line.substr(fieldStart));
        else tail = line.find_first_not_of("\r\n", fieldStart) != std::string::npos;
        if (separators == 0) {
            if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
                report(lineNumber, false, "the line has no \"|\": the program skips it");
            }
            continue;
        }
        if (separators < QUESTION_MIN_SEPARATORS) {
            report(lineNumber, true,
                   "the line has " + std::to_string(separators) + " \"|\", fewer than " +
                       std::to_string(QUESTION_MIN_SEPARATORS) + ": the program skips it");
            continue;
        }
        const long long ticket = NumberOf(fields[0]);
        const long long number = NumberOf(fields[1]);
        if (ticket < 1 || ticket > TICKET_COUNT || number < 1 || number > QUESTIONS_PER_TICKET) {
            report(lineNumber, true,
                   "ticket " + std::to_string(ticket) + ", question " + std::to_string(number) +
                       " is outside tickets 1 to 40, questions 1 to 20: the program skips it");
            continue;
        }
        int& previous = filledBy[ticket - 1][number - 1];
        if (previous) {
            report(lineNumber, true,
                   "ticket " + std::to_string(ticket) + ", question " + std::to_string(number) +
                       " was already given on line " + std::to_string(previous) +
                       ": this line replaces it");
        }
        previous = lineNumber;
        if (tail) report(lineNumber, false, "the text after the twelfth \"|\" is ignored");
        const int answers =
            (separators < QUESTION_MAX_SEPARATORS ? separators : QUESTION_MAX_SEPARATORS - 1) - 5;
        const long long correct = NumberOf(fields[3]);
        if (correct < 1 || correct > answers) {
            report(lineNumber, true,
                   "the correct answer " + std::to_string(correct) + " is not one of the " +
                       std::to_string(answers) + " answers");
        }
        const std::string& picture = fields[2];
        if (!picture.empty() && !entryNames.count(picture + ".j")) {
            bool ascii = true;
            for (const char c : picture) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            report(lineNumber, true,
                   "the picture \"" + Utf8Of1251(picture) + "\" has no entry \"" +
                       Utf8Of1251(picture) + ".j\"" +
                       (ascii ? "" : " (entry names are ASCII: this name can never be found)"));
        }
    }
    if (lineNumber < 2) report(0, true, "the file has fewer than two lines: no ticket range");
    else if (!(1 <= range[0] && range[0] <= range[1] && range[1] <= TICKET_COUNT)) {
        report(0, true,
               "the ticket range " + std::to_string(range[0]) + " to " + std::to_string(range[1]) +
                   " is not within 1 to 40 in increasing order");
    }
    // Tickets without any line are reported as runs; others by question.
    auto empty = [&filledBy](int ticket) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            if (filledBy[ticket][q]) return false;
        }
        return true;
    };
    for (int t = 0; t < TICKET_COUNT;) {
        if (empty(t)) {
            int end = t + 1;
            while (end < TICKET_COUNT && empty(end)) ++end;
            report(
                0, true,
                (end - t == 1 ? "ticket " + std::to_string(t + 1)
                              : "tickets " + std::to_string(t + 1) + " to " + std::to_string(end)) +
                    ": no line for any question");
            t = end;
            continue;
        }
        std::string missing;
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            if (filledBy[t][q]) continue;
            if (!missing.empty()) missing += ", ";
            missing += std::to_string(q + 1);
        }
        if (!missing.empty()) {
            report(0, true,
                   "ticket " + std::to_string(t + 1) + ": no line for question(s) " + missing);
        }
        ++t;
    }
    return out;
}
