// The progress page end to end: the history of exams and list runs across
// restarts on the virtual clock, a record cut short by a crash, and the
// readiness forecast for a learner with too few answers and for a prepared
// mix, against an exact calculation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr const char* PROGRESS = "command 32835";
constexpr const char* EXAM = "command 32772";
constexpr const char* OFFICIAL_EXAM = "command 32810";
constexpr const char* REVIEW = "command 32811";

// The texts of the widgets on screen, in order (panel line left out).
std::vector<std::string> Texts(const std::vector<std::string>& widgets) {
    std::vector<std::string> out;
    for (const std::string& w : widgets) {
        const std::size_t at = w.find(" text=\"");
        if (at != std::string::npos) out.push_back(w.substr(at + 7, w.size() - at - 8));
    }
    return out;
}

// The value of key=value on a widget line.
std::string Value(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { WriteTestContainer(app.Dir() / "container.bin"); }
    // The program started anew on the virtual clock at clock.
    void Start(const std::string& clock) {
        s.reset();
        s = std::make_unique<Session>(app, std::vector<std::string>{"--clock", clock});
    }
    int KeyOf(bool right) {
        const int k = ButtonWithText(s->Widgets(), "Верный ответ");
        EXPECT_GT(k, 0) << "no correct answer on screen";
        return right ? k : (k == 1 ? 2 : 1);
    }
    std::vector<std::string> Answer(bool right) {
        s->Send("key " + std::to_string(KeyOf(right)));
        return s->Sync();
    }
    void ChooseTicket(int ticket) {
        const int column = (ticket - 1) % 5, row = (ticket - 1) / 5;
        s->Send("tap " + std::to_string(3 + 47 * column + 20) + " " +
                std::to_string(26 + 22 + 30 * row + 14));
        ASSERT_EQ(Field(s->State(), "question"), std::to_string(ticket) + "-1");
    }
    // A run on ticket under command, wrong at the question numbers given,
    // until the run ends; the box at its end, if any, closed.
    void Exam(const char* command, int ticket, const std::set<int>& wrong) {
        s->Send(command);
        ChooseTicket(ticket);
        for (int n = 1; n <= 20; ++n) {
            const std::vector<std::string> lines = Answer(wrong.count(n) == 0);
            if (!LinesStarting(lines, "box ").empty()) s->Send("box OK");
            if (Field(s->State(), "mode") == "3") return;
        }
        ADD_FAILURE() << "the run did not end";
    }
    // The progress page's widget lines.
    std::vector<std::string> Progress() {
        s->Send(PROGRESS);
        return s->Widgets();
    }
    fs::path HistoryFile() const { return app.Dir() / "vireskal.his"; }
    void WriteStatistics(const std::vector<std::array<int, 3>>& entries) {
        std::vector<std::uint8_t> record(3224, 0);
        for (const auto& [entry, asked, right] : entries) {
            const std::size_t at = 0x14 + 4 * static_cast<std::size_t>(entry);
            record[at] = static_cast<std::uint8_t>(asked);
            record[at + 2] = static_cast<std::uint8_t>(right);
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

TEST_F(ProgressTest, HistoryOfExamsAndListRunsAcrossRestartsByTheClock) {
    Start("2027-01-04T10:00:00");
    Exam(EXAM, 3, {});  // passed: 20 of 20, twenty questions learned
    Start("2027-01-06T09:00:00");
    Exam(OFFICIAL_EXAM, 5, {2, 4});  // two mistakes in the first block
    ASSERT_EQ(Texts(s->Widgets())[0], "Экзамен не сдан");
    Exam(EXAM, 1, {5, 10, 15});  // the third mistake
    // The review of the five questions answered wrong, all right now.
    s->Send(REVIEW);
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::string> lines = Answer(true);
        if (!LinesStarting(lines, "box ").empty()) s->Send("box OK");
    }
    ASSERT_EQ(Field(s->State(), "mode"), "3");

    Start("2027-01-06T12:00:00");
    const std::vector<std::string> w = Progress();
    ASSERT_EQ(Field(s->State(), "mode"), "18");
    const std::vector<std::string> charts = LinesStarting(w, "BarChart ");
    ASSERT_EQ(charts.size(), 2u);
    // The exams, oldest first: right answers, passed (green) or not, against 18 of 20.
    EXPECT_EQ(Value(charts[0], "bars"), "20,2,12");
    const std::string fills = Value(charts[0], "fills");
    EXPECT_NE(fills.substr(0, 6), fills.substr(7, 6));
    EXPECT_EQ(fills.substr(7, 6), fills.substr(14, 6));
    EXPECT_EQ(Value(charts[0], "mark"), "18");
    EXPECT_EQ(Value(charts[0], "scale"), "20");
    // Learned by day: no count before the 4th, 20 on the 4th and the 5th, 34 today.
    std::string days;
    for (int d = 0; d < 27; ++d) days += "-,";
    EXPECT_EQ(Value(charts[1], "bars"), days + "20,20,34");
    const std::vector<std::string> texts = Texts(w);
    EXPECT_TRUE(Contains(texts, "Экзаменов сдано 1 из 3"));
    EXPECT_TRUE(Contains(texts, "Выучено 34 из 800"));
    EXPECT_TRUE(Contains(texts,
                         "Мало ответов для прогноза: нужны ответы хотя бы на 200 вопросов, "
                         "сейчас 39."));
    // The runs, newest first, with their dates by the clock and the rule that decided.
    const std::vector<std::string> runs = {
        "06.01.2027, Работа над ошибками\\nверно 5 из 5: Все вопросы пройдены",
        "06.01.2027, Экзамен\\nверно 12 из 15, не сдан: Третья ошибка",
        "06.01.2027, Экзамен ГИБДД\\nверно 2 из 4, не сдан: Две ошибки в одном блоке",
        "04.01.2027, Экзамен\\nверно 20 из 20, сдан: Ошибок нет",
    };
    ASSERT_GE(texts.size(), runs.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()), runs);
    EXPECT_EQ(texts[texts.size() - 5], "Последние занятия");
    EXPECT_EQ(s->Finish().status, 0);
}

// A crash in the middle of a record's write leaves part of it: the record
// is dropped, what came before is kept, and the next run is kept after it.
TEST_F(ProgressTest, ARecordCutShortIsDroppedAndTheNextRunKept) {
    Start("2027-01-04T10:00:00");
    Exam(EXAM, 2, {1});
    Exam(EXAM, 4, {1, 2});
    ASSERT_EQ(s->Finish().status, 0);
    const std::uintmax_t size = fs::file_size(HistoryFile());
    fs::resize_file(HistoryFile(), size - 9);  // the last record, the second exam's, torn

    Start("2027-01-05T10:00:00");
    std::vector<std::string> charts = LinesStarting(Progress(), "BarChart ");
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(Value(charts[0], "bars"), "19");
    s->Send("command 32771");  // training, then an exam after it
    Answer(true);
    s->Send(EXAM);
    s->Send("box Yes");
    ChooseTicket(6);
    for (int n = 1; n <= 20; ++n) Answer(true);
    s->Send("box OK");
    charts = LinesStarting(Progress(), "BarChart ");
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(Value(charts[0], "bars"), "19,20");
    EXPECT_TRUE(Contains(Texts(s->Widgets()), "Экзаменов сдано 2 из 2"));
    // Whole records again: the header and 24 bytes each.
    EXPECT_EQ((fs::file_size(HistoryFile()) - 16) % 24, 0u);
    EXPECT_EQ(s->Finish().status, 0);
}

// An exam whose time ran out is in the history with the answers given and
// the time as the rule that decided, in both exam modes.
TEST_F(ProgressTest, ExamsWhoseTimeRanOut) {
    Start("2027-01-04T10:00:00");
    for (const char* command : {EXAM, OFFICIAL_EXAM}) {
        s->Send(command);
        ChooseTicket(9);
        for (int n = 0; n < 3; ++n) Answer(n != 1);
        s->Send("wait 1200");
        std::vector<std::string> lines = s->Sync();
        if (!LinesStarting(lines, "box ").empty()) s->Send("box OK");
        ASSERT_EQ(Field(s->State(), "mode"), "3") << command;
    }
    const std::vector<std::string> texts = Texts(Progress());
    const std::vector<std::string> runs = {
        "04.01.2027, Экзамен ГИБДД\\nверно 2 из 3, не сдан: Время истекло",
        "04.01.2027, Экзамен\\nверно 2 из 3, не сдан: Время истекло",
    };
    ASSERT_GE(texts.size(), runs.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()), runs);
    EXPECT_TRUE(Contains(texts, "Экзаменов сдано 0 из 2"));
    EXPECT_EQ(s->Finish().status, 0);
}

