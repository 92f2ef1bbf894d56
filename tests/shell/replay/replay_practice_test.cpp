// The practice modes end to end, each case a whole run: the examination
// under today's rule (blocks drawn from tickets, skipping, additional
// questions, the parts' time, the result page), the mistakes review on a
// prepared statistics file, the marathon across a restart, and the topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/scramble.h"
#include "exercise/modes.h"
#include "resources/resource_ids.h"
#include "support/jpeg.h"
#include "support/png.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr const char* REVIEW_DONE = "box \"Вирескален\" \"Поздравляем! Ошибок больше нет.\"";
constexpr const char* MARATHON_DONE = "box \"Вирескален\" \"Поздравляем! Марафон пройден!\"";
constexpr const char* TOPIC_DONE = "box \"Вирескален\" \"Поздравляем! Тема пройдена!\"";

// Which places a small set leaves empty (ticket, question), and whether its
// questions have a picture (one for all).
struct SmallSet {
    bool (*empty)(int ticket, int number) = nullptr;
    bool pictures = false;
};

// A small question set in plain ASCII texts: tickets 1 to lastTicket of 20
// questions, the correct answer "Right", the others "Wrong N"; topics (the
// "topics.txt" entry) only when given.
void WriteSmallContainer(const fs::path& path, int lastTicket, const std::string& topics = {},
                         SmallSet set = {}) {
    DeriveScrambleTable();
    std::string text = "1\n" + std::to_string(lastTicket) + "\n";
    for (int t = 1; t <= lastTicket; ++t) {
        for (int n = 1; n <= 20; ++n) {
            if (set.empty != nullptr && set.empty(t, n)) continue;
            const std::string id = std::to_string(t) + "-" + std::to_string(n);
            const int correct = (t + n) % 3 + 1;
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "|" +
                               (set.pictures ? "pic" : "") + "|" + std::to_string(correct) +
                               "|Hint " + id + ".|Question " + id + ".";
            for (int a = 1; a <= 3; ++a)
                line += a == correct ? "|Right" : "|Wrong " + std::to_string(a);
            text += line + "\r\n";
        }
    }
    std::vector<ContainerInput> entries{{"exam.txt", {text.begin(), text.end()}}};
    if (!topics.empty()) entries.push_back({"topics.txt", {topics.begin(), topics.end()}});
    if (set.pictures) {
        entries.push_back(
            {"pic.j", vktest::EncodeJpeg(160, 60, [](int x, int y, std::uint8_t* rgb) {
                 rgb[0] = static_cast<std::uint8_t>(x);
                 rgb[1] = static_cast<std::uint8_t>(120 + y);
                 rgb[2] = 200;
             })});
    }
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

// The examination rule's figures: blocks of five questions, 20 minutes for
// the main part, five for each block of additional questions.
constexpr int EXAM_BLOCK_SIZE = 5;
constexpr int EXAM_MINUTES = 20;
constexpr int EXTRA_MINUTES_PER_BLOCK = 5;

using Image = vktest::RgbImage;
using vktest::ReadPng;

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
    // The ticket number of a question field "T-N", and N.
    static int TicketOf(const std::string& q) { return std::stoi(q.substr(0, q.find('-'))); }
    static int NumberOf(const std::string& q) { return std::stoi(q.substr(q.find('-') + 1)); }

    // The exam's command: its first question at once, no ticket chooser.
    void StartOfficialExam() {
        Command("32810");
        ASSERT_EQ(Field(s->State(), "mode"), "8");
        ASSERT_EQ(NumberOf(Question()), 1);
        blockTickets.assign(4, 0);
    }
    // The number strip's marks on screen ("" without a strip).
    std::string Strip() {
        for (const std::string& w : s->Widgets())
            if (w.rfind("NumberStrip ", 0) == 0) return w.substr(w.find(" marks=") + 7);
        return "";
    }
    // The main questions from the one on screen up to 20, in order, each
    // block from one ticket (kept in blockTickets); wrong where wrong says,
    // left unanswered (Right) where skip says. Stops early when the run
    // ends. Returns the lines after the last answer.
    std::vector<std::string> MainQuestions(const std::set<int>& wrong,
                                           const std::set<int>& skip = {}) {
        std::vector<std::string> lines;
        for (int n = NumberOf(Question()); n <= 20; ++n) {
            const std::string q = Question();
            EXPECT_EQ(NumberOf(q), n);
            const std::size_t block = static_cast<std::size_t>(n - 1) / 5;
            if (blockTickets[block] == 0) blockTickets[block] = TicketOf(q);
            EXPECT_EQ(TicketOf(q), blockTickets[block]) << "question " << n;
            if (skip.count(n) != 0) {
                if (n == 20) break;  // left on screen
                s->Send("key Right");
                continue;
            }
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
    // The additional questions on screen, count of them, each answered
    // right; they must come from the given block's positions of tickets the
    // exam has not used. Returns the lines after the last answer.
    std::vector<std::string> AdditionalQuestions(int count, const std::vector<int>& blocks) {
        std::vector<std::string> lines;
        std::set<int> used(blockTickets.begin(), blockTickets.end());
        EXPECT_EQ(used.count(0), 0u) << "a main block not seen";
        int ticket = 0;
        for (int i = 0; i < count; ++i) {
            const std::string q = Question();
            EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос " + q + "\\nДополнительный вопрос " +
                                                  std::to_string(i + 1) + " из " +
                                                  std::to_string(count));
            if (i % 5 == 0) {
                ticket = TicketOf(q);
                EXPECT_EQ(used.count(ticket), 0u) << q << ": a ticket used already";
                used.insert(ticket);
            }
            EXPECT_EQ(TicketOf(q), ticket);
            EXPECT_EQ(NumberOf(q), blocks[static_cast<std::size_t>(i / 5)] * 5 + i % 5 + 1);
            lines = Answer(true);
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
    std::vector<int> blockTickets;  // the ticket of each main block of the exam (0: not seen)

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

TEST_F(PracticeTest, OfficialExamStartsAtOnceWithEachBlockFromATicketDrawnForIt) {
    Open();
    std::vector<std::string> first;
    for (const char* clock :
         {"2026-03-01T10:00:00", "2026-03-01T10:00:00", "2026-03-02T09:30:00"}) {
        SCOPED_TRACE(clock);
        s.reset();
        // Each run starts without statistics, so that each draws the same
        // way from its clock: the session before may or may not have made
        // the file before it was ended (a new file takes one rand()).
        fs::remove(app.Dir() / "vireskal.cfg");
        s = std::make_unique<Session>(app, std::vector<std::string>{"--clock", clock});
        StartOfficialExam();
        std::vector<std::string> w = s->Widgets();
        EXPECT_EQ(w[1].rfind("NumberStrip ", 0), 0u) << "the strip at the top";
        EXPECT_EQ(Strip(), "c" + std::string(19, '-'));
        EXPECT_EQ(Field(s->State(), "left"), "20:00");
        std::vector<std::string> asked;
        for (int n = 1; n <= 20; ++n) {
            asked.push_back(Question());
            EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос " + asked.back());  // its own ticket
            if (n < 20) Answer(true);
        }
        s->Send("key Left");  // nothing before it is open: the 20th stays
        EXPECT_EQ(Question(), asked.back());
        const std::vector<std::string> lines = MainQuestions({});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Field(lines.back(), "mode"), "3");
        const std::vector<std::string> texts = Texts(s->Widgets());
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0], "Экзамен сдан");
        EXPECT_EQ(texts[1], "Ошибок нет");
        EXPECT_EQ(texts[2], "Правильных ответов: 20 из 20");
        // Each block's five positions from one ticket, four tickets in all.
        std::set<int> tickets;
        for (int n = 1; n <= 20; ++n) {
            const std::string& q = asked[static_cast<std::size_t>(n - 1)];
            EXPECT_EQ(NumberOf(q), n);
            EXPECT_EQ(TicketOf(q), TicketOf(asked[static_cast<std::size_t>((n - 1) / 5 * 5)]));
            tickets.insert(TicketOf(q));
        }
        EXPECT_EQ(tickets.size(), 4u);
        const int entry = (TicketOf(asked[4]) - 1) * 20 + 4;
        EXPECT_EQ(Counters(entry), std::make_pair(1, 1));  // every answer counted
        if (first.empty()) first = asked;
        else if (std::string(clock) == "2026-03-01T10:00:00") EXPECT_EQ(asked, first);
        else EXPECT_NE(asked, first);
        s->Send("command 32777");
        s->Finish();
        fs::remove(app.Dir() / "vireskal.cfg");
    }
}

// Three tickets; ticket 1 leaves block 2 empty, ticket 2 block 3, and no
// ticket fills the last question: a block is drawn only from tickets that
// fill it, an exam of fewer questions keeps its rule.
bool GappedPlace(int ticket, int number) {
    return (ticket == 1 && number >= 6 && number <= 10) ||
           (ticket == 2 && number >= 11 && number <= 15) || number == 20;
}
void ThreeGappedTickets(const fs::path& path) { WriteSmallContainer(path, 3, {}, {&GappedPlace}); }

TEST_F(PracticeTest, OfficialExamDrawsABlockOnlyFromTicketsThatFillIt) {
    Open(ThreeGappedTickets);
    std::set<int> block2, block3;
    for (int exam = 0; exam < 12; ++exam) {
        StartOfficialExam();
        EXPECT_EQ(Strip(), "c" + std::string(18, '-'));
        const std::vector<std::string> lines = MainQuestions({});
        ASSERT_FALSE(lines.empty());
        block2.insert(blockTickets[1]);
        block3.insert(blockTickets[2]);
        EXPECT_EQ(Field(lines.back(), "mode"), "3");
        EXPECT_EQ(Texts(s->Widgets())[2], "Правильных ответов: 19 из 19");
    }
    EXPECT_EQ(block2.count(1), 0u);
    EXPECT_EQ(block3.count(2), 0u);
}

void FiveTickets(const fs::path& path) { WriteSmallContainer(path, 5); }

// Five tickets: whichever the four blocks came from, one is left unused,
// and the additional questions come from there, exam after exam.
TEST_F(PracticeTest, OfficialExamAdditionalQuestionsComeFromATicketNotUsedYet) {
    Open(FiveTickets);
    for (int exam = 0; exam < 8; ++exam) {
        StartOfficialExam();
        MainQuestions({3});
        const std::vector<std::string> lines = AdditionalQuestions(5, {0});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Field(lines.back(), "mode"), "3");
    }
}

