// The topics entry: what TopicsFileText makes of the collection's "topic"
// fields, and that the import stores it as "topics.txt" beside a question
// file the program still loads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/container.h"
#include "data/question_bank.h"
#include "import.h"
#include "import_topics.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json Question(int ticket, int number, json topic) {
    const std::string id = std::to_string(ticket) + "." + std::to_string(number);
    json q = {{"title", "Вопрос " + std::to_string(number)},
              {"ticket_number", "Билет " + std::to_string(ticket)},
              {"image", "./images/no_image.jpg"},
              {"question", "Вопрос " + id + "?"},
              {"answers",
               {{{"answer_text", "Да"}, {"is_correct", true}},
                {{"answer_text", "Нет"}, {"is_correct", false}}}},
              {"correct_answer", "Правильный ответ: 1"},
              {"answer_tip", "Подсказка " + id + "."}};
    if (!topic.is_null()) q["topic"] = std::move(topic);
    return q;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        root = vktest::MakeTempDir("vk-topics");
        ASSERT_FALSE(root.empty());
        fs::create_directories(Tickets());
        fs::create_directories(root / "images");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path Tickets() const { return root / "tickets"; }
    void WriteTicket(int ticket, const json& questions) const {
        std::ofstream(Tickets() / ("Билет " + std::to_string(ticket) + ".json"))
            << questions.dump(1);
    }
    fs::path root;
};

TEST_F(Folder, EveryQuestionsTopicsBecomeLinesInTicketAndQuestionOrder) {
    // Ticket 10 before ticket 2 on disk, questions out of order inside.
    WriteTicket(10, json::array({Question(10, 2, {"Знаки"}), Question(10, 1, "Разметка")}));
    WriteTicket(2, json::array({Question(2, 1, {"Сигналы", "Знаки"}),
                                Question(2, 2, {"Обгон | опережение\nвстречный разъезд"}),
                                Question(2, 3, nullptr),     // no topic
                                Question(2, 4, {42, "  "}),  // unusable: warnings
                                Question(2, 5, json::array())}));
    std::ofstream(Tickets() / "Билет 3.json") << "[ not json";  // the question import reports it
    std::vector<std::string> warnings;
    const std::string text = TopicsFileText(Tickets().string(), &warnings);
    EXPECT_EQ(text,
              "2|1|Сигналы\n"
              "2|1|Знаки\n"
              "2|2|Обгон   опережение встречный разъезд\n"
              "10|1|Разметка\n"
              "10|2|Знаки\n");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "Билет 2.json, question 4: a topic that is not a text, or an empty one; left out");
}

TEST_F(Folder, NoTopicsNoText) {
    WriteTicket(1, json::array({Question(1, 1, nullptr)}));
    std::vector<std::string> warnings;
    EXPECT_EQ(TopicsFileText(Tickets().string(), &warnings), "");
    EXPECT_EQ(TopicsFileText((root / "nowhere").string(), &warnings), "");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Folder, TheImportStoresTheTopicsEntryAndTheProgramStillLoadsTheQuestions) {
    for (int t = 1; t <= 40; ++t) {
        json ticket = json::array();
        for (int n = 1; n <= 20; ++n)
            ticket.push_back(
                Question(t, n, t == 40 && n == 20 ? json{"Последний"} : json{"Общие"}));
        WriteTicket(t, ticket);
    }
    const std::string out = (root / "container.bin").string();
    std::vector<std::string> args = {
        "import", "--tickets", Tickets().string(), "--images", (root / "images").string(),
        "-o",     out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int status = RunImport(static_cast<int>(args.size()), argv.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);

    QuestionBank bank;
    std::u16string wide(out.size(), u'\0');
    wide.resize(static_cast<std::size_t>(
        hh::MultiByteToWideChar(hh::CP_UTF8, 0, out.data(), static_cast<int>(out.size()),
                                wide.data(), static_cast<int>(wide.size()))));
    WideText path(new hh::WCHAR[wide.size() + 1]());
    std::copy(wide.begin(), wide.end(), path.get());
    ASSERT_TRUE(LoadBank(bank, std::move(path)));
    EXPECT_EQ(bank.tickets[39].questions[19].number, 20);
    ContainerEntry* entry = FindEntry(*bank.container, u"topics.txt");
    ASSERT_NE(entry, nullptr);
    const fs::path extracted = root / "topics.out";
    const std::string extractedName = extracted.string();
    std::u16string extractedWide(extractedName.begin(),
                                 extractedName.end());  // ASCII path under TMPDIR
    ExtractEntry(*entry, extractedWide.c_str());
    std::ifstream in(extracted, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.rfind("1|1|Общие\n1|2|Общие\n", 0), 0u);
    EXPECT_NE(text.find("\n40|20|Последний\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 800);
}

}  // namespace
