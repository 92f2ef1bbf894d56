// The exercise engine end to end on a test container whose correct answers
// read "Верный ответ": runs, mistakes, hints, the exam limit, digit keys,
// the statistics page and the statistics file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "data/scramble.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr const char* PASSED = "box \"Вирескален\" \"Поздравляем! Экзамен успешно сдан!\"";
constexpr const char* FAILED = "box \"Вирескален\" \"Экзамен не сдан! Попробуйте еще раз!\"";

// A session on a fresh app folder with the test container.
class RunTest : public ::testing::Test {
protected:
    AppFolder app{true};
    Session s{app};

    // The digit of the correct answer of the question on screen.
    int RightKey() {
        const int k = ButtonWithText(s.Widgets(), "Верный ответ");
        EXPECT_GT(k, 0) << "no correct answer on screen";
        return k;
    }
    int WrongKey() {
        const int right = RightKey();
        return right == 1 ? 2 : 1;
    }
    // Answers and returns the lines up to the next state line.
    std::vector<std::string> Answer(bool right) {
        s.Send("key " + std::to_string(right ? RightKey() : WrongKey()));
        return s.Sync();
    }
    void StartOnTicket(const char* command, int ticket) {
        s.Send(std::string("command ") + command);
        ASSERT_EQ(Field(s.State(), "question"), "-");
        const std::vector<std::string> w = s.Widgets();
        ASSERT_EQ(w.size(), 3u);
        EXPECT_EQ(w[1], "TextLabel y=2 h=20 text=\"Выберите билет\"");
        // The grid at y 22 fills the 269-pixel client: cells 28 high, 242 in all.
        EXPECT_EQ(w[2], "TicketGrid y=22 h=242");
        // Ticket t: column (t-1) mod 5, row (t-1) div 5; cells 45 × 28 from x 3.
        const int column = (ticket - 1) % 5, row = (ticket - 1) / 5;
        const int x = 3 + 47 * column + 20, y = 26 + 22 + 30 * row + 14;
        s.Send("tap " + std::to_string(x) + " " + std::to_string(y));
        ASSERT_EQ(Field(s.State(), "question"), std::to_string(ticket) + "-1");
    }
    std::vector<std::uint8_t> PlainSettings() {
        std::ifstream in(app.Dir() / "vireskal.cfg", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        DeriveScrambleTable();
        ScrambleBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
        return bytes;
    }
};

TEST_F(RunTest, ExamPassedWithTwoWrongAnswers) {
    StartOnTicket("32772", 7);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(Field(s.State(), "question"), "7-" + std::to_string(n));
        const std::vector<std::string> lines = Answer(n > 2);
        if (n < 20) {
            EXPECT_TRUE(LinesStarting(lines, "box ").empty()) << "after question " << n;
        } else {
            ASSERT_EQ(LinesStarting(lines, PASSED).size(), 1u);
        }
    }
    s.Send("box OK");
    const std::string state = s.State();
    EXPECT_EQ(Field(state, "mode"), "3");
    EXPECT_EQ(Field(state, "mistakes"), "0");
    EXPECT_EQ(Field(state, "question"), "-");
    EXPECT_EQ(Field(state, "clock"), "0");
    EXPECT_EQ(s.Widgets().size(), 6u);  // the main page
}

TEST_F(RunTest, ExamFailedAtTheThirdWrongAnswerWithoutTheLaterQuestions) {
    StartOnTicket("32772", 12);
    for (int n = 1; n <= 15; ++n) {
        ASSERT_EQ(Field(s.State(), "question"), "12-" + std::to_string(n));
        const bool wrong = n == 4 || n == 9 || n == 15;
        const std::vector<std::string> lines = Answer(!wrong);
        EXPECT_TRUE(LinesStarting(lines, "box \"Неверно\"").empty());  // no hints in an exam
        if (n < 15) {
            EXPECT_TRUE(LinesStarting(lines, "box ").empty());
        } else {
            ASSERT_EQ(LinesStarting(lines, FAILED).size(), 1u);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(Field(lines.back(), "question"), "-");
            EXPECT_EQ(Field(lines.back(), "clock"), "0");
        }
    }
    s.Send("box OK");
    const std::string state = s.State();
    EXPECT_EQ(Field(state, "mode"), "3");
    EXPECT_EQ(Field(state, "mistakes"), "0");
}