// On a two-ticket set each block of additional questions comes from the
// other ticket than its main block's: never the same questions again, and
// the last ticket of the range can be drawn. Several exams in one run,
// each with two blocks of additional questions.
TEST_F(PracticeTest, OfficialExamAdditionalQuestionsComeOnlyFromTheOtherTicketOfTwo) {
    Open([](const fs::path& path) { WriteSmallContainer(path, 2); });
    std::set<int> drawn;
    for (int exam = 0; exam < 8; ++exam) {
        SCOPED_TRACE("exam " + std::to_string(exam + 1));
        StartOfficialExam();
        MainQuestions({3, 17});  // one mistake in block 1, one in block 4
        const std::vector<std::string> asked = AdditionalQuestions();
        ASSERT_EQ(asked.size(), 2u * EXAM_BLOCK_SIZE);
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const int other = 3 - blockTickets[i < EXAM_BLOCK_SIZE ? 0 : 3];
            EXPECT_EQ(TicketOf(asked[i]), other) << asked[i];
            drawn.insert(TicketOf(asked[i]));
        }
        EXPECT_EQ(Texts(s->Widgets())[0], "Экзамен сдан");
    }
    EXPECT_EQ(drawn.count(2), 1u) << "the last ticket of the range never drawn";
}

// Another ticket's empty places are no additional questions: ticket 2 lacks
// its 7th question, so block 2 brings four from there, the header counts
// "из 4", and the exam ends after them. Exams whose block 2 came from
// ticket 2 itself are left at its first question.
TEST_F(PracticeTest, OfficialExamAdditionalQuestionsSkipTheOtherTicketsEmptyPlaces) {
    Open([](const fs::path& path) {
        WriteSmallContainer(path, 2, {}, {[](int t, int n) { return t == 2 && n == 7; }});
    });
    bool done = false;
    for (int exam = 0; exam < 12 && !done; ++exam) {
        StartOfficialExam();
        for (int n = 1; n <= 5; ++n) Answer(true);
        if (TicketOf(Question()) != 1) {
            Command("32771");
            s->Send("box Yes");
            continue;
        }
        done = true;
        MainQuestions({8});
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
    EXPECT_TRUE(done) << "no exam drew block 2 from ticket 1";
}

// The countdown of the additional questions is their own time from the
// moment they come, five minutes for each block with a mistake, whatever
// was left of the main part's 20 minutes.
TEST_F(PracticeTest, OfficialExamCountdownShowsTheAdditionalQuestionsOwnTime) {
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
        StartOfficialExam();
        s->Send("wait 60");
        EXPECT_EQ(Field(s->State(), "left"), Left(EXAM_MINUTES * 60 - 60));
        MainQuestions(c.wrong);
        ASSERT_EQ(Field(s->State(), "mode"), "8");
        const int own = c.blocks * EXTRA_MINUTES_PER_BLOCK * 60;
        EXPECT_EQ(Field(s->State(), "left"), Left(own));
        s->Send("wait 120");
        EXPECT_EQ(Field(s->State(), "left"), Left(own - 120));
        AdditionalQuestions();
        EXPECT_EQ(Field(s->State(), "mode"), "3");
    }
}

