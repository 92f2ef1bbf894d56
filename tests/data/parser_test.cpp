// The question file parser: trimming, field counts, limits and line breaks.
#include <gtest/gtest.h>

#include "data/question_parser.h"
#include "support.h"

namespace {

std::vector<std::string> Answers(const Question& q) {
    std::vector<std::string> out;
    for (const auto& a : q.answers) {
        if (!a) break;
        out.push_back(test::Utf8(a.get()));
    }
    return out;
}

class Parser : public ::testing::Test {
protected:
    void SetUp() override { dir = test::FreshDir(); }

    // Parses the bytes given (code page 1251 where it matters).
    void Parse(const std::string& bytes) {
        test::WriteText(dir + "exam.txt", bytes);
        ParseQuestionFile(test::Wide(dir + "exam.txt").c_str(), *bank);
    }

    int Filled() const {
        int n = 0;
        for (const Ticket& t : bank->tickets) {
            for (const Question& q : t.questions) n += q.ticket != 0;
        }
        return n;
    }

    std::string dir;
    std::unique_ptr<QuestionBank> bank = std::make_unique<QuestionBank>();
};

TEST(TrimAnswerText, TrimsTheEndAndOneLeadingBlank) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Yes.", "Yes"},
        {"Yes...", "Yes"},
        {" Yes", "Yes"},
        {"  Yes", " Yes"},
        {"Yes. ", "Yes. "},
        {".", "."},
        {"..", "."},
        {"\r\n", "\r"},
        {"\n", "\n"},
        {"Yes\r\n", "Yes"},
        {"Yes.\r\n", "Yes"},
        {"a\x01\x1F.", "a"},
        {"\xC4\xE0", "\xC4\xE0"},
        {"", ""},
        {" ", ""},
        {"No. .", "No. "},
    };
    for (const Case& c : cases) {
        std::string buffer = c.in;
        EXPECT_EQ(std::string(TrimAnswerText(buffer.data())), c.out) << "[" << c.in << "]";
    }
}

TEST(AnsiToWide, ConvertsEveryByteAndZeroTerminates) {
    const WideText w = AnsiToWide("\xC0\xE1\xE2 x\xB8", 6);
    EXPECT_EQ(std::u16string(w.get()), u"Абв xё");
    const WideText empty = AnsiToWide("", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], 0);
}

// One line per case after the two range lines.
TEST_F(Parser, FieldsAnswersAndTrimming) {
    struct Case {
        std::string line;
        int ticket, number;
        const char* picture;
        int correct;
        const char* hint;
        const char* text;
        std::vector<std::string> answers;
    } cases[] = {
        {"1|1|p1|2|Hint.|Text.|Yes.|No.\n", 1, 1, "p1", 2, "Hint.", "Text.", {"Yes", "No"}},
        {"1|2||1| h | t |  two blanks| one\r\n", 1, 2, "", 1, " h ", " t ", {" two blanks", "one"}},
        {"1|3|x|3|h|t|a. |.|\r\n", 1, 3, "x", 3, "h", "t", {"a. ", ".", "\r"}},
        {"1|4|x|1|h|t|a|b|\n", 1, 4, "x", 1, "h", "t", {"a", "b", "\n"}},
        {"1|5|x|6|h|t|1|2|3|4|5|6\n", 1, 5, "x", 6, "h", "t", {"1", "2", "3", "4", "5", "6"}},
        {"1|6|x|6|h|t|1|2|3|4|5|6|tail|more\n",
         1,
         6,
         "x",
         6,
         "h",
         "t",
         {"1", "2", "3", "4", "5", "6"}},
        {"1|7|x|0|h|t||\n", 1, 7, "x", 0, "h", "t", {"", "\n"}},
        {"  2 | 20abc|pic name|+1x|h|t|a|b", 2, 20, "pic name", 1, "h", "t", {"a", "b"}},
        {"40|20|p|9|h|t|a|b\n", 40, 20, "p", 9, "h", "t", {"a", "b"}},
        {"3|1|\xD0\xE8\xF1|1|\xCF|\xC2\xEE\xEF\xF0\xEE\xF1|\xC4\xE0.|\xCD\xE5\xF2\n",
         3,
         1,
         "Рис",
         1,
         "П",
         "Вопрос",
         {"Да", "Нет"}},
    };
    std::string file = "1\r\n40\r\n";
    for (const Case& c : cases) file += c.line + (c.line.back() == '\n' ? "" : "\n");
    Parse(file);
    EXPECT_EQ(bank->firstTicket, 1);
    EXPECT_EQ(bank->lastTicket, 40);
    for (const Case& c : cases) {
        const Question& q = bank->tickets[c.ticket - 1].questions[c.number - 1];
        SCOPED_TRACE(c.line);
        EXPECT_EQ(q.ticket, c.ticket);
        EXPECT_EQ(q.number, c.number);
        EXPECT_EQ(test::Utf8(q.pictureName.get()), c.picture);
        EXPECT_EQ(q.correctAnswer, c.correct);
        EXPECT_EQ(test::Utf8(q.hint.get()), c.hint);
        EXPECT_EQ(test::Utf8(q.text.get()), c.text);
        EXPECT_EQ(Answers(q), c.answers);
        EXPECT_EQ(q.picturePath, nullptr);
    }
    EXPECT_EQ(Filled(), static_cast<int>(std::size(cases)));
}

