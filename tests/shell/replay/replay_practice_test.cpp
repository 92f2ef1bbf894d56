// The practice modes end to end, each case a whole run: the examination
// under today's rule (blocks, additional questions, its time, the result
// page), the mistakes review on a prepared statistics file, the marathon
// across a restart, and the topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "exercise/modes.h"
#include "resources/resource_ids.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr const char* REVIEW_DONE = "box \"Вирескален\" \"Поздравляем! Ошибок больше нет.\"";
constexpr const char* MARATHON_DONE = "box \"Вирескален\" \"Поздравляем! Марафон пройден!\"";
constexpr const char* TOPIC_DONE = "box \"Вирескален\" \"Поздравляем! Тема пройдена!\"";

// A small question set in plain ASCII texts: tickets 1 to lastTicket of 20
// questions, the correct answer "Right", the others "Wrong N"; topics (the
// "topics.txt" entry) only when given; the places named in missing ("T-N")
// left empty.
void WriteSmallContainer(const fs::path& path, int lastTicket, const std::string& topics = {},
                         const std::set<std::string>& missing = {}) {
    DeriveScrambleTable();
    std::string text = "1\n" + std::to_string(lastTicket) + "\n";
    for (int t = 1; t <= lastTicket; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "-" + std::to_string(n);
            if (missing.count(id) != 0) continue;
            const int correct = (t + n) % 3 + 1;
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "||" +
                               std::to_string(correct) + "|Hint " + id + ".|Question " + id + ".";
            for (int a = 1; a <= 3; ++a)
                line += a == correct ? "|Right" : "|Wrong " + std::to_string(a);
            text += line + "\r\n";
        }
    }
    std::vector<ContainerInput> entries{{"exam.txt", {text.begin(), text.end()}}};
    if (!topics.empty()) entries.push_back({"topics.txt", {topics.begin(), topics.end()}});
    std::string error;
    ASSERT_TRUE(WriteContainer(path.string(), entries, &error)) << error;
}

// The texts of the widgets on screen, in order (panel line left out).
std::vector<std::string> Texts(const std::vector<std::string>& widgets) {
    std::vector<std::string> out;
    for (const std::string& w : widgets) {
        const std::size_t at = w.find(" text=\"");
        if (at != std::string::npos) out.push_back(w.substr(at + 7, w.size() - at - 8));
    }
    return out;
}

// The examination rule's figures: blocks of five questions, 20 minutes, five
// more for each block of additional questions.
constexpr int EXAM_BLOCK_SIZE = 5;
constexpr int EXAM_MINUTES = 20;
constexpr int EXTRA_MINUTES_PER_BLOCK = 5;