TEST_F(PracticeTest, OfficialExamSkippedQuestionsAreAskedAgainAfterTheTwentieth) {
    Open();
    StartOfficialExam();
    const std::string q1 = Question();
    Answer(true);
    const std::string q2 = Question();
    s->Send("key Right");  // q2 left for later
    EXPECT_EQ(NumberOf(Question()), 3);
    s->Send("key Left");  // back to the previous one not answered
    EXPECT_EQ(Question(), q2);
    s->Send("key Right");
    Answer(true);
    Answer(true);
    const std::string q5 = Question();
    EXPECT_EQ(NumberOf(q5), 5);
    EXPECT_EQ(Strip(), "a-aac" + std::string(15, '-'));
    // Tapping number 6 of the strip (ten cells to a row, 21 wide with a gap
    // of 2, the client 26 below the screen top): question 6; number 1,
    // answered, is closed.
    const std::vector<std::string> w = s->Widgets();
    const int stripY = 26 + std::stoi(Field(w[1], "y"));
    s->Send("tap " + std::to_string(2 + 5 * 23 + 10) + " " + std::to_string(stripY + 10));
    EXPECT_EQ(NumberOf(Question()), 6);
    s->Send("tap " + std::to_string(2 + 10) + " " + std::to_string(stripY + 10));
    EXPECT_EQ(NumberOf(Question()), 6);
    EXPECT_EQ(Strip(), "a-aa-c" + std::string(14, '-'));
    std::vector<std::string> lines = MainQuestions({});
    ASSERT_FALSE(lines.empty());
    // After the 20th: the two left, in order.
    EXPECT_EQ(Field(lines.back(), "mode"), "8");
    EXPECT_EQ(Question(), q2);
    EXPECT_EQ(Strip(), "acaa-" + std::string(15, 'a'));
    Answer(true);
    EXPECT_EQ(Question(), q5);
    lines = Answer(true);
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    EXPECT_EQ(Texts(s->Widgets())[2], "Правильных ответов: 20 из 20");
    const int entry = (TicketOf(q2) - 1) * 20 + 1;
    EXPECT_EQ(Counters(entry), std::make_pair(1, 1));  // asked once, answered once
    EXPECT_EQ(Counters((TicketOf(q1) - 1) * 20).first, 1);
}