TEST_F(RunTest, ExamFailedByTimeAtTheFirstTickAtOrAfter1200SecondsButNotOnTheChooser) {
    s.Send("command 32772");
    s.Send("wait 1500");  // the chooser: no clock, no limit
    std::vector<std::string> lines = s.Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "2");
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "question"), "1-1");
    s.Send("wait 1199");
    lines = s.Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "elapsed"), "00:19:59");
    s.Send("wait 1");
    lines = s.Sync();
    ASSERT_EQ(LinesStarting(lines, FAILED).size(), 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "clock"), "0");
    s.Send("box OK");
    EXPECT_EQ(Field(s.State(), "mode"), "3");
}

// Only the exam has a time limit: training and learning runs go on past it.
TEST(RunLimits, TrainingAndLearningHaveNoTimeLimit) {
    for (const char* command : {"command 32771", "command 32773"}) {
        AppFolder app{true};
        Session s{app};
        s.Send(command);
        if (std::string(command) == "command 32773") s.Send("key Return");  // ticket 1
        const std::string question = Field(s.State(), "question");
        ASSERT_NE(question, "-") << command;
        s.Send("wait 1500");
        const std::vector<std::string> lines = s.Sync();
        ASSERT_FALSE(lines.empty()) << command;
        EXPECT_TRUE(LinesStarting(lines, "box ").empty()) << command;
        EXPECT_EQ(Field(lines.back(), "question"), question) << command;
        EXPECT_EQ(Field(lines.back(), "clock"), "1") << command;
        EXPECT_EQ(Field(lines.back(), "elapsed"), "00:25:00") << command;
    }
}

TEST_F(RunTest, LearningFailedByRepeatedWrongAnswersOnOneQuestion) {
    StartOnTicket("32773", 5);
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(Field(s.State(), "question"), "5-" + std::to_string(n));
        if (n == 7) {
            for (int i = 0; i < 3; ++i) {
                const std::vector<std::string> lines = Answer(false);
                ASSERT_EQ(
                    LinesStarting(lines, "box \"Неверно\" \"Подсказка к вопросу 5-7.\"").size(),
                    1u);
                s.Send("box OK");
                EXPECT_EQ(Field(s.State(), "question"), "5-7");
            }
        }
        const std::vector<std::string> lines = Answer(true);
        if (n == 20) {
            ASSERT_EQ(LinesStarting(lines, FAILED).size(), 1u);
        }
    }
    s.Send("box OK");
    EXPECT_EQ(Field(s.State(), "mode"), "3");
}

TEST_F(RunTest, TrainingWrongAnswerShowsTheHintAndTheSameQuestionInANewOrder) {
    s.Send("command 32771");
    const std::string first = Field(s.State(), "question");
    ASSERT_NE(first, "-");
    ASSERT_NE(first, "1-1");  // the first training question is never 1-1
    bool orderChanged = false;
    for (int attempt = 0; attempt < 4 && !orderChanged; ++attempt) {
        const int before = RightKey();
        const std::vector<std::string> lines = Answer(false);
        ASSERT_EQ(LinesStarting(lines, "box \"Неверно\" \"Подсказка к вопросу " + first + ".\" 0x")
                      .size(),
                  1u);
        s.Send("box OK");
        EXPECT_EQ(Field(s.State(), "question"), first);
        orderChanged = RightKey() != before;
    }
    EXPECT_TRUE(orderChanged);
    EXPECT_NE(Field(s.State(), "mistakes"), "0");
    // A right answer moves on to another question.
    Answer(true);
    EXPECT_NE(Field(s.State(), "question"), first);
}

