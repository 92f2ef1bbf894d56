// Text conversion for the importer: UTF-8 texts of the collection become
// fields of the question file (code page 1251, no "|", no line breaks).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// Characters that had to be changed, gathered over the whole import.
struct TextReport {
    struct Change {
        std::string replacement;  // UTF-8; "?" for a character without any form
        std::size_t count = 0;
        std::string firstPlace;  // where it was first met
    };
    std::map<char32_t, Change> changes;  // by code point
    std::size_t replaced = 0;            // characters written as a nearest equivalent
    std::size_t unknown = 0;             // characters written as "?"
    std::size_t lineBreaks = 0;          // line breaks written as a blank
    std::size_t bars = 0;                // "|" written as "/"
};

// Converts UTF-8 text to code page 1251 for the question file: line breaks
// (CR, LF, CR LF) become one blank, "|" becomes "/", other control
// characters become a blank, characters that code page 1251 lacks become
// their nearest equivalent or "?". Every change is counted in *report under
// `place` (a description such as "Билет 3.json, question 5").
std::string ToQuestionFileText(std::string_view utf8, TextReport* report, const std::string& place);

// Back from code page 1251 to UTF-8 (for messages and tests).
std::string Cp1251ToUtf8(std::string_view text);

// The field to write for an answer so that the program's trimming of answer
// fields gives `text` back. Trailing full stops cannot survive that trimming
// (except an answer that is one full stop): *losesStops is set when they are
// dropped, and the field then holds what the program will show.
std::string AnswerField(const std::string& text, bool* losesStops);
// What the program's trimming leaves of an answer field (the last field of
// a line is followed by its line feed).
std::string TrimmedAnswer(std::string field);