TEST_F(PracticeTest,
       OfficialExamOneMistakeBringsFiveQuestionsOfAnUnusedTicketWithTheirOwnFiveMinutes) {
    Open();
    StartOfficialExam();
    MainQuestions({7}, {20});
    s->Send("wait 600");
    EXPECT_EQ(Field(s->State(), "left"), "10:00");
    std::vector<std::string> lines = Answer(true);  // the 20th, at 10:00
    ASSERT_EQ(Field(lines.back(), "mode"), "8");
    // The additional part's clock starts with its first question.
    EXPECT_EQ(Field(lines.back(), "left"), "05:00");
    EXPECT_EQ(Strip(), "c----");
    const std::set<int> used(blockTickets.begin(), blockTickets.end());
    const std::string q = Question();
    EXPECT_EQ(used.count(TicketOf(q)), 0u);
    for (int n = 6; n <= 9; ++n) {
        EXPECT_EQ(Question(), std::to_string(TicketOf(q)) + "-" + std::to_string(n));
        Answer(true);
    }
    s->Send("wait 299");
    EXPECT_EQ(Field(s->State(), "mode"), "8");
    EXPECT_EQ(Field(s->State(), "left"), "00:01");
    s->Send("wait 1");
    lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    std::vector<std::string> texts = Texts(s->Widgets());
    ASSERT_EQ(texts.size(), 14u);
    EXPECT_EQ(texts[6].rfind("Ваш ответ: Ответ ", 0), 0u) << texts[6];  // the wrong answer picked
    texts[6] = "-";
    const std::string main7 = std::to_string(blockTickets[1]) + "-7";
    const std::string extra10 = std::to_string(TicketOf(q)) + "-10";
    const std::vector<std::string> expected = {
        "Экзамен не сдан",
        "Время истекло",
        "Правильных ответов: 23 из 25",
        "Ошибки",
        "Вопрос " + main7,
        "Текст вопроса " + main7 + ".",
        "-",
        "Правильный ответ: Верный ответ",
        "Подсказка: Подсказка к вопросу " + main7 + ".",
        "Вопрос " + extra10,
        "Текст вопроса " + extra10 + ".",
        "Нет ответа",
        "Правильный ответ: Верный ответ",
        "Подсказка: Подсказка к вопросу " + extra10 + ".",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(PracticeTest, OfficialExamMistakesInBlocks1And4BringTenQuestionsBlockByBlock) {
    Open();
    StartOfficialExam();
    MainQuestions({3, 17});
    EXPECT_EQ(Field(s->State(), "left"), "10:00");
    const std::vector<std::string> lines = AdditionalQuestions(10, {0, 3});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен сдан");
    EXPECT_EQ(texts[1], "Дополнительные вопросы решены без ошибок");
    EXPECT_EQ(texts[2], "Правильных ответов: 28 из 30");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Правильный ответ: Верный ответ"), 2);
}

TEST_F(PracticeTest, OfficialExamQuestionsLeftAtTheTimeOutCountAsMistakesOfTheirBlocks) {
    struct Case {
        std::set<int> left;      // not answered when the 20 minutes run out
        std::vector<int> extra;  // the blocks of the additional questions; none: failed
        const char* result;
    };
    const Case cases[] = {
        {{20}, {3}, "Правильных ответов: 24 из 25"},
        {{1, 20}, {0, 3}, "Правильных ответов: 28 из 30"},
        {{19, 20}, {}, "Правильных ответов: 18 из 20"},
        {{5, 10, 15}, {}, "Правильных ответов: 17 из 20"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        StartOfficialExam();
        MainQuestions({}, c.left);
        s->Send("wait 1199");
        EXPECT_EQ(Field(s->State(), "mode"), "8");
        EXPECT_EQ(Field(s->State(), "left"), "00:01");
        s->Send("wait 1");
        std::vector<std::string> lines = s->Sync();
        EXPECT_TRUE(LinesStarting(lines, "box ").empty());
        if (!c.extra.empty()) {
            const int count = static_cast<int>(c.extra.size()) * 5;
            ASSERT_EQ(Field(lines.back(), "mode"), "8");
            EXPECT_EQ(Field(lines.back(), "left"), count == 5 ? "05:00" : "10:00");
            EXPECT_EQ(Strip(), "c" + std::string(static_cast<std::size_t>(count - 1), '-'));
            s->Send(count == 5 ? "wait 299" : "wait 599");  // their own time, almost all of it
            lines = AdditionalQuestions(count, c.extra);
            ASSERT_FALSE(lines.empty());
        }
        EXPECT_EQ(Field(lines.back(), "mode"), "3");
        const std::vector<std::string> texts = Texts(s->Widgets());
        EXPECT_EQ(texts[0], c.extra.empty() ? "Экзамен не сдан" : "Экзамен сдан");
        EXPECT_EQ(texts[1],
                  c.extra.empty() ? "Время истекло" : "Дополнительные вопросы решены без ошибок");
        EXPECT_EQ(texts[2], c.result);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Нет ответа"),
                  static_cast<long>(c.left.size()));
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
        StartOfficialExam();
        const std::vector<std::string> lines = MainQuestions(c.wrong);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Field(lines.back(), "mode"), "3") << c.reason;
        const std::vector<std::string> texts = Texts(s->Widgets());
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(texts[0], "Экзамен не сдан");
        EXPECT_EQ(texts[1], c.reason);
        // Counted over all the exam's questions, the ones never reached too.
        EXPECT_EQ(texts[2],
                  "Правильных ответов: " + std::to_string(c.lastAsked - c.wrong.size()) + " из 20");
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Правильный ответ: Верный ответ"),
                  static_cast<long>(c.wrong.size()));
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Нет ответа"), 0);
        const std::string last =
            std::to_string(blockTickets[static_cast<std::size_t>(c.lastAsked - 1) / 5]) + "-" +
            std::to_string(c.lastAsked);
        EXPECT_EQ(texts.back(), "Подсказка: Подсказка к вопросу " + last + ".");
        // The questions after the deciding one were never asked.
        const int next =
            (blockTickets[static_cast<std::size_t>(c.lastAsked) / 5] - 1) * 20 + c.lastAsked;
        EXPECT_EQ(Counters(next).first, 0);
    }
}

