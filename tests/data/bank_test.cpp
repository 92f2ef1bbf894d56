// Loading the bank from a container.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/question_bank.h"
#include "data/question_parser.h"
#include "support.h"

namespace {

class Bank : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        dir = test::FreshDir();
    }
    bool Load(const std::vector<ContainerInput>& entries) {
        std::string error;
        EXPECT_TRUE(WriteContainer(dir + "container.bin", entries, &error)) << error;
        return LoadBank(*bank, test::WideCopy(dir + "container.bin"));
    }
    std::string dir;
    std::unique_ptr<QuestionBank> bank = std::make_unique<QuestionBank>();
};

TEST_F(Bank, PartialFileLoadsLeavesEmptyPlacesZeroAndNoQuestionFile) {
    const std::string questions = "1\n2\n2|5|pic|1|h|t|a|b\n1|1||2|h|t|a|b|c\n";
    ASSERT_TRUE(
        Load({{"pic.j", {1, 2}}, {"exam.txt", test::Bytes(questions.begin(), questions.end())}}));
    EXPECT_EQ(bank->firstTicket, 1);
    EXPECT_EQ(bank->lastTicket, 2);
    EXPECT_EQ(bank->tickets[1].questions[4].ticket, 2);
    EXPECT_EQ(bank->tickets[0].questions[0].correctAnswer, 2);
    int filled = 0;
    for (const Ticket& t : bank->tickets) {
        for (const Question& q : t.questions) {
            EXPECT_EQ(q.picturePath, nullptr);
            if (q.ticket != 0) {
                ++filled;
                continue;
            }
            EXPECT_EQ(q.number, 0);
            EXPECT_EQ(q.text, nullptr);
            EXPECT_EQ(q.pictureName, nullptr);
            EXPECT_EQ(q.answers[0], nullptr);
            EXPECT_EQ(q.correctAnswer, 0);
        }
    }
    EXPECT_EQ(filled, 2);
    EXPECT_FALSE(test::Exists(test::ProcessTemp() + "exam.txt"));
    EXPECT_FALSE(test::Exists(test::ProcessTemp() + "header.tmp"));
    ASSERT_NE(bank->container, nullptr);
    EXPECT_NE(bank->container->mainStream, nullptr);
    EXPECT_EQ(bank->container->headerStream, nullptr);
}

TEST_F(Bank, FailsWithoutQuestionFileOrContainer) {
    EXPECT_FALSE(Load({{"exam.TXT", {'1'}}, {"other", {}}}));
    EXPECT_FALSE(LoadBank(*bank, test::WideCopy(dir + "missing.bin")));
    test::WriteText(dir + "foreign.bin", "FRUFRU plain text, not scrambled\n");
    EXPECT_FALSE(LoadBank(*bank, test::WideCopy(dir + "foreign.bin")));
    EXPECT_EQ(bank->firstTicket, 0);
}

// The digest names the question set in the learner's files, so its values
// are fixed: the same bytes give these on every machine and in every version.
TEST(BankDigest, KnownValues) {
    const struct {
        const char* bytes;
        std::uint64_t digest;
    } cases[] = {
        {"", 0x877e2011d918dd23ull},
        {"1", 0x411f85f2226d75a6ull},
        {"1\n40\n", 0x08d2dc99110e1543ull},
        {"abcdefgh", 0x2502d226f6f401deull},
        {"abcdefghi", 0x4352c28919108ec1ull},
        {"1\n2\n1|1||1|hint|text|a|b\r\n", 0x706b151a1cee9bc8ull},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes);
        EXPECT_EQ(DigestOfBytes(bytes, std::strlen(c.bytes)), c.digest) << c.bytes;
    }
}

// The load takes the digest line by line while the texts are written over
// the file's bytes: the digest is still that of the bytes as read, and the
// texts are those of the same bytes parsed from a block of their own.
TEST_F(Bank, DigestAndTextsAreThoseOfTheQuestionFileAsRead) {
    // Texts long enough for those of later lines to reach the bytes of the
    // earlier ones; a line stays within the longest the parser takes.
    const std::string longText(1400, '\xe0');
    const std::string overlong = "1|3||1|" + std::string(3100, 'x') + "|t|a|b\n";
    const std::vector<std::string> files = {
        "1",
        "1\n40",
        "1\n40\n",
        "1\n2\n1|1||1|h|t|a|b",
        "1\n2\n1|1|p|1|" + longText + "|" + longText + "|a|b|c|d\r\n2|20||2|" + longText +
            "|" + longText + "|a|b\r\n2|19||2|h|" + longText + "|a\r\n",
        "1\n1\n" + overlong + "1|2||1|" + longText + "|t|a|b\n" + overlong,
        "1\n1\n1|1||1|h|t|a|b\n1|1||2|" + longText + "|" + longText + "|c|d|e|f|g|h\n1|4",
        // Last answers that reach the line's end: a line feed alone, and a
        // long one on a last line without a line feed.
        "1\n1\n1|1||1|" + longText + "|t|a|\n1|2||1|" + longText + "|" + longText + "|a|" +
            std::string(200, '\xf1'),
    };
    const auto texts = [](const QuestionBank& b) {
        std::vector<std::u16string> out;
        for (const Ticket& t : b.tickets) {
            for (const Question& q : t.questions) {
                for (const BankText* text : {&q.pictureName, &q.hint, &q.text})
                    out.push_back(*text ? std::u16string(text->get()) : u"-");
                for (const BankText& a : q.answers) out.push_back(a ? std::u16string(a.get()) : u"-");
            }
        }
        return out;
    };
    for (const std::string& file : files) {
        ASSERT_TRUE(Load({{"exam.txt", test::Bytes(file.begin(), file.end())}})) << file.size();
        EXPECT_EQ(bank->questionFileDigest,
                  DigestOfBytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()))
            << file.size();
        auto apart = std::make_unique<QuestionBank>();
        ParseQuestionText(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), *apart);
        EXPECT_EQ(texts(*bank), texts(*apart)) << file.size();
    }
}

}  // namespace
