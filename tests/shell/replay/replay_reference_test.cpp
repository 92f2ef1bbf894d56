// The reference end to end: its lists and pages from the menu, back by the
// button and by Escape, a container without it, and "Справка к вопросу"
// from a practice question whose hint cites a sign, a marking and an
// article, from the exam's result page, and in a classic run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/container_writer.h"
#include "data/reference_index.h"
#include "data/scramble.h"
#include "platform/system.h"
#include "resources/resource_ids.h"
#include "support/jpeg.h"
#include "support/replay_session.h"
#include "support/utf8.h"

namespace replay {
namespace {

std::string Cp1251(const std::string& utf8) {
    const std::u16string wide = vktest::Wide(utf8);
    std::string out(wide.size(), '\0');
    const int n =
        hh::WideCharToMultiByte(hh::CP_1251, 0, wide.data(), static_cast<int>(wide.size()),
                                out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Tickets 1 and 2 of 20 questions ("Right" is correct); question 1-1 asks
// about sign 3.24 and its hint cites the marking 1.1 and article 12.9 part 2;
// topic "Знаки" holds 1-1 and 1-2. With a reference unless withReference is
// false.
void WriteContainer(const fs::path& path, bool withReference) {
    DeriveScrambleTable();
    std::string text = "1\n2\n";
    for (int t = 1; t <= 2; ++t)
        for (int n = 1; n <= 20; ++n) {
            const std::string id = std::to_string(t) + "-" + std::to_string(n);
            std::string question = "Question " + id + ".", hint = "Hint " + id + ".";
            if (id == "1-1") {
                question = "Что означает знак 3.24?";
                hint =
                    "Знак 3.24 ограничивает скорость; за её превышение на 20–40 км/ч — штраф "
                    "по ч. 2 ст. 12.9, а линию разметки 1.1 пересекать нельзя.";
            }
            text += std::to_string(t) + "|" + std::to_string(n) + "||1|" + Cp1251(hint) + "|" +
                    Cp1251(question) + "|Right|Wrong 2|Wrong 3\r\n";
        }
    std::vector<ContainerInput> entries{{"exam.txt", Bytes(text)},
                                        {"topics.txt", Bytes("1|1|Знаки\n1|2|Знаки\n")}};
    if (withReference) {
        const std::vector<ReferenceItem> items = {
            {ReferenceKind::Sign, "Запрещающие знаки", "3.24", "Ограничение максимальной скорости",
             "ref-sign-3.24.j", "Запрещает ехать быстрее, чем указано на знаке."},
            {ReferenceKind::Sign, "Запрещающие знаки", "3.27", "Остановка запрещена", "",
             "Запрещает остановку и стоянку."},
            {ReferenceKind::Sign, "Знаки приоритета", "2.1", "Главная дорога", "", "Главная."},
            {ReferenceKind::Marking, "Горизонтальная разметка", "1.1", "", "ref-mark-1.1.j",
             "Сплошная линия."},
            {ReferenceKind::Fine, "Глава 12 КоАП", "12.9 ч. 2", "Превышение скорости на 20–40 км/ч",
             "", "штраф"},
        };
        entries.push_back({REFERENCE_ENTRY_NAME, Bytes(ReferenceIndexText(items))});
        const auto red = [](int, int, std::uint8_t* rgb) {
            rgb[0] = 220, rgb[1] = 20, rgb[2] = 20;
        };
        entries.push_back({"ref-sign-3.24.j", vktest::EncodeJpeg(120, 120, red)});
        entries.push_back({"ref-mark-1.1.j", vktest::EncodeJpeg(240, 80, red)});
    }
    std::string error;
    ASSERT_TRUE(::WriteContainer(path.string(), entries, &error)) << error;
}

// The widgets' texts ("PictureWidget h=N" for a picture), panel line left out.
std::vector<std::string> Shown(const std::vector<std::string>& widgets) {
    std::vector<std::string> out;
    for (const std::string& w : widgets) {
        const std::size_t at = w.find(" text=\"");
        if (at != std::string::npos) out.push_back(w.substr(at + 7, w.size() - at - 8));
        else if (w.rfind("PictureWidget", 0) == 0) out.push_back("picture h=" + Field(w, "h"));
    }
    return out;
}

class ReferenceTest : public ::testing::Test {
protected:
    void Open(bool withReference = true) {
        WriteContainer(app.Dir() / "container.bin", withReference);
        s = std::make_unique<Session>(app);
    }
    void Command(hh::UINT id) { s->Send("command " + std::to_string(id)); }
    // Taps the middle of the widget whose text is text (the client starts 26
    // below the screen's top).
    void TapText(const std::string& text) {
        const std::vector<std::string> w = s->Widgets();
        for (const std::string& line : w)
            if (line.find(" text=\"" + text + "\"") != std::string::npos) {
                const int y = std::stoi(Field(line, "y")), h = std::stoi(Field(line, "h"));
                const int panel = std::stoi(Field(w[0], "y"));
                s->Send("tap 120 " + std::to_string(26 + panel + y + h / 2));
                return;
            }
        ADD_FAILURE() << "no widget \"" << text << "\" on screen";
    }
    std::vector<std::string> Screen() { return Shown(s->Widgets()); }

    AppFolder app;
    std::unique_ptr<Session> s;
};

using Texts = std::vector<std::string>;

TEST_F(ReferenceTest, GroupsEntriesAndAnEntrysPageAndBackAgain) {
    Open();
    Command(IDM_REF_SIGNS);
    EXPECT_EQ(Field(s->State(), "mode"), "20");
    const Texts groups = {"Знаки", "Запрещающие знаки\\nВсего: 2", "Знаки приоритета\\nВсего: 1"};
    EXPECT_EQ(Screen(), groups);
    s->Send("key Escape");  // the top of the reference: nothing to go back to
    EXPECT_EQ(Screen(), groups);

    TapText("Запрещающие знаки\\nВсего: 2");
    const Texts entries = {"‹ Назад", "Запрещающие знаки",
                           "3.24\\nОграничение максимальной скорости",
                           "3.27\\nОстановка запрещена"};
    EXPECT_EQ(Screen(), entries);
    TapText("3.24\\nОграничение максимальной скорости");
    EXPECT_EQ(Screen(),
              (Texts{"‹ Назад", "picture h=120", "Знак 3.24", "Ограничение максимальной скорости",
                     "Запрещает ехать быстрее, чем указано на знаке."}));
    s->Send("key Escape");
    EXPECT_EQ(Screen(), entries);
    TapText("3.27\\nОстановка запрещена");  // an entry without a picture
    EXPECT_EQ(Screen(), (Texts{"‹ Назад", "Знак 3.27", "Остановка запрещена",
                               "Запрещает остановку и стоянку."}));
    TapText("‹ Назад");
    TapText("‹ Назад");
    EXPECT_EQ(Screen(), groups);

    Command(IDM_REF_MARKINGS);
    TapText("Горизонтальная разметка\\nВсего: 1");
    TapText("1.1\\nСплошная линия.");
    EXPECT_EQ(Screen(), (Texts{"‹ Назад", "picture h=80", "Разметка 1.1", "Сплошная линия."}));

    Command(IDM_REF_FINES);
    EXPECT_EQ(Field(s->State(), "mode"), "22");
    TapText("Глава 12 КоАП\\nВсего: 1");
    TapText("ст. 12.9 ч. 2 КоАП\\nПревышение скорости на 20–40 км/ч");
    EXPECT_EQ(Screen(), (Texts{"‹ Назад", "ст. 12.9 ч. 2 КоАП", "Превышение скорости на 20–40 км/ч",
                               "Наказание: штраф"}));
    EXPECT_EQ(s->Finish().status, 0);
}

TEST_F(ReferenceTest, AContainerWithoutTheReferenceSaysSo) {
    Open(false);
    for (hh::UINT id : {IDM_REF_SIGNS, IDM_REF_MARKINGS, IDM_REF_FINES}) {
        Command(id);
        const Texts shown = Screen();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], "В этом наборе вопросов нет справочника.");
    }
    EXPECT_EQ(s->Finish().status, 0);
}

TEST_F(ReferenceTest, TheQuestionsReferenceListsWhatItsHintCitesAndGoesBackToTheQuestion) {
    Open();
    Command(IDM_TOPICS);
    TapText("Знаки\\nВопросов: 2, выучено: 0");
    ASSERT_EQ(Field(s->State(), "question"), "1-1");
    const int right = ButtonWithText(s->Widgets(), "Right");
    s->Send("key " + std::to_string(right == 1 ? 2 : 1));
    ASSERT_EQ(LinesStarting(s->Sync(), "box \"Неверно\"").size(), 1u);
    s->Send("box OK");
    const std::vector<std::string> question = s->Widgets();
    const int key = ButtonWithText(question, "Right");  // the answers were shuffled again

    s->Send("key Ctrl+R");
    const Texts cited = {
        "‹ К вопросу", "Справка к вопросу", "Знак 3.24\\nОграничение максимальной скорости",
        "ст. 12.9 ч. 2 КоАП\\nПревышение скорости на 20–40 км/ч", "Разметка 1.1\\nСплошная линия."};
    EXPECT_EQ(Screen(), cited);
    // The question is not on screen: the digit keys answer nothing.
    s->Send("key " + std::to_string(key));
    const std::vector<std::string> lines = s->Sync();
    EXPECT_TRUE(LinesStarting(lines, "box ").empty());
    EXPECT_EQ(Field(lines.back(), "question"), "1-1");
    EXPECT_EQ(Screen(), cited);

    TapText("Знак 3.24\\nОграничение максимальной скорости");
    EXPECT_EQ(Screen()[2], "Знак 3.24");
    s->Send("key Escape");
    EXPECT_EQ(Screen(), cited);
    TapText("‹ К вопросу");
    EXPECT_EQ(s->Widgets(), question) << "the same page, its answers in the same order";
    s->Send("key " + std::to_string(key));
    EXPECT_EQ(Field(s->State(), "question"), "1-2");

    // A question that cites nothing.
    s->Send("command " + std::to_string(IDM_QUESTION_REFERENCE));
    EXPECT_EQ(Screen(),
              (Texts{"‹ К вопросу", "Справка к вопросу",
                     "Вопрос не ссылается ни на знаки, ни на разметку, ни на статьи КоАП."}));
    s->Send("key Escape");
    EXPECT_EQ(Field(s->State(), "question"), "1-2");
    EXPECT_EQ(Shown(s->Widgets())[0], "Вопрос 1-2\\nЗнаки\\nПройдено 1, осталось 1");
    EXPECT_EQ(s->Finish().status, 0);
}

TEST_F(ReferenceTest, TheExamsResultPageListsWhatItsMistakesCite) {
    Open();
    // The first block is drawn from either ticket: exams are left until one
    // begins with 1-1.
    Command(IDM_OFFICIAL_EXAM);
    for (int exam = 0; exam < 12 && Field(s->State(), "question") != "1-1"; ++exam) {
        Command(IDM_OFFICIAL_EXAM);
        s->Send("box Yes");
    }
    ASSERT_EQ(Field(s->State(), "question"), "1-1");
    // Two mistakes in the first block fail the exam at once.
    for (int n = 0; n < 2; ++n) {
        const int right = ButtonWithText(s->Widgets(), "Right");
        s->Send("key " + std::to_string(right == 1 ? 2 : 1));
    }
    s->Sync();
    const Texts result = Screen();
    ASSERT_FALSE(result.empty());
    ASSERT_EQ(result[0], "Экзамен не сдан");
    s->Send("key Ctrl+R");
    const Texts cited = Screen();
    ASSERT_GE(cited.size(), 4u);
    EXPECT_EQ(cited[0], "‹ К результату экзамена");
    EXPECT_EQ(cited[2], "Вопрос 1-1");
    EXPECT_EQ(cited[3], "Знак 3.24\\nОграничение максимальной скорости");
    TapText("‹ К результату экзамена");
    EXPECT_EQ(Screen(), result);
    EXPECT_EQ(s->Finish().status, 0);
}

TEST_F(ReferenceTest, InAClassicRunItSaysWhereItOpens) {
    Open();
    Command(IDM_TRAINING);
    const std::vector<std::string> page = s->Widgets();
    s->Send("key Ctrl+R");
    const std::vector<std::string> lines = s->Sync();
    ASSERT_EQ(LinesStarting(lines, "box \"Вирескален\" \"Справка к вопросу открывается").size(),
              1u);
    s->Send("box OK");
    EXPECT_EQ(s->Widgets(), page) << "the training page stays as it was";
    EXPECT_EQ(s->Finish().status, 0);
}

}  // namespace
}  // namespace replay