TEST_F(PracticeTest, OfficialExamMistakeInTheAdditionalQuestionsFailsAtOnce) {
    Open();
    StartOfficialExam();
    MainQuestions({5});
    const std::string firstAdditional = Question();
    EXPECT_EQ(NumberOf(firstAdditional), 1);
    const std::vector<std::string> lines = Answer(false);
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен не сдан");
    EXPECT_EQ(texts[1], "Ошибка в дополнительных вопросах");
    EXPECT_EQ(texts[2], "Правильных ответов: 19 из 25");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Вопрос " + firstAdditional), texts.end());
}

void TwoTicketsWithPictures(const fs::path& path) {
    WriteSmallContainer(path, 2, {}, {nullptr, true});
}

TEST_F(PracticeTest, OfficialResultShowsEachMistakeWithItsPicture) {
    Open(TwoTicketsWithPictures);
    StartOfficialExam();
    EXPECT_EQ(LinesStarting(s->Widgets(), "PictureWidget ").size(), 1u);
    MainQuestions({1});
    ASSERT_EQ(Field(s->State(), "mode"), "8");
    // Both tickets may have supplied blocks: the additional block comes from
    // the other one than block 1's own.
    EXPECT_NE(TicketOf(Question()), blockTickets[0]);
    Answer(false);
    const std::vector<std::string> w = s->Widgets();
    std::vector<std::string> shown;  // the question captions and pictures, in order
    for (const std::string& line : w) {
        if (line.rfind("PictureWidget ", 0) == 0) {
            EXPECT_NE(Field(line, "h"), "0");
            shown.push_back("picture");
        } else if (line.find("text=\"Вопрос ") != std::string::npos) {
            shown.push_back("question");
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"question", "picture", "question", "picture"}));
}