class PracticeTest : public ::testing::Test {
protected:
    // The replay tests' container (40 tickets, "Верный ответ") unless a
    // writer is given.
    void Open(void (*write)(const fs::path&) = nullptr) {
        if (write != nullptr) write(app.Dir() / "container.bin");
        else WriteTestContainer(app.Dir() / "container.bin");
        Restart();
    }
    void Restart() {
        s.reset();
        s = std::make_unique<Session>(app);
    }
    int KeyOf(bool right) {
        const std::vector<std::string> w = s->Widgets();
        int k = ButtonWithText(w, "Верный ответ");
        if (k == 0) k = ButtonWithText(w, "Right");
        EXPECT_GT(k, 0) << "no correct answer on screen";
        return right ? k : (k == 1 ? 2 : 1);
    }
    // Answers and returns the lines up to the next state line (the last).
    std::vector<std::string> Answer(bool right) {
        s->Send("key " + std::to_string(KeyOf(right)));
        return s->Sync();
    }
    std::string Question() { return Field(s->State(), "question"); }
    void Command(const char* id) { s->Send(std::string("command ") + id); }
    void ChooseTicket(int ticket) {
        const int column = (ticket - 1) % 5, row = (ticket - 1) / 5;
        s->Send("tap " + std::to_string(3 + 47 * column + 20) + " " +
                std::to_string(26 + 22 + 30 * row + 14));
        ASSERT_EQ(Question(), std::to_string(ticket) + "-1");
    }
    // The exam's twenty questions of ticket, wrong where wrong says; stops
    // early when the run ends. Returns the lines after the last answer.
    std::vector<std::string> MainQuestions(int ticket, const std::set<int>& wrong) {
        std::vector<std::string> lines;
        for (int n = 1; n <= 20; ++n) {
            EXPECT_EQ(Question(), std::to_string(ticket) + "-" + std::to_string(n));
            lines = Answer(wrong.count(n) == 0);
            EXPECT_TRUE(LinesStarting(lines, "box ").empty()) << "a box after question " << n;
            if (lines.empty()) {
                ADD_FAILURE() << "no state line after question " << n;
                break;
            }
            if (Field(lines.back(), "mode") != "8") break;
        }
        return lines;
    }
    // Answers the additional questions right until the exam ends; returns
    // them ("T-N") in the order asked, and checks the header's count of them.
    std::vector<std::string> AdditionalQuestions() {
        std::vector<std::string> asked;
        while (Field(s->State(), "mode") == "8" && asked.size() < 4 * EXAM_BLOCK_SIZE) {
            asked.push_back(Question());
            const std::vector<std::string> texts = Texts(s->Widgets());
            EXPECT_FALSE(texts.empty());
            if (texts.empty()) break;
            const std::string header = texts[0];
            const std::string count =
                "Дополнительный вопрос " + std::to_string(asked.size()) + " из ";
            EXPECT_NE(header.find(count), std::string::npos) << header;
            lastAdditionalHeader = header;
            Answer(true);
        }
        return asked;
    }
    std::string lastAdditionalHeader;
    // The ticket number of a question field "T-N", and N.
    static int TicketOf(const std::string& q) { return std::stoi(q.substr(0, q.find('-'))); }
    static int NumberOf(const std::string& q) { return std::stoi(q.substr(q.find('-') + 1)); }