// A command that reaches the program while the hint box is open (a script
// can send one; the box is modal in the window) is handled behind the box.
// A confirmed switch leaves the run: closing the hint then shows no result
// and keeps the new mode's page; a declined one keeps the run and asks the
// same question again.
TEST_F(RunTest, CommandBehindTheHintBoxEitherLeavesTheRunOrKeepsIt) {
    struct Case {
        const char* run;      // 32771 training, 32773 learning (ticket 3)
        const char* command;  // picked while the hint is open
        const char* answer;   // to the question before leaving
        const char* mode;     // afterwards
    };
    const Case cases[] = {
        {"32771", "32772", "Yes", "2"}, {"32773", "32772", "Yes", "2"},
        {"32773", "32788", "Yes", "6"}, {"32771", "32771", "Yes", "0"},
        {"32773", "32773", "Yes", "1"}, {"32771", "32772", "No", "0"},
        {"32773", "32788", "No", "1"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.run) + " " + c.command + " " + c.answer;
        if (std::string(c.run) == "32773") StartOnTicket("32773", 3);
        else s.Send("command 32771");
        const std::string question = Field(s.State(), "question");
        ASSERT_NE(question, "-") << what;
        std::vector<std::string> lines = Answer(false);
        ASSERT_EQ(LinesStarting(lines, "box \"Неверно\"").size(), 1u) << what;
        s.Send(std::string("command ") + c.command);
        s.Send(std::string("box ") + c.answer);
        s.Send("box OK");  // the hint
        lines = s.Sync();
        // Only the question before leaving: no result box.
        EXPECT_EQ(LinesStarting(lines, "box ").size(), 1u) << what;
        EXPECT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Завершить ").size(), 1u) << what;
        ASSERT_FALSE(lines.empty()) << what;
        const std::string state = lines.back();
        EXPECT_EQ(Field(state, "mode"), c.mode) << what;
        if (std::string(c.answer) == "No") {
            EXPECT_EQ(Field(state, "question"), question) << what;
            EXPECT_EQ(Field(state, "mistakes"), "1") << what;
        } else {
            EXPECT_EQ(Field(state, "mistakes"), "0") << what;
            EXPECT_EQ(Field(state, "question") == "-", std::string(c.mode) != "0") << what;
        }
        // Back to the main page for the next case.
        s.Send("command 32790");
        if (Field(s.State(), "mode") != "4") s.Send("box Yes");
        ASSERT_EQ(Field(s.State(), "mode"), "4") << what;
    }
}

// The same behind the result box of a run that ended: the mode picked there
// stays, the run's end does not take it back to the main page.
TEST_F(RunTest, CommandBehindTheResultBoxKeepsTheModeItChose) {
    StartOnTicket("32773", 4);
    std::vector<std::string> lines;
    for (int n = 1; n <= 20; ++n) lines = Answer(true);
    ASSERT_EQ(LinesStarting(lines, PASSED).size(), 1u);
    s.Send("command 32772");
    s.Send("box Yes");
    s.Send("box OK");  // the result
    lines = s.Sync();
    EXPECT_EQ(LinesStarting(lines, "box ").size(), 1u);  // only the question before leaving
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "2");
    EXPECT_EQ(Field(lines.back(), "question"), "-");
    EXPECT_EQ(s.Widgets().back(), "TicketGrid y=22 h=242");
}