TEST_F(Parser, LinesTheBankCannotHoldAreSkippedWhole) {
    const std::string longTail = "5|5|p|1|h|t|a|b";  // what the tail of an overlong line says
    const std::string overlong = "5|4|p|1|h|t|a|" + std::string(3100, 'x') + longTail;
    std::string file = "1\n40\n";
    file += "0|1|p|1|h|t|a|b\n";   // ticket 0
    file += "41|1|p|1|h|t|a|b\n";  // ticket 41
    file += "-1|1|p|1|h|t|a|b\n";
    file += "1|0|p|1|h|t|a|b\n";   // question 0
    file += "1|21|p|1|h|t|a|b\n";  // question 21
    file += "99999999999|1|p|1|h|t|a|b\n";
    file += "2|2|p|1|h|t|a\n";  // six separators
    file += "2|3\n";
    file += "no separator here\n\n";
    file += overlong + "\n";
    const std::size_t prefix = std::string("6|6|p|1|h|t|a|").size();
    file += "6|6|p|1|h|t|a|" + std::string(2999 - prefix, 'y') + "\n";  // 3000 bytes with its break
    file += "7|7|p|1|h|t|a|" + std::string(2998 - prefix, 'z') + "\n";  // 2999: fits
    file += "8|8|p|1|h|t|a|b";                                          // last line, no break
    Parse(file);
    EXPECT_EQ(Filled(), 2);
    EXPECT_EQ(bank->tickets[6].questions[6].ticket, 7);
    ASSERT_EQ(Answers(bank->tickets[6].questions[6]).size(), 2u);
    EXPECT_EQ(Answers(bank->tickets[6].questions[6])[1].size(), 2998u - prefix);
    EXPECT_EQ(bank->tickets[7].questions[7].ticket, 8);
    EXPECT_EQ(Answers(bank->tickets[7].questions[7]), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(bank->tickets[4].questions[4].ticket, 0);  // the tail of the overlong line
    EXPECT_EQ(bank->tickets[4].questions[3].ticket, 0);
    EXPECT_EQ(bank->tickets[5].questions[5].ticket, 0);
}

TEST_F(Parser, ALaterLineReplacesTheWholeRecord) {
    Parse("1\n40\n1|1|p|1|h|t|a|b|c|d\n1|1|q|2|h2|t2|x|y\n");
    EXPECT_EQ(Answers(bank->tickets[0].questions[0]), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(test::Utf8(bank->tickets[0].questions[0].pictureName.get()), "q");
}

TEST_F(Parser, ShortFilesKeepTheRangeTheyHave) {
    Parse("");
    EXPECT_EQ(bank->firstTicket, 0);
    EXPECT_EQ(bank->lastTicket, 0);
    Parse("3\r\n");
    EXPECT_EQ(bank->firstTicket, 3);
    EXPECT_EQ(bank->lastTicket, 0);
    Parse(" 2\r\n7x\r\n");
    EXPECT_EQ(bank->firstTicket, 2);
    EXPECT_EQ(bank->lastTicket, 7);
    EXPECT_EQ(Filled(), 0);
}

TEST_F(Parser, ParsingAgainStartsFromZeroAndAMissingFileGivesZero) {
    Parse("1\n40\n1|1|p|1|h|t|a|b\n");
    EXPECT_EQ(Filled(), 1);
    ParseQuestionFile(test::Wide(dir + "missing.txt").c_str(), *bank);
    EXPECT_EQ(Filled(), 0);
    EXPECT_EQ(bank->firstTicket, 0);
    const Question& q = bank->tickets[0].questions[0];
    EXPECT_EQ(q.text, nullptr);
    EXPECT_EQ(q.answers[0], nullptr);
    EXPECT_EQ(q.correctAnswer, 0);
}

}  // namespace