    void WriteStatistics(const std::map<int, std::pair<int, int>>& stats) {
        std::vector<std::uint8_t> record(3224, 0);
        for (const auto& [entry, counts] : stats) {
            const std::size_t at = 0x14 + 4 * static_cast<std::size_t>(entry);
            record[at] = static_cast<std::uint8_t>(counts.first);
            record[at + 1] = static_cast<std::uint8_t>(counts.first >> 8);
            record[at + 2] = static_cast<std::uint8_t>(counts.second);
            record[at + 3] = static_cast<std::uint8_t>(counts.second >> 8);
        }
        DeriveScrambleTable();
        ScrambleBytes(record.data(), static_cast<std::int32_t>(record.size()), 0);
        std::ofstream(app.Dir() / "vireskal.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()),
                   static_cast<std::streamsize>(record.size()));
    }
    std::pair<int, int> Counters(int entry) {
        std::ifstream in(app.Dir() / "vireskal.cfg", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        DeriveScrambleTable();
        ScrambleBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
        const std::size_t at = 0x14 + 4 * static_cast<std::size_t>(entry);
        return {bytes[at] | bytes[at + 1] << 8, bytes[at + 2] | bytes[at + 3] << 8};
    }

    AppFolder app{false};
    std::unique_ptr<Session> s;
};

// --- The examination under today's rule --------------------------------------

TEST_F(PracticeTest, OfficialExamWithoutMistakePassesAfterTwenty) {
    Open();
    Command("32810");
    EXPECT_EQ(Texts(s->Widgets())[0], "Выберите билет");
    ChooseTicket(9);
    EXPECT_EQ(Field(s->State(), "mode"), "8");
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 9-1");
    const std::vector<std::string> lines = MainQuestions(9, {});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    EXPECT_EQ(Field(lines.back(), "clock"), "0");
    const std::vector<std::string> texts = Texts(s->Widgets());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Экзамен сдан");
    EXPECT_EQ(texts[1], "Ошибок нет");
    EXPECT_EQ(texts[2], "Правильных ответов: 20 из 20");
    EXPECT_EQ(Counters((9 - 1) * 20 + 4), std::make_pair(1, 1));  // every answer counted
}

TEST_F(PracticeTest,
       OfficialExamOneMistakeInBlock2BringsFiveQuestionsOfOneOtherTicketAndFiveMinutes) {
    Open();
    Command("32810");
    ChooseTicket(7);
    MainQuestions(7, {7});
    // The additional questions: positions 6 to 10 of one other ticket.
    std::string q = Question();
    const int other = TicketOf(q);
    EXPECT_NE(other, 7);
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос " + q + "\\nДополнительный вопрос 1 из 5");
    // The limit is 1500 seconds now: past 1200 the exam goes on.
    s->Send("wait 1300");
    EXPECT_EQ(Field(s->State(), "mode"), "8");
    std::vector<std::string> lines;
    for (int n = 6; n <= 10; ++n) {
        EXPECT_EQ(Question(), std::to_string(other) + "-" + std::to_string(n));
        lines = Answer(true);
        EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    std::vector<std::string> texts = Texts(s->Widgets());
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[6].rfind("Ваш ответ: Ответ ", 0), 0u) << texts[6];  // the wrong answer picked
    texts[6] = "-";
    const std::vector<std::string> expected = {
        "Экзамен сдан",
        "Дополнительные вопросы решены без ошибок",
        "Правильных ответов: 24 из 25",
        "Ошибки",
        "Вопрос 7-7",
        "Текст вопроса 7-7.",
        "-",
        "Правильный ответ: Верный ответ",
        "Подсказка: Подсказка к вопросу 7-7.",
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Counters(6 * 20 + 6), std::make_pair(1, 0));
}

TEST_F(PracticeTest, OfficialExamMistakesInBlocks1And4BringTenQuestionsBlockByBlock) {
    Open();
    Command("32810");
    ChooseTicket(20);
    MainQuestions(20, {3, 17});
    std::vector<std::string> seen;
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) {
        const std::string q = Question();
        seen.push_back(q);
        EXPECT_EQ(Texts(s->Widgets())[0],
                  "Вопрос " + q + "\\nДополнительный вопрос " + std::to_string(i) + " из 10");
        lines = Answer(true);
    }
    const int first = TicketOf(seen[0]), second = TicketOf(seen[5]);
    EXPECT_NE(first, 20);
    EXPECT_NE(second, 20);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(TicketOf(seen[static_cast<std::size_t>(i)]), i < 5 ? first : second);
        EXPECT_EQ(NumberOf(seen[static_cast<std::size_t>(i)]), i < 5 ? i + 1 : i + 11);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен сдан");
    EXPECT_EQ(texts[2], "Правильных ответов: 28 из 30");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Правильный ответ: Верный ответ"), 2);
}

// On a two-ticket set the additional questions of either ticket's exam all
// come from the other one: never the exam's own ticket, and the last ticket
// of the range can be drawn. Several exams in one run, each with two blocks
// of additional questions.
TEST_F(PracticeTest, OfficialExamAdditionalQuestionsComeOnlyFromTheOtherTicketOfTwo) {
    Open([](const fs::path& path) { WriteSmallContainer(path, 2); });
    for (int exam = 0; exam < 8; ++exam) {
        const int own = 1 + exam % 2, other = 3 - own;
        SCOPED_TRACE("exam " + std::to_string(exam + 1) + " on ticket " + std::to_string(own));
        Command("32810");
        ChooseTicket(own);
        MainQuestions(own, {3, 17});  // one mistake in block 1, one in block 4
        const std::vector<std::string> asked = AdditionalQuestions();
        ASSERT_EQ(asked.size(), 2u * EXAM_BLOCK_SIZE);
        for (const std::string& q : asked) EXPECT_EQ(TicketOf(q), other) << q;
        EXPECT_EQ(Texts(s->Widgets())[0], "Экзамен сдан");
    }
}

