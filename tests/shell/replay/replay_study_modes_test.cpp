// The practice modes that follow the learner's answers, end to end with the
// virtual clock: the repetition schedule over days, the hardest questions
// of a prepared statistics file, marking favourites in any mode and across
// a restart, a weak rule point's run, and damaged files of these modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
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

// Code page 1251 of UTF-8 text of ASCII and Russian letters, as the
// collection's text is stored.
std::string Cp1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80 || i + 1 >= utf8.size()) {
            out += static_cast<char>(c);
            continue;
        }
        const unsigned code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        out += static_cast<char>(code == 0x401 ? 0xA8 : code == 0x451 ? 0xB8 : code - 0x410 + 0xC0);
    }
    return out;
}

// A question set in plain ASCII: tickets 1 to lastTicket, the correct answer
// "Right"; hint(ticket, number) gives each hint.
void WriteSet(const fs::path& path, int lastTicket,
              const std::function<std::string(int, int)>& hint, const std::string& topics = {}) {
    DeriveScrambleTable();
    std::string text = "1\n" + std::to_string(lastTicket) + "\n";
    for (int t = 1; t <= lastTicket; ++t) {
        for (int n = 1; n <= 20; ++n) {
            const int correct = (t + n) % 3 + 1;
            std::string line = std::to_string(t) + "|" + std::to_string(n) + "||" +
                               std::to_string(correct) + "|" + hint(t, n) + "|Question " +
                               std::to_string(t) + "-" + std::to_string(n) + ".";
            for (int a = 1; a <= 3; ++a)
                line += a == correct ? "|Right" : "|Wrong " + std::to_string(a);
            text += line + "\r\n";
        }
    }
    text = Cp1251(text);
    std::vector<ContainerInput> entries{{"exam.txt", {text.begin(), text.end()}}};
    if (!topics.empty()) entries.push_back({"topics.txt", {topics.begin(), topics.end()}});
    std::string error;
    ASSERT_TRUE(WriteContainer(path.string(), entries, &error)) << error;
}

std::string PlainHint(int t, int n) {
    return "Hint " + std::to_string(t) + "-" + std::to_string(n) + ".";
}