TEST_F(PracticeTest, OfficialExamCountdownTurnsRedInItsLastMinute) {
    Open();
    StartOfficialExam();
    const fs::path shot = app.Root() / "exam.png";
    auto redInHeader = [&] {
        const std::vector<std::string> w = s->Widgets();
        const int top = 26 + std::stoi(Field(w[2], "y")), height = std::stoi(Field(w[2], "h"));
        s->Send("screenshot " + shot.string());
        s->Sync();
        Image image;
        EXPECT_TRUE(ReadPng(shot, &image));
        int red = 0;
        for (int y = top; y < top + height && y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) red += image.At(x, y) == 0xE00000;
        return red;
    };
    EXPECT_EQ(redInHeader(), 0);
    s->Send("wait 1140");
    EXPECT_EQ(Field(s->State(), "left"), "01:00");
    EXPECT_EQ(redInHeader(), 0);
    s->Send("wait 1");
    EXPECT_EQ(Field(s->State(), "left"), "00:59");
    EXPECT_GT(redInHeader(), 20);
}

// A set of the C and D categories imported with the container tool from a
// collection in the open ticket format: 40 tickets, the correct answer
// "Верный ответ".
void ImportedCDSet(const fs::path& path) {
    const fs::path root = path.parent_path().parent_path() / "collection";
    const fs::path tickets = root / "questions" / "C_D" / "tickets";
    fs::create_directories(tickets);
    fs::create_directories(root / "images" / "C_D");
    for (int t = 1; t <= 40; ++t) {
        std::string json = "[";
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "." + std::to_string(n);
            const int correct = n % 3;
            json += std::string(n > 1 ? "," : "") + "{\"title\": \"Вопрос " + std::to_string(n) +
                    "\", \"ticket_number\": \"Билет " + std::to_string(t) +
                    "\", \"ticket_category\": \"C,D\", \"image\": \"./images/no_image.jpg\", "
                    "\"question\": \"Вопрос категорий C, D " +
                    id + "?\", \"answers\": [";
            for (int a = 0; a < 3; ++a)
                json += std::string(a > 0 ? "," : "") + "{\"answer_text\": \"" +
                        (a == correct ? std::string("Верный ответ")
                                      : "Ответ " + std::to_string(a + 1)) +
                        "\", \"is_correct\": " + (a == correct ? "true" : "false") + "}";
            json += "], \"correct_answer\": \"Правильный ответ: " + std::to_string(correct + 1) +
                    "\", \"answer_tip\": \"Подсказка " + id +
                    ".\", \"topic\": [\"Общие положения\"]}";
        }
        std::ofstream(tickets / ("Билет " + std::to_string(t) + ".json")) << json << "]";
    }
    const std::string command = "'" + (path.parent_path() / "vireskal-pack").string() +
                                "' import '" + root.string() + "' --category C_D -o '" +
                                path.string() + "' >/dev/null 2>'" +
                                (root / "errors.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream errors(root / "errors.txt");
    ASSERT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(errors), {});
}