// Another ticket's empty places are no additional questions: ticket 2 lacks
// its 7th question, so block 2 brings four, the header counts "из 4", and
// the exam ends after them.
TEST_F(PracticeTest, OfficialExamAdditionalQuestionsSkipTheOtherTicketsEmptyPlaces) {
    Open([](const fs::path& path) { WriteSmallContainer(path, 2, {}, {"2-7"}); });
    Command("32810");
    ChooseTicket(1);
    MainQuestions(1, {8});
    const std::vector<std::string> asked = AdditionalQuestions();
    EXPECT_EQ(asked, (std::vector<std::string>{"2-6", "2-8", "2-9", "2-10"}));
    EXPECT_NE(lastAdditionalHeader.find("Дополнительный вопрос 4 из 4"), std::string::npos)
        << lastAdditionalHeader;
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Экзамен сдан");
    EXPECT_EQ(texts[2], "Правильных ответов: 23 из 24");
}

// The countdown counts the added time from the moment the additional
// questions come: five minutes for each block with a mistake.
TEST_F(PracticeTest, OfficialExamCountdownShowsTheAddedTime) {
    auto Left = [](int seconds) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
        return std::string(text);
    };
    struct Case {
        std::set<int> wrong;
        int blocks;  // of additional questions
    } cases[] = {{{7}, 1}, {{2, 12}, 2}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " block(s) of additional questions");
        Command("32810");
        ChooseTicket(4);
        s->Send("wait 60");
        const int base = EXAM_MINUTES * 60 - 60;
        EXPECT_EQ(Field(s->State(), "left"), Left(base));
        MainQuestions(4, c.wrong);
        ASSERT_EQ(Field(s->State(), "mode"), "8");
        const int added = c.blocks * EXTRA_MINUTES_PER_BLOCK * 60;
        EXPECT_EQ(Field(s->State(), "left"), Left(base + added));
        s->Send("wait 120");
        EXPECT_EQ(Field(s->State(), "left"), Left(base + added - 120));
        AdditionalQuestions();
        EXPECT_EQ(Field(s->State(), "mode"), "3");
    }
}

TEST_F(PracticeTest, OfficialExamFailsAtOnceOnTheDecidingMistake) {
    struct Case {
        std::set<int> wrong;
        int lastAsked;
        const char* reason;
    };
    const Case cases[] = {
        {{11, 13}, 13, "Две ошибки в одном блоке"},
        {{2, 8, 14}, 14, "Три ошибки в основных вопросах"},
    };
    Open();
    for (const Case& c : cases) {
        Command("32810");
        ChooseTicket(3);
        const std::vector<std::string> lines = MainQuestions(3, c.wrong);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Field(lines.back(), "mode"), "3") << c.reason;
        const std::vector<std::string> texts = Texts(s->Widgets());
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(texts[0], "Экзамен не сдан");
        EXPECT_EQ(texts[1], c.reason);
        EXPECT_EQ(texts[2], "Правильных ответов: " + std::to_string(c.lastAsked - c.wrong.size()) +
                                " из " + std::to_string(c.lastAsked));
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Правильный ответ: Верный ответ"),
                  static_cast<long>(c.wrong.size()));
        EXPECT_EQ(texts.back(),
                  "Подсказка: Подсказка к вопросу 3-" + std::to_string(c.lastAsked) + ".");
        // The questions after the deciding one were never asked.
        EXPECT_EQ(Counters(2 * 20 + c.lastAsked).first, 0);
    }
}

TEST_F(PracticeTest, OfficialExamMistakeInTheAdditionalQuestionsFailsAtOnce) {
    Open();
    Command("32810");
    ChooseTicket(1);
    MainQuestions(1, {5});
    const std::string firstAdditional = Question();
    EXPECT_EQ(NumberOf(firstAdditional), 1);
    const std::vector<std::string> lines = Answer(false);
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен не сдан");
    EXPECT_EQ(texts[1], "Ошибка в дополнительных вопросах");
    EXPECT_EQ(texts[2], "Правильных ответов: 19 из 21");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Вопрос " + firstAdditional), texts.end());
}

