// Loading the bank from a container.
#include <gtest/gtest.h>

#include "data/container_writer.h"
#include "data/question_bank.h"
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

}  // namespace
