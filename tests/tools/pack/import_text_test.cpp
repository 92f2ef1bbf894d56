// Conversion of the collection's UTF-8 texts to question-file fields, and
// answers that come back unchanged from the program's own trimming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/question_parser.h"
#include "import_text.h"

namespace {

struct TextCase {
    const char* input;   // UTF-8
    const char* output;  // UTF-8 of the code page 1251 result
    std::size_t replaced, unknown, lineBreaks, bars;
};

TEST(ImportText, ConvertsToCodePage1251) {
    const TextCase cases[] = {
        {"Разрешено ли водителю?", "Разрешено ли водителю?", 0, 0, 0, 0},
        {"ёлка, Ёж, №5", "ёлка, Ёж, №5", 0, 0, 0, 0},
        {"«Ёлки» „палки“ ‘x’ — тире – …", "«Ёлки» „палки“ ‘x’ — тире – …", 0, 0, 0, 0},
        {"5\u00A0км", "5\u00A0км", 0, 0, 0, 0},  // cp1251 has the no-break space
        {"строка\nдругая", "строка другая", 0, 0, 1, 0},
        {"строка\r\nдругая\rтретья", "строка другая третья", 0, 0, 2, 0},
        {"да|нет||", "да/нет//", 0, 0, 0, 3},
        {"a\tb", "a b", 1, 0, 0, 0},
        {"\u22125 \u00B0C", "-5 °C", 1, 0, 0, 0},                    // minus sign
        {"x\u202Fy\u2009z", "x y z", 2, 0, 0, 0},                    // narrow and thin spaces
        {"зна\u0301к", "знак", 1, 0, 0, 0},                          // stress accent dropped
        {"и\u0306 И\u0306 е\u0308 Е\u0308", "й Й ё Ё", 0, 0, 0, 0},  // composed, not changed
        {"caf\u00E9 \u2010 \u2015", "cafe - —", 3, 0, 0, 0},
        {"\u00BD \u2264 \u2192", "1/2 <= ->", 3, 0, 0, 0},
        {"знак \U0001F6A6 и \u4E2D", "знак ? и ?", 0, 2, 0, 0},  // no form at all
        {"", "", 0, 0, 0, 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.input);
        TextReport report;
        std::string cp1251 = ToQuestionFileText(c.input, &report, "here");
        EXPECT_EQ(Cp1251ToUtf8(cp1251), c.output);
        EXPECT_EQ(report.replaced, c.replaced);
        EXPECT_EQ(report.unknown, c.unknown);
        EXPECT_EQ(report.lineBreaks, c.lineBreaks);
        EXPECT_EQ(report.bars, c.bars);
        for (unsigned char b : cp1251) {
            EXPECT_NE(b, '|');
            EXPECT_NE(b, '\n');
            EXPECT_NE(b, '\r');
        }
    }
}

TEST(ImportText, ReportsEachChangedCharacterOnceWithItsFirstPlace) {
    TextReport report;
    ToQuestionFileText("a\u2212b", &report, "Билет 1.json, question 2");
    ToQuestionFileText("\u2212\u2212 \U0001F600", &report, "Билет 3.json, question 4");
    ASSERT_EQ(report.changes.size(), 2u);
    EXPECT_EQ(report.changes[0x2212].count, 3u);
    EXPECT_EQ(report.changes[0x2212].replacement, "-");
    EXPECT_EQ(report.changes[0x2212].firstPlace, "Билет 1.json, question 2");
    EXPECT_EQ(report.changes[0x1F600].replacement, "?");
    EXPECT_EQ(report.changes[0x1F600].firstPlace, "Билет 3.json, question 4");
}

// What the program shows for an answer field: its own trimming, with the
// field's end as the parser gives it (a middle answer is cut at its "|",
// the last one keeps its line feed).
std::string ProgramAnswer(const std::string& field, bool last) {
    std::vector<char> buffer(field.begin(), field.end());
    if (last) buffer.push_back('\n');
    buffer.push_back('\0');
    return TrimAnswerText(buffer.data());
}

TEST(ImportText, AnswerFieldsSurviveTheProgramsTrimming) {
    struct AnswerCase {
        const char* text;
        bool losesStops;
        const char* shown;  // what the program shows
    };
    const AnswerCase cases[] = {
        {"Разрешено", false, "Разрешено"},
        {" Разрешено", false, " Разрешено"},  // a leading blank is kept
        {"  два", false, "  два"},
        {"Да. ", false, "Да. "},  // the blank stops the trimming
        {"т.е. так", false, "т.е. так"},
        {".", false, "."},  // the first byte is never cut
        {"Запрещено.", true, "Запрещено"},
        {"Только так...", true, "Только так"},
        {"...", true, "."},
        {" ..", true, " "},
        {"Ответ …", false, "Ответ …"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.text);
        TextReport report;
        std::string text = ToQuestionFileText(c.text, &report, "here");
        bool losesStops = false;
        std::string field = AnswerField(text, &losesStops);
        EXPECT_EQ(losesStops, c.losesStops);
        for (bool last : {false, true}) {
            EXPECT_EQ(Cp1251ToUtf8(ProgramAnswer(field, last)), c.shown)
                << (last ? "last answer" : "middle answer");
            EXPECT_EQ(ProgramAnswer(field, last), TrimmedAnswer(field));
        }
        if (!c.losesStops) {
            EXPECT_EQ(ProgramAnswer(field, true), text);
        }
    }
}

}  // namespace