TEST_F(PracticeTest, OfficialExamTimeRunsOutWithAndWithoutAdditionalQuestions) {
    Open();
    // Without: 1200 seconds, counted from the ticket's choice only.
    Command("32810");
    s->Send("wait 2000");  // the chooser: no time passes
    ChooseTicket(1);
    s->Send("wait 1199");
    EXPECT_EQ(Field(s->State(), "mode"), "8");
    s->Send("wait 1");
    std::vector<std::string> lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен не сдан");
    EXPECT_EQ(texts[1], "Время истекло");
    EXPECT_EQ(texts[2], "Правильных ответов: 0 из 0");

    // With two blocks of additional questions: 1200 + 600 seconds.
    Command("32810");
    ChooseTicket(2);
    MainQuestions(2, {1, 20});
    EXPECT_EQ(NumberOf(Question()), 1);
    s->Send("wait 1799");
    EXPECT_EQ(Field(s->State(), "mode"), "8");
    s->Send("wait 1");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    texts = Texts(s->Widgets());
    EXPECT_EQ(texts[1], "Время истекло");
    EXPECT_EQ(texts[2], "Правильных ответов: 18 из 20");
}

TEST_F(PracticeTest, LeavingTheOfficialExamAsksAndNoKeepsItWithItsClock) {
    Open();
    Command("32810");
    ChooseTicket(1);
    Answer(true);
    s->Send("wait 100");
    Command("32771");
    std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Завершить экзамен?\"").size(), 1u);
    s->Send("box No");
    lines = s->Sync();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "8");
    EXPECT_EQ(Field(lines.back(), "question"), "1-2");
    EXPECT_EQ(Field(lines.back(), "elapsed"), "00:01:40");
    Command("32771");
    s->Send("box Yes");
    EXPECT_EQ(Field(s->State(), "mode"), "0");
}

// --- The other practice modes -------------------------------------------------

TEST_F(PracticeTest, ReviewAsksExactlyTheNotLearnedQuestionsUntilEachWasAnsweredRight) {
    // Not learned: 1-3 (0 of 1), 2-5 (4 of 5, exactly 80 %), 40-20 (1 of 3).
    // Learned: 5-1 (5 of 6). Never asked: everything else.
    WriteStatistics({{2, {1, 0}}, {24, {5, 4}}, {80, {6, 5}}, {799, {3, 1}}});
    Open();
    Command("32811");
    EXPECT_EQ(Field(s->State(), "mode"), "9");
    EXPECT_EQ(Question(), "1-3");
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 1-3\\nПройдено 0, осталось 3");
    Answer(true);
    EXPECT_EQ(Question(), "2-5");
    std::vector<std::string> lines = Answer(false);  // training rules: the hint, the same question
    ASSERT_EQ(LinesStarting(lines, "box \"Неверно\" \"Подсказка к вопросу 2-5.\"").size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Question(), "2-5");
    Answer(true);
    EXPECT_EQ(Question(), "40-20");
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 40-20\\nПройдено 2, осталось 1");
    lines = Answer(true);
    ASSERT_EQ(LinesStarting(lines, REVIEW_DONE).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    EXPECT_EQ(Counters(24), std::make_pair(7, 5));  // counted as usual
    EXPECT_EQ(Counters(80), std::make_pair(6, 5));
}

// The review and the statistics page judge "learned" alike, in whole per
// cent: 161 right of 200 asked (80.5 %) is not learned, 162 of 200 is.
TEST_F(PracticeTest, ReviewUsesTheStatisticsPagesRuleForLearned) {
    WriteStatistics({{0, {200, 161}}, {1, {200, 162}}});
    Open();
    Command("32788");
    const std::vector<std::string> bars = LinesStarting(s->Widgets(), "ProgressBar ");
    ASSERT_FALSE(bars.empty());
    EXPECT_NE(bars[0].find(" value=1/20"), std::string::npos) << bars[0];  // ticket 1: only 1-2
    Command("32811");
    EXPECT_EQ(Question(), "1-1");
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 1-1\\nПройдено 0, осталось 1");
}

// Leaving the review from the menu while the hint box of a wrong answer is
// open: once the box is closed, the page shows the question of the mode
// switched to, the one the program judges, not the review's.
TEST_F(PracticeTest, LeavingTheReviewBehindItsHintBoxShowsTheQuestionNowJudged) {
    WriteStatistics({{24, {5, 4}}});
    Open();
    Command("32811");
    ASSERT_EQ(Question(), "2-5");
    std::vector<std::string> lines = Answer(false);
    ASSERT_EQ(LinesStarting(lines, "box \"Неверно\" ").size(), 1u);
    Command("32772");  // the exam, from the menu, with the hint box still open
    lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Завершить работу над ошибками?\"").size(),
              1u);
    s->Send("box Yes");
    s->Send("box OK");  // the hint box
    const std::string state = s->State();
    EXPECT_EQ(Field(state, "mode"), "2");
    EXPECT_EQ(Field(state, "question"), "-");
    const std::vector<std::string> w = s->Widgets();
    EXPECT_EQ(LinesStarting(w, "TicketGrid ").size(), 1u)
        << "the exam's ticket chooser is not shown";
    for (const std::string& text : Texts(w))
        EXPECT_EQ(text.find("2-5"), std::string::npos) << "the review's question is still shown";
}