TEST_F(PracticeTest, OfficialExamOnAnImportedCDSetFollowsTheSameRule) {
    Open(ImportedCDSet);
    StartOfficialExam();
    EXPECT_NE(Texts(s->Widgets())[1].find("категорий C, D"), std::string::npos);
    MainQuestions({8, 19});
    const std::vector<std::string> lines = AdditionalQuestions(10, {1, 3});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines.back(), "mode"), "3");
    const std::vector<std::string> texts = Texts(s->Widgets());
    EXPECT_EQ(texts[0], "Экзамен сдан");
    EXPECT_EQ(texts[2], "Правильных ответов: 28 из 30");
}

TEST_F(PracticeTest, LeavingTheOfficialExamAsksAndNoKeepsItWithItsClock) {
    Open();
    StartOfficialExam();
    const std::string first = Question();
    Answer(true);
    s->Send("wait 100");
    Command("32771");
    std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Завершить экзамен?\"").size(), 1u);
    s->Send("box No");
    lines = s->Sync();
    EXPECT_EQ(Field(lines.back(), "mode"), "8");
    EXPECT_EQ(Field(lines.back(), "question"), std::to_string(TicketOf(first)) + "-2");
    EXPECT_EQ(Field(lines.back(), "elapsed"), "00:01:40");
    EXPECT_EQ(Field(lines.back(), "left"), "18:20");
    Command("32771");
    s->Send("box Yes");
    EXPECT_EQ(Field(s->State(), "mode"), "0");
    EXPECT_EQ(Field(s->State(), "left"), "");  // only where a mode counts down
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
    // Training rules: the right answer and the hint, the same question.
    std::vector<std::string> lines = Answer(false);
    ASSERT_EQ(LinesStarting(lines,
                            "box \"Неверно\" \"Правильный ответ: Верный ответ\\nПодсказка к "
                            "вопросу 2-5.\"")
                  .size(),
              1u);
    s->Send("box OK");
    EXPECT_EQ(Question(), "2-5");
    Answer(true);
    EXPECT_EQ(Question(), "40-20");
    EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 40-20\\nПройдено 2, осталось 1");
    lines = Answer(true);
    // One right answer each leaves all three below the rule (1 of 2, 5 of 7, 2 of 4).
    ASSERT_EQ(LinesStarting(lines,
                            "box \"Вирескален\" \"Все вопросы списка решены верно. Ещё не "
                            "выучено: 3.\"")
                  .size(),
              1u);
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

