// The name of the question set a container holds ("Демонстрационный набор
// вопросов", or a collection's name and version): an entry of its own that
// the tools write and the question bank's loader never looks up.
#pragma once

#include <cstddef>
#include <string>

class DataContainer;

// The entry's name; its content is the set's name as UTF-8 text on one line,
// without a line feed.
inline constexpr char QUESTION_SET_NAME_ENTRY[] = "name.txt";
// The longest name kept, in bytes of UTF-8.
inline constexpr std::size_t QUESTION_SET_NAME_MAX_BYTES = 200;

// The name as the entry carries it: line breaks, tabs and other control
// characters become blanks, blanks at either end go, and a longer text is
// cut to QUESTION_SET_NAME_MAX_BYTES at a character boundary. Malformed
// UTF-8 is dropped.
std::string CleanQuestionSetName(const std::string& utf8);

// The set's name from an open container, cleaned as above; empty when the
// container carries none (an older container) or it cannot be read.
std::string ReadQuestionSetName(DataContainer& container);

// The title of the desktop window around the device for a set's name:
// "Вирескален — NAME", or "Вирескален" without a name.
std::string HostWindowTitle(const std::string& setName);