TEST_F(RunTest, ExamCommandDuringAnExamAnsweredNoKeepsTheExamAndRestartsItsClock) {
    StartOnTicket("32772", 1);
    Answer(false);
    s.Send("wait 100");
    EXPECT_EQ(Field(s.State(), "elapsed"), "00:01:40");
    s.Send("command 32772");
    std::vector<std::string> lines = s.Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Завершить экзамен?\" 0x34").size(), 1u);
    s.Send("box No");
    const std::string state = s.State();
    EXPECT_EQ(Field(state, "mode"), "2");
    EXPECT_EQ(Field(state, "mistakes"), "1");
    EXPECT_EQ(Field(state, "question"), "1-2");
    EXPECT_EQ(Field(state, "elapsed"), "00:00:00");
    // Yes leaves the exam for a new chooser without any result.
    s.Send("command 32772");
    s.Send("box Yes");
    lines = s.Sync();
    EXPECT_TRUE(LinesStarting(lines, FAILED).empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "question"), "-");
    EXPECT_EQ(Field(lines.back(), "mistakes"), "0");
}

TEST_F(RunTest, DigitKeysAnswerOnlyWithAnAnswerOfThatNumber) {
    StartOnTicket("32773", 2);
    const std::vector<std::uint8_t> before = PlainSettings();
    for (const char* key : {"5", "6", "7", "0"}) {
        s.Send(std::string("key ") + key);
        const std::vector<std::string> lines = s.Sync();
        EXPECT_TRUE(LinesStarting(lines, "box ").empty()) << key;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Field(lines.back(), "question"), "2-1") << key;
    }
    EXPECT_EQ(PlainSettings(), before);
    Answer(true);
    EXPECT_EQ(Field(s.State(), "question"), "2-2");
}

TEST_F(RunTest, ReturnTogglesFullScreenOnTheMainPageAndChoosesOnTheChooser) {
    s.Send("key Return");
    EXPECT_EQ(Field(s.State(), "fullscreen"), "1");
    s.Send("key Return");
    s.Send("command 32773");
    s.Send("key Right");
    s.Send("key Down");
    s.Send("key Return");
    const std::string state = s.State();
    EXPECT_EQ(Field(state, "fullscreen"), "0");
    EXPECT_EQ(Field(state, "question"), "7-1");
    EXPECT_EQ(Field(state, "clock"), "1");
}

TEST_F(RunTest, QuestionPageGeometry) {
    StartOnTicket("32773", 2);  // 2-1 has a 200 × 120 picture
    const std::vector<std::string> w = s.Widgets();
    ASSERT_EQ(w.size(), 10u);
    EXPECT_EQ(w[1], "ClockLabel y=2 h=20 text=\"Вопрос 2-1\"");
    EXPECT_EQ(w[2], "ShapeWidget y=22 h=2");
    EXPECT_EQ(w[3], "PictureWidget y=24 h=120");
    EXPECT_EQ(w[4], "Widget y=144 h=2");
    EXPECT_EQ(w[5].rfind("TextLabel y=146 h=", 0), 0u);
    for (int i = 7; i < 10; ++i) {
        ASSERT_EQ(w[i].rfind("Button ", 0), 0u);
        // 36-pixel badges: at least 40 high, above the 35 of a 320-pixel screen.
        EXPECT_NE(w[i].find(" h=40 "), std::string::npos) << w[i];
    }
    Answer(true);
    const std::vector<std::string> next = s.Widgets();
    ASSERT_GE(next.size(), 4u);
    EXPECT_EQ(next[3], "Widget y=24 h=2");  // no picture: the spacer follows the line
}