TEST_F(PracticeTest, ReviewWithNothingToReviewSaysSoAtOnce) {
    Open();
    Command("32811");
    const std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, REVIEW_DONE).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
}

void TwoTickets(const fs::path& path) { WriteSmallContainer(path, 2); }

TEST_F(PracticeTest, MarathonVisitsEveryQuestionOnceAcrossARestart) {
    Open(TwoTickets);
    std::vector<std::string> seen;
    Command("32812");
    EXPECT_TRUE(LinesStarting(s->Sync(), "box ").empty());  // no marathon to go on with
    for (int i = 0; i < 15; ++i) {
        const std::string q = Question();
        EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос " + q + "\\nПройдено " + std::to_string(i) +
                                              ", осталось " + std::to_string(40 - i));
        if (i == 4) {
            Answer(false);
            s->Send("box OK");
            EXPECT_EQ(Question(), q);  // repeated, not counted as done
        }
        seen.push_back(q);
        Answer(true);
    }
    Command("32777");
    EXPECT_EQ(s->Finish().status, 0);
    ASSERT_TRUE(fs::exists(app.Dir() / "vireskal.mar"));

    Restart();
    Command("32812");
    std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(
        LinesStarting(lines,
                      "box \"Вирескален\" \"Продолжить марафон с того места, где Вы остановились? "
                      "Пройдено 15 из 40.\"")
            .size(),
        1u);
    s->Send("box Yes");
    lines.clear();
    for (int i = 15; i < 40; ++i) {
        seen.push_back(Question());
        lines = Answer(true);
    }
    ASSERT_EQ(LinesStarting(lines, MARATHON_DONE).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    EXPECT_FALSE(fs::exists(app.Dir() / "vireskal.mar"));
    std::set<std::string> all(seen.begin(), seen.end());
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(seen.size(), 40u);
    for (const std::string& q : all) EXPECT_LE(TicketOf(q), 2) << q;
}

TEST_F(PracticeTest, MarathonStartsAfreshOnNoAndOnADamagedFile) {
    Open(TwoTickets);
    Command("32812");
    Answer(true);
    Answer(true);
    Command("32812");  // again: asks to leave, then whether to go on
    s->Send("box Yes");
    std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Продолжить марафон").size(), 1u);
    s->Send("box No");
    EXPECT_EQ(Field(s->State(), "mode"), "10");
    EXPECT_NE(Texts(s->Widgets())[0].find("\\nПройдено 0, осталось 40"), std::string::npos);
    Answer(true);
    Command("32777");
    s->Finish();

    // One byte changed: no question, a fresh marathon.
    {
        std::fstream f(app.Dir() / "vireskal.mar", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(12);
        f.put('\x7f');
    }
    Restart();
    Command("32812");
    lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "10");
    EXPECT_NE(Texts(s->Widgets())[0].find("Пройдено 0, осталось 40"), std::string::npos);
}

