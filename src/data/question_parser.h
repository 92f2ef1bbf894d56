// The question file "exam.txt": code page 1251, line 1 the first ticket,
// line 2 the last ticket, then one question per line with fields separated
// by "|": ticket|number|picture|correct|hint|text|answer1|answer2[|answer3..6].
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/question_bank.h"
#include "platform/types.h"

constexpr int QUESTION_LINE_BYTES = 3000;
constexpr int QUESTION_MIN_SEPARATORS = 7;
constexpr int QUESTION_MAX_SEPARATORS = 12;

// Fills firstTicket, lastTicket and tickets of bank from the file at path
// (zeroed first). Lines the bank cannot hold are skipped: see the .cpp.
void ParseQuestionFile(const hh::WCHAR* path, QuestionBank& bank);
// The same from the file's size bytes already in memory.
void ParseQuestionText(const std::uint8_t* bytes, std::size_t size, QuestionBank& bank);
// The same with the file's bytes read straight into the bank's text block,
// which saves a block as large as the file: QuestionFileSpace empties the
// bank's places, gives it a text block for a file of size bytes and returns
// where those bytes go (at the block's end: the parse, filling the block
// from its start, never reaches a byte it has still to read);
// ParseQuestionSpace then parses the size bytes there.
std::uint8_t* QuestionFileSpace(QuestionBank& bank, std::size_t size);
// With digest (of the same bytes), each line's bytes are handed to it before
// the line is parsed, while they still lie there.
void ParseQuestionSpace(QuestionBank& bank, std::size_t size, BytesDigest* digest = nullptr);
// Cuts trailing control characters and full stops (never the first byte)
// in place; returns the text, one byte further on when it begins with a blank.
char* TrimAnswerText(char* text);
// A new wide string of length + 1 characters holding the code page 1251
// conversion of the length bytes at text, one character per byte.
WideText AnsiToWide(const char* text, std::size_t length);