TEST_F(RunTest, StatisticsFileChangesAfterEveryAnswerAtTheEntryOfTheQuestion) {
    StartOnTicket("32773", 12);
    std::vector<std::uint8_t> before = PlainSettings();
    ASSERT_EQ(before.size(), 3224u);
    for (int n = 1; n <= 7; ++n) {
        const bool right = n != 3;
        Answer(right);
        if (!right) {
            s.Send("box OK");
            Answer(true);
        }
        const std::vector<std::uint8_t> after = PlainSettings();
        ASSERT_EQ(after.size(), 3224u);
        const std::size_t entry = 0x14 + 4 * ((12 - 1) * 20 + (n - 1));
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (i < entry || i >= entry + 4) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
        const int asked = after[entry] | (after[entry + 1] << 8);
        const int correct = after[entry + 2] | (after[entry + 3] << 8);
        EXPECT_EQ(asked, right ? 1 : 2) << n;
        EXPECT_EQ(correct, 1) << n;
        before = after;
    }
    // Where the file keeps them, independently of the formula above: ticket
    // 12 question 3 (asked twice, right once) at 0x38C, question 7 at 0x39C.
    const std::vector<std::uint8_t> plain = PlainSettings();
    ASSERT_EQ(plain.size(), 3224u);
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 0x38C, plain.begin() + 0x390),
              (std::vector<std::uint8_t>{2, 0, 1, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + 0x39C, plain.begin() + 0x3A0),
              (std::vector<std::uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(plain[0x3A0], 0);  // question 8 not yet asked
}

// The golden container and statistics file of the data tests, as the
// program opens them: the one question of ticket 1 in a learning run, and
// the statistics page with ticket 12's one learned question.
TEST(GoldenFiles, TheProgramShowsTheirQuestionAndStatistics) {
    AppFolder app;
    fs::copy_file(fs::path(VK_GOLDEN_DIR) / "container.bin", app.Dir() / "container.bin");
    fs::copy_file(fs::path(VK_GOLDEN_DIR) / "vireskal.cfg", app.Dir() / "vireskal.cfg");
    Session s(app);
    s.Send("command 32788");
    const std::vector<std::string> page = s.Widgets();
    ASSERT_EQ(page.size(), 43u);
    EXPECT_NE(page[3].find("text=\"1\" value=0/20"), std::string::npos) << page[3];
    EXPECT_NE(page[14].find("text=\"12\" value=1/20"), std::string::npos) << page[14];
    EXPECT_NE(page[42].find("text=\"40\" value=0/20"), std::string::npos) << page[42];

    s.Send("command 32773");
    s.Send("key Return");
    ASSERT_EQ(Field(s.State(), "question"), "1-1");
    const std::vector<std::string> w = s.Widgets();
    std::vector<std::string> texts, buttons;
    for (const std::string& line : w) {
        if (line.rfind("TextLabel ", 0) == 0) texts.push_back(line);
        if (line.rfind("Button ", 0) == 0) buttons.push_back(line);
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("text=\"Да или нет?\""), std::string::npos) << texts[0];
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(ButtonWithText(w, "Да"), 1);
    EXPECT_EQ(ButtonWithText(w, "Нет"), 2);
}

TEST_F(RunTest, StatisticsPageCountsLearnedQuestionsPerTicket) {
    StartOnTicket("32773", 3);
    for (int n = 1; n <= 20; ++n) {
        const bool right = n > 3;  // 17 learned: pale yellow
        Answer(right);
        if (!right) {
            s.Send("box OK");
            Answer(true);
        }
    }
    s.Send("box OK");
    s.Send("command 32788");
    const std::vector<std::string> w = s.Widgets();
    ASSERT_EQ(w.size(), 43u);
    EXPECT_EQ(w[1].rfind("TextLabel y=2 h=20 text=\"Статистика\"", 0), 0u);
    EXPECT_EQ(w[2], "Widget y=22 h=5");
    EXPECT_NE(w[3].find("text=\"1\" value=0/20"), std::string::npos) << w[3];
    EXPECT_NE(w[5].find("text=\"3\" value=17/20"), std::string::npos) << w[5];
    EXPECT_NE(w[42].find("text=\"40\" value=0/20"), std::string::npos) << w[42];
    // The arrow keys scroll the 40 bars.
    s.Send("key Down");
    const std::vector<std::string> scrolled = s.Widgets();
    ASSERT_FALSE(scrolled.empty());
    EXPECT_EQ(scrolled[0], "panel y=-10");
}

}  // namespace
}  // namespace replay