// A marathon file whose count of questions done was changed and its
// checksum not: the marathon starts afresh, without asking.
TEST_F(PracticeTest, MarathonFileWithAChangedDoneCountStartsAfresh) {
    Open(TwoTickets);
    Command("32812");
    Answer(true);
    Answer(true);
    Command("32777");
    s->Finish();
    {
        std::fstream f(app.Dir() / "vireskal.mar", std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(8);
        ASSERT_EQ(f.get(), 2);  // done, low byte
        f.seekp(8);
        f.put('\x01');
    }
    Restart();
    Command("32812");
    const std::vector<std::string> lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    EXPECT_EQ(Field(s->State(), "mode"), "10");
    EXPECT_NE(Texts(s->Widgets())[0].find("\\nПройдено 0, осталось 40"), std::string::npos);
}

// A marathon left before its first answer is nothing to go on with.
TEST_F(PracticeTest, AMarathonLeftBeforeItsFirstAnswerIsNotOfferedAgain) {
    Open(TwoTickets);
    Command("32812");
    EXPECT_EQ(Field(s->State(), "mode"), "10");
    Command("32777");
    EXPECT_EQ(s->Finish().status, 0);
    Restart();
    Command("32812");
    const std::vector<std::string> lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    EXPECT_EQ(Field(s->State(), "mode"), "10");
    EXPECT_NE(Texts(s->Widgets())[0].find("\\nПройдено 0, осталось 40"), std::string::npos);
}

void WithTopics(const fs::path& path) {
    WriteSmallContainer(path, 2,
                        "2|3|Знаки\n1|5|Знаки\n1|2|Знаки\n2|20|Разметка\r\n1|1|Разметка\n"
                        "9|1|Нет такого места\nbroken line\n1|99|Знаки\n");
}

// The topics come from the container the run opened, also when another file
// took its name since (a fetch replacing it while the program runs).
TEST_F(PracticeTest, TopicsAreReadFromTheOpenContainerWhenItsFileWasReplaced) {
    Open(WithTopics);
    ASSERT_EQ(Field(s->State(), "mode"), "3");  // started: the container is open
    WriteTestContainer(app.Root() / "other.bin");  // no topics entry
    fs::rename(app.Root() / "other.bin", app.Dir() / "container.bin");
    Command("32813");
    EXPECT_EQ(Texts(s->Widgets()),
              (std::vector<std::string>{"Темы", "Знаки\\nВопросов: 3, выучено: 0",
                                        "Разметка\\nВопросов: 2, выучено: 0"}));
}

TEST_F(PracticeTest, TopicRunVisitsExactlyItsQuestionsInTicketOrder) {
    Open(WithTopics);
    Command("32813");
    EXPECT_EQ(Field(s->State(), "mode"), "11");
    std::vector<std::string> w = s->Widgets();
    const std::vector<std::string> expected = {"Темы", "Знаки\\nВопросов: 3, выучено: 0",
                                               "Разметка\\nВопросов: 2, выучено: 0"};
    ASSERT_EQ(Texts(w), expected);
    // The first topic's button, tapped in its middle (the client starts 26 below the screen top).
    const std::string button = w[3];
    const int y = std::stoi(Field(button, "y")), h = std::stoi(Field(button, "h"));
    s->Send("tap 120 " + std::to_string(26 + y + h / 2));
    EXPECT_EQ(Field(s->State(), "mode"), "12");
    std::vector<std::string> seen;
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
        seen.push_back(Question());
        if (i == 1) {
            Answer(false);
            s->Send("box OK");
        }
        lines = Answer(true);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1-2", "1-5", "2-3"}));
    ASSERT_EQ(LinesStarting(lines, TOPIC_DONE).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "11");
    // 1-5 was answered wrong once: 1 of 2 is not learned.
    EXPECT_EQ(Texts(s->Widgets())[1], "Знаки\\nВопросов: 3, выучено: 2");
}

// Topic names in alphabetical order, Ё and ё right after Е and е (in code
// order they come before А and after я).
TEST_F(PracticeTest, TopicsSortYoRightAfterYe) {
    Open([](const fs::path& path) {
        WriteSmallContainer(path, 1,
                            "1|1|Жесты\n1|2|Ёлочка\n1|3|Езда\n1|4|Вжик\n1|5|Вёдра\n1|6|Вечер\n");
    });
    Command("32813");
    const std::vector<std::string> texts = Texts(s->Widgets());
    std::vector<std::string> names;
    for (std::size_t i = 1; i < texts.size(); ++i)
        names.push_back(texts[i].substr(0, texts[i].find("\\n")));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Вечер", "Вёдра", "Вжик", "Езда", "Ёлочка", "Жесты"}));
}

// Declining to leave a practice run by a classic run command keeps the run
// and its clock, as the examination under today's rule does.
TEST_F(PracticeTest, DecliningToLeaveAPracticeRunKeepsItsClock) {
    struct Case {
        const char* name;
        void (*write)(const fs::path&);
        std::map<int, std::pair<int, int>> statistics;
        hh::UINT command;
        Mode mode;
    };
    const Case cases[] = {
        {"marathon", TwoTickets, {}, IDM_MARATHON, MODE_MARATHON},
        {"review", nullptr, {{2, {1, 0}}, {24, {5, 4}}}, IDM_REVIEW, MODE_REVIEW},
        {"topic run", WithTopics, {}, IDM_TOPICS, MODE_TOPIC_RUN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The learner's files of the last case go, the question set's too:
        // statistics written for this case's set must not be put aside.
        fs::remove(app.Dir() / "vireskal.cfg");
        fs::remove(app.Dir() / "vireskal.mar");
        fs::remove(app.Dir() / "vireskal.set");
        if (!c.statistics.empty()) WriteStatistics(c.statistics);
        Open(c.write);
        Command(std::to_string(c.command).c_str());
        if (c.command == IDM_TOPICS) {
            const std::vector<std::string> w = s->Widgets();
            s->Send("tap 120 " + std::to_string(26 + std::stoi(Field(w[3], "y")) + 5));
        }
        const std::string mode = std::to_string(c.mode);
        ASSERT_EQ(Field(s->State(), "mode"), mode);
        const std::string question = Question();
        s->Send("wait 100");
        for (hh::UINT classic : {IDM_TRAINING, IDM_LEARNING, IDM_EXAM}) {
            Command(std::to_string(classic).c_str());
            ASSERT_EQ(LinesStarting(s->Sync(), "box \"Вирескален\" \"Завершить").size(), 1u);
            s->Send("box No");
            const std::vector<std::string> lines = s->Sync();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(Field(lines.back(), "mode"), mode);
            EXPECT_EQ(Field(lines.back(), "question"), question);
            EXPECT_EQ(Field(lines.back(), "clock"), "1");
            EXPECT_EQ(Field(lines.back(), "elapsed"), "00:01:40") << classic;
        }
        Command("32777");
        s->Finish();
    }
}

TEST_F(PracticeTest, LeavingATopicRunAsks) {
    Open(WithTopics);
    Command("32813");
    const std::vector<std::string> w = s->Widgets();
    s->Send("tap 120 " + std::to_string(26 + std::stoi(Field(w[4], "y")) + 5));
    EXPECT_EQ(Question(), "1-1");
    Command("32788");
    ASSERT_EQ(LinesStarting(s->Sync(), "box \"Вирескален\" \"Завершить тему?\"").size(), 1u);
    s->Send("box Yes");
    EXPECT_EQ(Field(s->State(), "mode"), "6");
}

TEST_F(PracticeTest, AContainerWithoutTopicsSaysSo) {
    Open();
    Command("32813");
    EXPECT_EQ(Texts(s->Widgets()),
              (std::vector<std::string>{"Темы", "В этом наборе вопросов нет тем."}));
    s->Send("key 1");  // no run: the digit keys answer nothing
    EXPECT_EQ(Field(s->State(), "mode"), "11");
}

}  // namespace
}  // namespace replay