// A history that cannot be written costs nothing else: the learner is told
// once, the answers count, the exam ends as always.
TEST_F(ProgressTest, AHistoryThatCannotBeWrittenIsToldOnce) {
    fs::create_directory(HistoryFile());  // not a file
    Start("2027-01-04T10:00:00");
    s->Send("command 32771");
    std::vector<std::string> lines = Answer(true);
    const std::vector<std::string> boxes = LinesStarting(
        lines, "box \"Вирескален\" \"История занятий не сохраняется: на месте файла ");
    ASSERT_EQ(boxes.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(boxes[0].find("vireskal.his не обычный файл.\""), std::string::npos) << boxes[0];
    s->Send("box OK");
    lines = Answer(true);
    EXPECT_TRUE(LinesStarting(lines, "box ").empty()) << "told once";
    s->Send(EXAM);
    s->Send("box Yes");
    s->Sync();  // the question before leaving the training
    ChooseTicket(8);
    for (int n = 1; n < 20; ++n) {
        const std::vector<std::string> boxes = LinesStarting(Answer(true), "box ");
        EXPECT_TRUE(boxes.empty()) << n << ": " << boxes.front();
    }
    lines = Answer(true);
    ASSERT_EQ(LinesStarting(lines, "box ").size(), 1u);
    EXPECT_EQ(
        LinesStarting(lines, "box \"Вирескален\" \"Поздравляем! Экзамен успешно сдан!\"").size(),
        1u);
    s->Send("box OK");
    EXPECT_EQ(Field(s->State(), "mode"), "3");
    EXPECT_TRUE(fs::is_directory(HistoryFile()));
    EXPECT_EQ(s->Finish().status, 0);
}

// Every question with the same counters at the same place of every ticket:
// the chance to pass no longer depends on the tickets drawn, and is
// computed exactly block by block.
TEST_F(ProgressTest, ReadinessAgreesWithTheExactChanceWithinTwoPoints) {
    std::vector<std::array<int, 3>> stats;
    std::array<double, 20> chance{};
    for (int q = 0; q < 20; ++q) {
        const int asked = 12 + q % 7;
        const int right = asked - (q % 5 == 1 ? 2 : q % 3 == 0 ? 1 : 0);
        chance[static_cast<std::size_t>(q)] = (right + 1.0) / (asked + 2.0);
        for (int t = 0; t < 40; ++t) stats.push_back({t * 20 + q, asked, right});
    }
    WriteStatistics(stats);
    // Per block: all five right, and exactly one wrong.
    std::array<double, 4> allRight{}, oneWrong{};
    for (int b = 0; b < 4; ++b) {
        allRight[b] = 1;
        for (int i = 0; i < 5; ++i) allRight[b] *= chance[b * 5 + i];
        for (int i = 0; i < 5; ++i)
            oneWrong[b] += allRight[b] / chance[b * 5 + i] * (1 - chance[b * 5 + i]);
    }
    // Passed: no mistake, or one mistake in at most two blocks, each followed
    // by that block's five places of another ticket all right.
    double exact = 0;
    for (int mistaken = 0; mistaken < 16; ++mistaken) {
        if (__builtin_popcount(mistaken) > 2) continue;
        double p = 1;
        for (int b = 0; b < 4; ++b)
            p *= (mistaken >> b & 1) ? oneWrong[b] * allRight[b] : allRight[b];
        exact += p;
    }
    Start("2027-01-04T10:00:00");
    const std::vector<std::string> texts = Texts(Progress());
    const std::string prefix = "Шанс сдать «Экзамен ГИБДД» сегодня: ";
    std::string figure;
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) == 0) figure = t.substr(prefix.size());
    ASSERT_FALSE(figure.empty()) << "no forecast on the page";
    ASSERT_EQ(figure.back(), '%');
    EXPECT_NEAR(std::stoi(figure), 100 * exact, 2.0) << figure;
    EXPECT_TRUE(Contains(texts, "Доля сданных из 2000 пробных экзаменов по вашим ответам."));
    EXPECT_EQ(s->Finish().status, 0);
}

}  // namespace
}  // namespace replay