// The virtual clock's start day + n days, at ten in the morning.
std::string DayArg(int n) {
    using namespace std::chrono;
    const year_month_day d{sys_days{year{2026} / March / 1} + days{n}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT10:00:00", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

std::vector<std::string> Texts(const std::vector<std::string>& widgets) {
    std::vector<std::string> out;
    for (const std::string& w : widgets) {
        const std::size_t at = w.find(" text=\"");
        if (at != std::string::npos) out.push_back(w.substr(at + 7, w.size() - at - 8));
    }
    return out;
}

std::string Box(const std::string& text) { return "box \"Вирескален\" \"" + text + "\""; }

class StudyModesTest : public ::testing::Test {
protected:
    void SetUp() override { WriteSet(app.Dir() / "container.bin", 2, PlainHint); }
    // The program on day n of the clock.
    void Start(int day = 0) {
        s.reset();
        s = std::make_unique<Session>(app, std::vector<std::string>{"--clock", DayArg(day)});
    }
    void Stop() {
        s->Send("command " + std::to_string(IDM_EXIT));
        EXPECT_EQ(s->Finish().status, 0);
        s.reset();
    }
    void Command(hh::UINT id) { s->Send("command " + std::to_string(id)); }
    std::string Question() { return Field(s->State(), "question"); }
    std::string Caption() { return Texts(s->Widgets())[0]; }
    std::vector<std::string> Answer(bool right) {
        const int k = ButtonWithText(s->Widgets(), "Right");
        EXPECT_GT(k, 0) << "no question on screen";
        s->Send("key " + std::to_string(right ? k : (k == 1 ? 2 : 1)));
        return s->Sync();
    }
    // A wrong answer, its hint closed, then the right one (training rules).
    std::vector<std::string> WrongThenRight() {
        Answer(false);
        s->Send("box OK");
        return Answer(true);
    }
    // Learning ticket t, its questions answered right except those in wrong
    // (answered wrong once, then right after the hint).
    void Learn(int ticket, const std::set<int>& wrong) {
        Command(IDM_LEARNING);
        s->Send("tap " + std::to_string(3 + 47 * ((ticket - 1) % 5) + 20) + " " +
                std::to_string(26 + 22 + 30 * ((ticket - 1) / 5) + 14));
        std::vector<std::string> lines;
        for (int n = 1; n <= 20; ++n) {
            EXPECT_EQ(Question(), std::to_string(ticket) + "-" + std::to_string(n));
            lines = wrong.count(n) ? WrongThenRight() : Answer(true);
        }
        EXPECT_EQ(LinesStarting(lines, "box ").size(), 1u) << "the learning run's end";
        s->Send("box OK");
        EXPECT_EQ(Field(s->State(), "mode"), "3");
    }
    // Opens the repetition: the start box's text, the box closed.
    std::string OpenRepetition() {
        Command(IDM_SPACED_REVIEW);
        const std::vector<std::string> boxes = LinesStarting(s->Sync(), "box ");
        EXPECT_EQ(boxes.size(), 1u);
        s->Send("box OK");
        // The line without the box's flags after its text.
        return boxes.empty() ? "" : boxes[0].substr(0, boxes[0].rfind('"') + 1);
    }
    void WriteStatistics(const std::map<int, std::pair<int, int>>& stats) {
        std::vector<std::uint8_t> record(3224, 0);
        for (const auto& [entry, counts] : stats) {
            const std::size_t at = 0x14 + 4 * static_cast<std::size_t>(entry);
            record[at] = static_cast<std::uint8_t>(counts.first);
            record[at + 2] = static_cast<std::uint8_t>(counts.second);
        }
        DeriveScrambleTable();
        ScrambleBytes(record.data(), static_cast<std::int32_t>(record.size()), 0);
        std::ofstream(app.Dir() / "vireskal.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(record.data()),
                   static_cast<std::streamsize>(record.size()));
    }

    AppFolder app{false};
    std::unique_ptr<Session> s;
};

// --- The repetition ----------------------------------------------------------

TEST_F(StudyModesTest, AWrongAnswerComesBackAfter1_3_7DaysAndLeavesTheScheduleAfterRightOnes) {
    Start(0);
    EXPECT_EQ(OpenRepetition(),
              Box("Повторять пока нечего: вопрос попадает в повторение, когда Вы на него "
                  "ответите."));
    // In a learning run (a classic mode): 1-1 answered wrong, then right
    // after the hint (which moves nothing: it is not due), 1-2 right.
    Command(IDM_LEARNING);
    s->Send("tap 23 62");
    ASSERT_EQ(Question(), "1-1");
    WrongThenRight();
    Answer(true);
    Stop();

    // Each step: the day, what the start box says, and whether 1-1 and 1-2
    // are asked (then answered right).
    struct Step {
        int day;
        std::string box;
        bool asked;
    };
    const Step steps[] = {
        {0, "Сегодня повторять нечего. Следующее повторение 02.03.2026.", false},
        {1, "Сегодня к повторению: 2", true},
        {3, "Сегодня повторять нечего. Следующее повторение 05.03.2026.", false},
        {4, "Сегодня к повторению: 2", true},
        {10, "Сегодня повторять нечего. Следующее повторение 12.03.2026.", false},
        {11, "Сегодня к повторению: 2", true},
        {25, "Сегодня к повторению: 2", true},
        {55, "Сегодня к повторению: 2", true},
        {85, "Повторять нечего: все вопросы, на которые Вы отвечали, выучены.", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("day " + std::to_string(step.day));
        Start(step.day);
        EXPECT_EQ(OpenRepetition(), Box(step.box));
        if (step.asked) {
            EXPECT_EQ(Field(s->State(), "mode"), std::to_string(MODE_SPACED_REVIEW));
            EXPECT_EQ(Question(), "1-1");
            EXPECT_EQ(Caption(), "Вопрос 1-1\\nПройдено 0, осталось 2");
            Answer(true);
            EXPECT_EQ(Question(), "1-2");
            const std::vector<std::string> lines = Answer(true);
            ASSERT_EQ(LinesStarting(lines, Box("Повторение на сегодня закончено.")).size(), 1u);
            s->Send("box OK");
        }
        EXPECT_EQ(Field(s->State(), "mode"), "3");
        Stop();
    }
}

TEST_F(StudyModesTest, TheMostOverdueComeFirstTwentyASessionAndAWrongOneComesTomorrow) {
    Start(0);
    Learn(2, {});
    Stop();
    Start(1);
    Learn(1, {});
    Stop();
    // Day 2: ticket 2 is a day overdue, ticket 1 due today.
    Start(2);
    EXPECT_EQ(OpenRepetition(),
              Box("Сегодня к повторению: 40\\nЗа один раз — 20, самые давние первыми."));
    std::vector<std::string> lines;
    for (int n = 1; n <= 20; ++n) {
        ASSERT_EQ(Question(), "2-" + std::to_string(n));
        lines = n == 5 ? WrongThenRight() : Answer(true);
    }
    ASSERT_EQ(LinesStarting(lines, Box("Повторение на сегодня закончено.")).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(OpenRepetition(), Box("Сегодня к повторению: 20"));
    Stop();
    // Day 3: ticket 1 (overdue now) before 2-5, wrong on day 2.
    Start(3);
    EXPECT_EQ(OpenRepetition(),
              Box("Сегодня к повторению: 21\\nЗа один раз — 20, самые давние первыми."));
    EXPECT_EQ(Question(), "1-1");
    Stop();
}

// --- The hardest questions ---------------------------------------------------

TEST_F(StudyModesTest, TheHardestTwentyOfAPreparedStatisticsFile) {
    // {entry, {asked, right}}: shares 0 (asked 4 and 2), 1/10, 1/2 twice
    // (asked 4 before asked 2), then 4/5 for the rest, in ticket order.
    std::map<int, std::pair<int, int>> stats = {
        {7, {2, 0}},  {30, {4, 0}}, {3, {10, 1}},
        {12, {2, 1}}, {25, {4, 2}}, {0, {1, 0}},  // asked once: left out
        {39, {9, 9}},                             // all right: beyond the twenty
    };
    for (int e = 20; e < 40; ++e) stats.try_emplace(e, std::make_pair(5, 4));
    WriteStatistics(stats);
    Start();
    Command(IDM_HARDEST);
    EXPECT_EQ(Field(s->State(), "mode"), std::to_string(MODE_HARDEST));
    EXPECT_EQ(Caption(), "Вопрос 2-11\\nПройдено 0, осталось 20");
    std::vector<std::string> asked, lines;
    for (int i = 0; i < 20; ++i) {
        asked.push_back(Question());
        lines = Answer(true);
    }
    const std::vector<std::string> expected = {
        "2-11", "1-8", "1-4", "2-6",  "1-13", "2-1",  "2-2",  "2-3",  "2-4",  "2-5",
        "2-7",  "2-8", "2-9", "2-10", "2-12", "2-13", "2-14", "2-15", "2-16", "2-17"};
    EXPECT_EQ(asked, expected);
    ASSERT_EQ(LinesStarting(lines, Box("Поздравляем! Сложные вопросы пройдены.")).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    Stop();

    fs::remove(app.Dir() / "vireskal.cfg");
    Start();
    Command(IDM_HARDEST);
    ASSERT_EQ(LinesStarting(s->Sync(), Box("Сложных вопросов пока нет: сюда попадают вопросы, на "
                                           "которые Вы ответили хотя бы два раза."))
                  .size(),
              1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    Stop();
}

// --- The favourites ----------------------------------------------------------

TEST_F(StudyModesTest, MarkingAndUnmarkingInAnyModeAndTheMarksAfterARestart) {
    Start();
    // No question on screen: the command says how marking works.
    Command(IDM_MARK_FAVOURITE);
    EXPECT_EQ(LinesStarting(s->Sync(), "box \"Вирескален\" \"Отметить можно вопрос").size(), 1u);
    s->Send("box OK");
    Command(IDM_LEARNING);
    s->Send("tap 70 62");  // ticket 2
    ASSERT_EQ(Question(), "2-1");
    EXPECT_EQ(Caption(), "Вопрос 2-1");
    s->Send("key F");
    EXPECT_EQ(Caption(), "Вопрос 2-1 ★");
    const std::vector<std::string> marked = s->Widgets();
    s->Send("key F");
    EXPECT_EQ(Caption(), "Вопрос 2-1");  // unmarked: the header as before
    Command(IDM_MARK_FAVOURITE);
    EXPECT_EQ(s->Widgets(), marked);  // the menu's command marks too; the answers stay in place
    Answer(true);
    EXPECT_EQ(Caption(), "Вопрос 2-2");
    Answer(true);
    s->Send("key F");  // 2-3
    Stop();

    Start();
    Command(IDM_TRAINING);  // marks in another mode, shown in every mode
    while (Question() == "2-1" || Question() == "2-3") Answer(true);
    const std::string q = Question();
    s->Send("key F");
    EXPECT_EQ(Caption(), "Вопрос " + q + " ★");
    Stop();

    Start();
    Command(IDM_FAVOURITES);
    std::vector<std::string> asked{Question()};
    EXPECT_EQ(Caption(), "Вопрос " + asked[0] + " ★\\nПройдено 0, осталось 3");
    Answer(true);
    asked.push_back(Question());
    s->Send("key F");  // unmarked during its own run: the run goes on
    Answer(true);
    asked.push_back(Question());
    const std::vector<std::string> lines = Answer(true);
    ASSERT_EQ(LinesStarting(lines, Box("Избранные вопросы пройдены.")).size(), 1u);
    s->Send("box OK");
    std::vector<std::string> expected{"2-1", "2-3", q};
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::make_pair(std::stoi(a), std::stoi(a.substr(a.find('-') + 1))) <
               std::make_pair(std::stoi(b), std::stoi(b.substr(b.find('-') + 1)));
    });
    EXPECT_EQ(asked, expected);
    // The one unmarked is gone from the next run.
    Command(IDM_FAVOURITES);
    EXPECT_EQ(Caption(), "Вопрос " + expected[0] + " ★\\nПройдено 0, осталось 2");
    Stop();
}

// --- The weak rule points ----------------------------------------------------

std::string CitingHint(int t, int n) {
    if (t != 1) return PlainHint(t, n);
    switch (n) {
        case 1:
            return "Согласно п. 8.1 ПДД, перед поворотом подается сигнал.";
        case 2:
            return "Пункт 8.1 ПДД и знак 3.13 запрещают это.";
        case 3:
            return "Смотрите разметку 1.14.1 и пп. 8.1 и 8.2.";
        case 4:
            return "Знаком 3.13 ограничена высота.";
        default:
            return PlainHint(t, n);
    }
}

void CitingSet(const fs::path& path) {
    WriteSet(path, 2, CitingHint, "1|5|Знаки\n1|6|Знаки\n2|1|Знаки\n");
}

TEST_F(StudyModesTest, WeakPointsListTheCitedPointsByMistakesAndATapRunsThePointsQuestions) {
    CitingSet(app.Dir() / "container.bin");
    // {entry, {asked, right}}: 1-1 two wrong of 3, 1-2 one of 2, 1-3 none
    // wrong of 1, 1-4 three of 4; uncited: 1-5 (topic) two wrong, 2-20 one.
    WriteStatistics(
        {{0, {3, 1}}, {1, {2, 1}}, {2, {1, 1}}, {3, {4, 1}}, {4, {2, 0}}, {39, {1, 0}}});
    Start();
    Command(IDM_WEAK_POINTS);
    EXPECT_EQ(Field(s->State(), "mode"), std::to_string(MODE_WEAK_POINTS));
    std::vector<std::string> w = s->Widgets();
    const std::vector<std::string> expected = {
        "Слабые места",
        "Пункты Правил, знаки и разметка",
        "Знак 3.13\\nошибок: 4 из 6",
        "Пункт 8.1\\nошибок: 3 из 6",
        "Вопросы без ссылки на пункт, по темам",
        "Знаки\\nошибок: 2 из 2",
        "Прочие вопросы\\nошибок: 1 из 1",
    };
    EXPECT_EQ(Texts(w), expected);
    // "Пункт 8.1": 1-1, 1-2, 1-3, in ticket order, then back to the page.
    const int button = ButtonWithText(w, "Пункт 8.1\\nошибок: 3 из 6");
    ASSERT_GT(button, 0);
    std::string line;
    for (int i = 0, b = 0; i < static_cast<int>(w.size()); ++i)
        if (w[static_cast<std::size_t>(i)].rfind("Button", 0) == 0 && ++b == button)
            line = w[static_cast<std::size_t>(i)];
    s->Send("tap 120 " +
            std::to_string(26 + std::stoi(Field(line, "y")) + std::stoi(Field(line, "h")) / 2));
    EXPECT_EQ(Field(s->State(), "mode"), std::to_string(MODE_WEAK_POINT_RUN));
    std::vector<std::string> asked, lines;
    for (int i = 0; i < 3; ++i) {
        asked.push_back(Question());
        lines = i == 1 ? WrongThenRight() : Answer(true);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"1-1", "1-2", "1-3"}));
    ASSERT_EQ(LinesStarting(lines, Box("Поздравляем! Вопросы пройдены.")).size(), 1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), std::to_string(MODE_WEAK_POINTS));
    // The page again, with the run's answers counted: 1-2 one more mistake.
    w = s->Widgets();
    EXPECT_EQ(Texts(w)[3], "Пункт 8.1\\nошибок: 4 из 10");
    Stop();
}

TEST_F(StudyModesTest, WithoutMistakesThePageSaysSo) {
    Start();
    Command(IDM_WEAK_POINTS);
    EXPECT_EQ(Texts(s->Widgets()),
              (std::vector<std::string>{"Слабые места",
                                        "Ошибок пока нет. Здесь появятся пункты Правил, знаки и "
                                        "разметка, в вопросах по которым Вы ошибаетесь."}));
    Stop();
}

// --- Damaged files -----------------------------------------------------------

TEST_F(StudyModesTest, ADamagedScheduleOrFavouritesFileStartsThatFileAfresh) {
    Start(0);
    Command(IDM_TRAINING);
    const std::string q = Question();
    s->Send("key F");
    Answer(false);
    s->Send("box OK");
    Stop();
    ASSERT_TRUE(fs::exists(app.Dir() / "vireskal.rep"));
    ASSERT_TRUE(fs::exists(app.Dir() / "vireskal.fav"));

    struct Damage {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    const Damage damages[] = {
        {"a byte changed",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(11);
             const char c = static_cast<char>(f.get());
             f.seekp(11);
             f.put(static_cast<char>(c ^ 0x40));
         }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); }},
        {"another file", [](const fs::path& p) { std::ofstream(p) << std::string(5000, 'x'); }},
    };
    const std::vector<std::uint8_t> cfgBefore = [&] {
        std::ifstream in(app.Dir() / "vireskal.cfg", std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const fs::path keep = app.Root() / "kept";
        fs::create_directories(keep);
        fs::copy_file(app.Dir() / "vireskal.rep", keep / "rep",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(app.Dir() / "vireskal.fav", keep / "fav",
                      fs::copy_options::overwrite_existing);
        d.apply(app.Dir() / "vireskal.rep");
        d.apply(app.Dir() / "vireskal.fav");
        Start(1);
        EXPECT_EQ(OpenRepetition(),
                  Box("Повторять пока нечего: вопрос попадает в повторение, когда Вы на него "
                      "ответите."));
        Command(IDM_FAVOURITES);
        EXPECT_EQ(
            LinesStarting(s->Sync(), "box \"Вирескален\" \"В избранном пока нет вопросов.").size(),
            1u);
        s->Send("box OK");
        EXPECT_EQ(Field(s->State(), "mode"), "3");
        Stop();
        // Nothing else was touched: the statistics are as they were.
        std::ifstream in(app.Dir() / "vireskal.cfg", std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {}), cfgBefore);
        fs::copy_file(keep / "rep", app.Dir() / "vireskal.rep",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(keep / "fav", app.Dir() / "vireskal.fav",
                      fs::copy_options::overwrite_existing);
    }
    // The sound files again: the schedule and the mark as they were.
    Start(1);
    EXPECT_EQ(OpenRepetition(), Box("Сегодня к повторению: 1"));
    EXPECT_EQ(Caption(), "Вопрос " + q + " ★\\nПройдено 0, осталось 1");
    Stop();
}

// Two programs on one folder at once: each change of the schedule and the
// marks is made on the file as it is, so neither loses the other's.
TEST_F(StudyModesTest, TwoProgramsAtOnceKeepEachOthersAnswersAndMarks) {
    const std::vector<std::string> day0{"--clock", DayArg(0)};
    Session a(app, day0), b(app, day0);
    for (auto [session, ticketX] : {std::pair{&a, 23}, std::pair{&b, 70}}) {
        session->Send("command " + std::to_string(IDM_LEARNING));
        session->Send("tap " + std::to_string(ticketX) + " 62");
    }
    for (Session* session : {&a, &b, &a, &b}) {
        session->Send("key F");
        const int k = ButtonWithText(session->Widgets(), "Right");
        session->Send("key " + std::to_string(k == 1 ? 2 : 1));
        session->Send("box OK");
        session->Send("key " + std::to_string(ButtonWithText(session->Widgets(), "Right")));
        session->Sync();
    }
    for (Session* session : {&a, &b}) {
        session->Send("command " + std::to_string(IDM_EXIT));
        EXPECT_EQ(session->Finish().status, 0);
    }
    Start(1);
    EXPECT_EQ(OpenRepetition(), Box("Сегодня к повторению: 4"));
    EXPECT_EQ(Caption(), "Вопрос 1-1 ★\\nПройдено 0, осталось 4");
    Command(IDM_FAVOURITES);
    s->Send("box Yes");
    std::vector<std::string> marked;
    for (int i = 0; i < 4; ++i) {
        marked.push_back(Question());
        Answer(true);
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"1-1", "1-2", "2-1", "2-2"}));
    Stop();
}

}  // namespace
}  // namespace replay