// How the review ends: the congratulation only when no answered question
// stays below the rule, else how many do; and nothing to do before the
// first answer.
TEST_F(PracticeTest, ReviewEndsSayingWhatIsStillNotLearned) {
    struct Case {
        const char* name;
        std::map<int, std::pair<int, int>> statistics;
        int answers;  // right answers given in the review
        const char* box;
    };
    const Case cases[] = {
        {"nothing answered yet", {}, 0, "Вы ещё не ответили ни на один вопрос."},
        {"everything answered learned", {{80, {6, 5}}}, 0, "Поздравляем! Ошибок больше нет."},
        {"learned by the review",
         {{2, {10, 8}}, {80, {6, 5}}},
         1,
         "Поздравляем! Ошибок больше нет."},
        {"one still below the rule",
         {{2, {1, 0}}, {3, {10, 8}}},
         2,
         "Все вопросы списка решены верно. Ещё не выучено: 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(app.Dir() / "vireskal.cfg");
        if (!c.statistics.empty()) WriteStatistics(c.statistics);
        Open();
        Command("32811");
        std::vector<std::string> lines = s->Sync();
        for (int i = 0; i < c.answers; ++i) lines = Answer(true);
        ASSERT_EQ(LinesStarting(lines, std::string("box \"Вирескален\" \"") + c.box + "\"").size(),
                  1u);
        s->Send("box OK");
        EXPECT_EQ(Field(s->State(), "mode"), "3");
        if (c.answers == 2) {
            // Reopened: exactly the one it named.
            Command("32811");
            EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос 1-3\\nПройдено 0, осталось 1");
        }
        Command("32777");
        s->Finish();
    }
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
    std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines,
                            "box \"Вирескален\" \"Завершить марафон? Пройденное "
                            "сохранится.\"")
                  .size(),
              1u);
    s->Send("box Yes");
    lines = s->Sync();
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
    ASSERT_EQ(Field(s->State(), "mode"), "3");     // started: the container is open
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
        // The header names the topic above the count.
        EXPECT_EQ(Texts(s->Widgets())[0], "Вопрос " + seen.back() + "\\nЗнаки\\nПройдено " +
                                              std::to_string(i) + ", осталось " +
                                              std::to_string(3 - i));
        if (i == 1) {
            const std::vector<std::string> box = Answer(false);
            ASSERT_EQ(LinesStarting(box, "box \"Неверно\" \"Правильный ответ: Right\\nHint 1-5.\"")
                          .size(),
                      1u);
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
