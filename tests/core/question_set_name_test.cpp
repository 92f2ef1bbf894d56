// The question set's name entry: cleaning, reading it from a container, and
// the desktop window's title made of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/paths.h"
#include "core/question_set_name.h"
#include "data/container.h"
#include "data/container_writer.h"
#include "data/scramble.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

TEST(QuestionSetName, IsCleanedToOneShortLine) {
    const std::string longName(300, 'x');
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Демонстрационный набор вопросов", "Демонстрационный набор вопросов"},
        {"  Билеты A, B\r\n(pdd_russia)\t ", "Билеты A, B  (pdd_russia)"},
        {"", ""},
        {" \n\t ", ""},
        {"broken \xD0 utf-8 \xFF!", "broken  utf-8 !"},
        // Malformed forms are dropped: overlong, surrogate, beyond U+10FFFF,
        // a lead byte that begins nothing; C1 controls become blanks.
        {"a\xC0\x91z", "az"},
        {"a\xE0\x80\xAFz", "az"},
        {"a\xED\xA0\x80z", "az"},
        {"a\xF4\x90\x80\x80z", "az"},
        {"a\xF5\x80\x80\x80z", "az"},
        {"a\xC2\x85z", "a z"},
        {"\xF0\x9F\x9A\x97 \xED\x9F\xBF", "\xF0\x9F\x9A\x97 \xED\x9F\xBF"},
        {longName, std::string(QUESTION_SET_NAME_MAX_BYTES, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanQuestionSetName(c.in), c.out) << c.in;
    // A cut never splits a letter.
    std::string letters;
    for (int i = 0; i < 150; ++i) letters += "Ж";
    const std::string cut = CleanQuestionSetName(letters);
    EXPECT_EQ(cut.size(), QUESTION_SET_NAME_MAX_BYTES);
    EXPECT_EQ(cut, letters.substr(0, QUESTION_SET_NAME_MAX_BYTES));
}

TEST(QuestionSetName, MakesTheHostWindowTitle) {
    EXPECT_EQ(HostWindowTitle("Демонстрационный набор вопросов"),
              "Вирескален — Демонстрационный набор вопросов");
    EXPECT_EQ(HostWindowTitle(""), "Вирескален");
}

using vktest::Wide;

// Read back from a container as the tools write it; an older container
// without the entry has no name, and the bank's entries are not disturbed.
TEST(QuestionSetName, IsReadFromItsOwnEntry) {
    DeriveScrambleTable();
    const vktest::TempDir dir("vk-name");
    ASSERT_TRUE(dir.Made());
    const std::string pattern = dir.String();
    const std::string name = "Билеты A, B (pdd_russia, 15.03.2025)";
    struct Case {
        std::vector<ContainerInput> entries;
        std::string expected;
    } cases[] = {
        {{{"exam.txt", {'1'}},
          {"p.j", {1, 2}},
          {QUESTION_SET_NAME_ENTRY, {name.begin(), name.end()}}},
         name},
        {{{"exam.txt", {'1'}}}, ""},
        {{{"exam.txt", {'1'}}, {QUESTION_SET_NAME_ENTRY, {}}}, ""},
        {{{"exam.txt", {'1'}}, {QUESTION_SET_NAME_ENTRY, std::vector<std::uint8_t>(5000, 'x')}},
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = pattern + "/c" + std::to_string(++n) + ".bin";
        std::string error;
        ASSERT_TRUE(WriteContainer(path, c.entries, &error)) << error;
        const std::u16string wide = Wide(path);
        DataContainer container(DuplicateString(wide.c_str()));
        ASSERT_TRUE(OpenContainer(container));
        EXPECT_EQ(ReadQuestionSetName(container), c.expected) << n;
        EXPECT_NE(FindEntry(container, u"exam.txt"), nullptr);
    }
    const std::u16string temp = TempFilePath(u"name.txt");
    EXPECT_FALSE(std::filesystem::exists(std::string(temp.begin(), temp.end())))
        << "the extracted name is deleted";
}

}  // namespace
