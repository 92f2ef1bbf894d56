// The whole import: a small collection in the open JSON ticket format, made
// by the test in a private folder, imported with RunImport, and read back
// through the program's own container reader and question parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/container.h"
#include "data/question_bank.h"
#include "import.h"
#include "import_test_pictures.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testpic::Bytes;

namespace {

using vktest::Wide;

std::string Utf8(const hh::WCHAR* text) { return text ? vktest::Utf8(text) : "<null>"; }

WideText WideCopy(const std::string& utf8) {
    std::u16string w = Wide(utf8);
    WideText out(new hh::WCHAR[w.size() + 1]());
    std::copy(w.begin(), w.end(), out.get());
    return out;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

json Answers(const std::vector<std::string>& texts, int correct) {
    json answers = json::array();
    for (std::size_t k = 0; k < texts.size(); ++k)
        answers.push_back({{"answer_text", texts[k]}, {"is_correct", int(k + 1) == correct}});
    return answers;
}

// A plain question as the collection has them.
json PlainQuestion(int ticket, int number) {
    std::string t = std::to_string(ticket), q = std::to_string(number);
    int correct = number % 3 + 1;
    return {{"title", "Вопрос " + q},
            {"ticket_number", "Билет " + t},
            {"ticket_category", "A,B,M"},
            {"image", "./images/no_image.jpg"},
            {"question", "Вопрос " + t + "." + q + "?"},
            {"answers", Answers({"Ответ один", "Ответ два", "Ответ три"}, correct)},
            {"correct_answer", "Правильный ответ: " + std::to_string(correct)},
            {"answer_tip", "Подсказка " + t + "." + q + "."},
            {"topic", {"Общие положения"}},
            {"id", "0123456789abcdef0123456789abcdef"}};
}

// A collection in a private folder: tickets[t - 1] is ticket t's array.
class Collection {
public:
    Collection() {
        root_ = vktest::MakeTempDir("vk-import-test");
        for (int t = 1; t <= 40; ++t) {
            json ticket = json::array();
            for (int q = 1; q <= 20; ++q) ticket.push_back(PlainQuestion(t, q));
            tickets.push_back(ticket);
        }
    }
    ~Collection() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    json& Question(int ticket, int number) {
        return tickets[std::size_t(ticket - 1)][std::size_t(number - 1)];
    }
    void Picture(const std::string& name, const Bytes& bytes) {
        pictures.emplace_back(name, bytes);
    }

    fs::path Root() const { return root_; }
    fs::path TicketsDir() const { return root_ / "questions" / "A_B" / "tickets"; }
    fs::path ImagesDir() const { return root_ / "images" / "A_B"; }
    fs::path Output() const { return root_ / "out" / "container.bin"; }

    void Write(const fs::path& ticketsDir, const fs::path& imagesDir) const {
        fs::create_directories(ticketsDir);
        fs::create_directories(imagesDir);
        fs::create_directories(Output().parent_path());
        for (int t = 1; t <= 40; ++t) {
            if (skipTicket == t) continue;
            std::string text = brokenTicket == t ? "[{\"title\": \"Вопрос 1\","
                                                 : tickets[std::size_t(t - 1)].dump(2);
            WriteText(ticketsDir / ("Билет " + std::to_string(t) + ".json"), text);
        }
        for (const auto& [name, bytes] : pictures) WriteFile(imagesDir / name, bytes);
    }
    void Write() const { Write(TicketsDir(), ImagesDir()); }

    std::vector<json> tickets;
    std::vector<std::pair<std::string, Bytes>> pictures;
    int skipTicket = 0;
    int brokenTicket = 0;

private:
    fs::path root_;
};

struct RunOutput {
    int status = -1;
    std::string out, err;
};

RunOutput Import(std::vector<std::string> args) {
    args.insert(args.begin(), "import");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunOutput r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.status = RunImport(int(args.size()), argv.data());
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

RunOutput ImportDefault(const Collection& c, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {c.Root().string(), "--category", "A_B", "-o",
                                     c.Output().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Import(args);
}

// The container as the program reads it.
struct Loaded {
    std::unique_ptr<QuestionBank> bank = std::make_unique<QuestionBank>();
    bool ok = false;
    std::map<std::string, Bytes> pictures;  // entry name -> bytes
};

Loaded Load(const fs::path& container, const fs::path& scratch) {
    Loaded l;
    l.ok = LoadBank(*l.bank, WideCopy(container.string()));
    if (!l.ok) return l;
    DataContainer& c = *l.bank->container;
    for (int i = 0; i < c.entryCount; ++i) {
        std::string name = Utf8(c.entries[i].name.get());
        if (name.size() < 2 || name.compare(name.size() - 2, 2, ".j") != 0) continue;
        fs::path file = scratch / "entry.bin";
        ExtractEntry(c.entries[i], Wide(file.string()).c_str());
        l.pictures[name.substr(0, name.size() - 2)] = ReadFile(file);
    }
    return l;
}

std::vector<std::string> AnswersOf(const ::Question& q) {
    std::vector<std::string> out;
    for (const auto& a : q.answers)
        if (a) out.push_back(Utf8(a.get()));
    return out;
}

class ImportCollectionTest : public testing::Test {
protected:
    Collection c;
};

TEST_F(ImportCollectionTest, ImportsEveryQuestionWithItsTextsAndPictures) {
    const Bytes jpeg = testpic::Jpeg(900, 300, false, 1), png = testpic::Png(900, 300, 2),
                webp = testpic::Webp(900, 300, 3), small = testpic::Jpeg(200, 100, false, 4);
    c.Picture("abc.jpg", jpeg);
    c.Picture("png1.jpg", png);
    c.Picture("webp1.jpg", webp);
    c.Picture("webp_copy.jpg", webp);
    c.Picture("broken.jpg", Bytes{'<', 'h', 't', 'm', 'l', '>'});
    c.Picture("small.jpg", small);
    c.Question(1, 1)["image"] = "./images/A_B/abc.jpg";
    c.Question(1, 2)["image"] = "./images/B_C/png1.jpg";  // prefix of another folder
    c.Question(1, 3)["image"] = "images/A_B/webp1.jpg";
    c.Question(1, 4)["image"] = "./images/A_B/webp1.jpg";      // the same file again
    c.Question(1, 5)["image"] = "./images/A_B/webp_copy.jpg";  // the same bytes under another name
    c.Question(1, 6)["question"] = "Первая строка\nвторая | третья";
    c.Question(1, 6)["answer_tip"] = "Подсказка\r\nс переносом|чертой.";
    c.Question(1, 6)["answers"] = Answers({"да\nнет", "a|b"}, 2);
    c.Question(1, 6)["correct_answer"] = "Правильный ответ: 2";
    c.Question(1, 7)["answers"] = Answers({"Да", "Нет"}, 1);
    c.Question(1, 7)["correct_answer"] = "Правильный ответ: 1";
    c.Question(1, 8)["answers"] = Answers({"1", "2", "3", "4", "5", "6"}, 6);
    c.Question(1, 8)["correct_answer"] = "Правильный ответ: 6";
    c.Question(1, 9)["answers"] =
        Answers({" с пробелом", "с точкой.", "«кавычки» — тире", "минус \u22125"}, 3);
    c.Question(1, 9)["correct_answer"] = "Правильный ответ: 3";
    c.Question(1, 10)["image"] = "./images/A_B/missing.jpg";
    c.Question(1, 11)["image"] = "./images/A_B/broken.jpg";
    c.Question(1, 12)["image"] = "./images/A_B/small.jpg";
    std::reverse(c.tickets[1].begin(),
                 c.tickets[1].end());  // ticket 2 lists its questions backwards
    c.Write();

    RunOutput r = ImportDefault(c);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // One line per kind of warning with its count; the details on request.
    for (const char* line : {"warning: pictures not found (no picture): 1\n",
                             "warning: pictures that cannot be used (no picture): 1\n",
                             "warning: answers whose final full stops the program drops: 1\n",
                             "warning: characters written as an equivalent in code page 1251: 1\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("missing.jpg"), std::string::npos) << r.out;

    r = ImportDefault(c, {"--verbose"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("questions: 800 in 40 tickets, 6 with a picture"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Билет 1.json, question 10: picture \"missing.jpg\" not found"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Билет 1.json, question 11: picture \"broken.jpg\""), std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find(
            "Билет 1.json, question 9, answer 2: the program drops the answer's final full stops"),
        std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find("U+2212 written as \"-\" (1 time, first in Билет 1.json, question 9, answer 4)"),
        std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find(
            "pictures: 4 stored from 6 files (1 with the same content as another), 3 converted"),
        std::string::npos)
        << r.out;

    Loaded l = Load(c.Output(), c.Root());
    ASSERT_TRUE(l.ok);
    const QuestionBank& bank = *l.bank;
    EXPECT_EQ(bank.firstTicket, 1);
    EXPECT_EQ(bank.lastTicket, 40);
    for (int t = 1; t <= 40; ++t)
        for (int q = 1; q <= 20; ++q) {
            const ::Question& question = bank.tickets[t - 1].questions[q - 1];
            ASSERT_EQ(question.ticket, t);
            ASSERT_EQ(question.number, q);
            if (t == 1 && q <= 12) continue;
            std::string id = std::to_string(t) + "." + std::to_string(q);
            EXPECT_EQ(Utf8(question.text.get()), "Вопрос " + id + "?");
            EXPECT_EQ(Utf8(question.hint.get()), "Подсказка " + id + ".");
            EXPECT_EQ(AnswersOf(question),
                      (std::vector<std::string>{"Ответ один", "Ответ два", "Ответ три"}));
            EXPECT_EQ(question.correctAnswer, q % 3 + 1);
            EXPECT_EQ(Utf8(question.pictureName.get()), "");
        }

    auto Q = [&](int n) -> const ::Question& { return bank.tickets[0].questions[n - 1]; };
    std::set<std::string> names;
    for (int n : {1, 2, 3, 4, 5, 12}) {
        std::string name = Utf8(Q(n).pictureName.get());
        ASSERT_TRUE(l.pictures.count(name)) << "question " << n << " picture " << name;
        names.insert(name);
    }
    EXPECT_EQ(Utf8(Q(3).pictureName.get()), Utf8(Q(4).pictureName.get()));
    EXPECT_EQ(Utf8(Q(3).pictureName.get()), Utf8(Q(5).pictureName.get()));
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(l.pictures.size(), 4u);  // stored once each
    EXPECT_EQ(l.pictures[Utf8(Q(12).pictureName.get())], small);
    for (const auto& [name, bytes] : l.pictures) {
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(bytes, &frame)) << name;
        EXPECT_EQ(frame.marker, 0xC0) << name;
        // Pictures keep up to three times the device's width by default.
        EXPECT_LE(frame.width, 720) << name;
        EXPECT_EQ(frame.width, name == Utf8(Q(12).pictureName.get()) ? 200 : 720) << name;
        EXPECT_LE(name.size(), 16u);
    }
    for (int n : {6, 7, 8, 9, 10, 11}) EXPECT_EQ(Utf8(Q(n).pictureName.get()), "") << n;

    EXPECT_EQ(Utf8(Q(6).text.get()), "Первая строка вторая / третья");
    EXPECT_EQ(Utf8(Q(6).hint.get()), "Подсказка с переносом/чертой.");
    EXPECT_EQ(AnswersOf(Q(6)), (std::vector<std::string>{"да нет", "a/b"}));
    EXPECT_EQ(Q(6).correctAnswer, 2);
    EXPECT_EQ(AnswersOf(Q(7)), (std::vector<std::string>{"Да", "Нет"}));
    EXPECT_EQ(Q(7).correctAnswer, 1);
    EXPECT_EQ(AnswersOf(Q(8)), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Q(8).correctAnswer, 6);
    EXPECT_EQ(AnswersOf(Q(9)), (std::vector<std::string>{" с пробелом", "с точкой",
                                                         "«кавычки» — тире", "минус -5"}));
    EXPECT_EQ(Q(9).correctAnswer, 3);
}

TEST_F(ImportCollectionTest, TakesFoldersLaidOutDifferentlyAndOtherWidths) {
    c.Picture("wide.jpg", testpic::Webp(480, 200));
    c.Question(40, 20)["image"] = "somewhere/else/wide.jpg";
    fs::path tickets = c.Root() / "my tickets", images = c.Root() / "pics";
    c.Write(tickets, images);
    RunOutput r = Import({"--tickets", tickets.string(), "--images", images.string(), "-o",
                          c.Output().string(), "--width", "120"});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = Load(c.Output(), c.Root());
    ASSERT_TRUE(l.ok);
    std::string name = Utf8(l.bank->tickets[39].questions[19].pictureName.get());
    ASSERT_EQ(l.pictures.count(name), 1u);
    testpic::Frame frame;
    ASSERT_TRUE(testpic::FirstFrame(l.pictures[name], &frame));
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.width, 120);
    EXPECT_EQ(frame.height, 50);
}

// The container tool's dump of an imported collection shows exactly what the
// collection says (picture names are the importer's own, so only their
// presence and sharing are compared).
TEST_F(ImportCollectionTest, DumpShowsWhatTheCollectionSays) {
    c.Picture("one.jpg", testpic::Png(300, 100));
    c.Question(2, 1)["image"] = "./images/A_B/one.jpg";
    c.Question(2, 2)["image"] = "../images/X/one.jpg";
    c.Question(2, 3)["question"] = "Две\nстроки | и черта";
    c.Question(2, 3)["answers"] = Answers({" начало с пробела", "конец", "«ёлки»"}, 3);
    c.Question(2, 4)["answers"] = Answers({"a", "b", "c", "d", "e", "f"}, 5);
    c.Question(2, 5)["answers"] = Answers({"да", "нет"}, 2);
    c.Write();
    RunOutput r = ImportDefault(c);
    ASSERT_EQ(r.status, 0) << r.err;

    std::string command = std::string("'") + VK_PACK_TOOL + "' dump '" + c.Output().string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<json> lines;
    std::string line;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) {
        if (ch != '\n') {
            line.push_back(char(ch));
            continue;
        }
        lines.push_back(json::parse(line));
        line.clear();
    }
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(lines.size(), 801u);
    EXPECT_EQ(lines[0], json({{"firstTicket", 1}, {"lastTicket", 40}}));

    std::string shared;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        int t = int((i - 1) / 20 + 1), q = int((i - 1) % 20 + 1);
        const json& source = c.Question(t, q);
        std::vector<std::string> answers;
        int correct = 0;
        for (const json& a : source["answers"]) {
            answers.push_back(a["answer_text"]);
            if (a["is_correct"]) correct = int(answers.size());
        }
        std::string text = source["question"];
        if (t == 2 && q == 3) text = "Две строки / и черта";
        bool pictured = t == 2 && q <= 2;
        json expected = {{"ticket", t},
                         {"number", q},
                         {"picture", pictured ? lines[i]["picture"] : json("")},
                         {"pictureEntry", pictured},
                         {"correct", correct},
                         {"hint", source["answer_tip"]},
                         {"text", text},
                         {"answers", answers}};
        EXPECT_EQ(lines[i], expected) << "ticket " << t << " question " << q;
        if (pictured) {
            EXPECT_FALSE(lines[i]["picture"].get<std::string>().empty());
            if (shared.empty()) shared = lines[i]["picture"];
            EXPECT_EQ(lines[i]["picture"], shared);
        }
    }
}

struct ErrorCase {
    const char* what;
    std::function<void(Collection&)> spoil;
    const char* message;
};

TEST(ImportErrors, NameTheFileAndQuestionAndWriteNothing) {
    const ErrorCase cases[] = {
        {"no correct answer",
         [](Collection& c) {
             c.Question(3, 5)["answers"] = Answers({"a", "b", "c"}, 0);
         },
         "Билет 3.json, question 5: no answer is marked correct"},
        {"two correct answers",
         [](Collection& c) {
             c.Question(3, 5)["answers"] = Answers({"a", "b", "c"}, 1);
             c.Question(3, 5)["answers"][2]["is_correct"] = true;
         },
         "Билет 3.json, question 5: 2 answers are marked correct"},
        {"seven answers",
         [](Collection& c) {
             c.Question(7, 1)["answers"] = Answers({"1", "2", "3", "4", "5", "6", "7"}, 1);
         },
         "Билет 7.json, question 1: 7 answers; a question has 2 to 6"},
        {"one answer", [](Collection& c) { c.Question(7, 2)["answers"] = Answers({"1"}, 1); },
         "Билет 7.json, question 2: 1 answers; a question has 2 to 6"},
        {"empty answer", [](Collection& c) { c.Question(8, 3)["answers"][2]["answer_text"] = ""; },
         "Билет 8.json, question 3, answer 3: the answer is empty"},
        {"answer not a text",
         [](Collection& c) { c.Question(8, 4)["answers"][0]["answer_text"] = 5; },
         "Билет 8.json, question 4, answer 1: field \"answer_text\" is missing or not a text"},
        {"answer not an object", [](Collection& c) { c.Question(8, 5)["answers"][1] = "b"; },
         "Билет 8.json, question 5, answer 2: not an object"},
        {"answer without is_correct",
         [](Collection& c) { c.Question(8, 6)["answers"][0].erase("is_correct"); },
         "Билет 8.json, question 6, answer 1: field \"is_correct\" is missing or not true/false"},
        {"no question text", [](Collection& c) { c.Question(9, 9).erase("question"); },
         "Билет 9.json, question 9: field \"question\" is missing or not a text"},
        {"missing ticket", [](Collection& c) { c.skipTicket = 17; },
         "Билет 17.json: ticket file not found"},
        {"broken json", [](Collection& c) { c.brokenTicket = 5; }, "Билет 5.json: not valid JSON"},
        {"missing question", [](Collection& c) { c.tickets[3].erase(c.tickets[3].begin() + 19); },
         "Билет 4.json: questions missing: 20"},
        {"question twice", [](Collection& c) { c.Question(4, 2)["title"] = "Вопрос 1"; },
         "Билет 4.json, question 1: the question appears twice"},
        {"bad title", [](Collection& c) { c.Question(4, 2)["title"] = "Вопрос 21"; },
         "Билет 4.json, entry 2: title \"Вопрос 21\" does not name a question from 1 to 20"},
        {"line too long",
         [](Collection& c) { c.Question(6, 1)["question"] = std::string(4000, 'x'); },
         "Билет 6.json, question 1: "},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.what);
        Collection c;
        e.spoil(c);
        c.Write();
        WriteText(c.Output(), "old container");
        RunOutput r = ImportDefault(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("error: ") + e.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("no container written"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(c.Output()),
                  Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'a', 'i', 'n', 'e', 'r'}));
        fs::remove(c.Output());
        r = ImportDefault(c);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(c.Output()));
        for (const auto& entry : fs::directory_iterator(c.Output().parent_path()))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST(ImportErrors, UsageMistakesExitWithTwo) {
    EXPECT_EQ(Import({"somewhere", "--category", "A_B"}).status, 2);  // no output
    EXPECT_EQ(Import({"somewhere", "-o", "x.bin"}).status, 2);        // no category
    EXPECT_EQ(Import({"somewhere", "--category", "A_B", "-o", "x", "--width", "0"}).status, 2);
    EXPECT_EQ(Import({"somewhere", "--category", "../A_B", "-o", "x"}).status, 2);
    EXPECT_EQ(Import({"somewhere", "--category", "A_B", "-o", "x", "--bogus"}).status, 2);
    EXPECT_EQ(Import({"--help"}).status, 0);
}

}  // namespace

namespace {

// A JPEG that libjpeg-turbo only warns about and a source cut in half: each
// is reported, its question goes in without a picture, the summary says so.
TEST_F(ImportCollectionTest, DamagedPicturesAreReportedAndLeftOut) {
    const Bytes small = testpic::Jpeg(200, 100, false, 7);
    Bytes warned(small.begin(), small.begin() + long(small.size() / 2));  // the decoder only warns
    warned.insert(warned.end(), {0xFF, 0xD9});
    const Bytes whole = testpic::Jpeg(600, 225, false, 8);
    c.Picture("warned.jpg", warned);
    c.Picture("half.jpg", Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)));
    c.Picture("good.jpg", testpic::Jpeg(200, 100, false, 9));
    c.Question(2, 1)["image"] = "./images/A_B/warned.jpg";
    c.Question(2, 2)["image"] = "./images/A_B/half.jpg";
    c.Question(2, 3)["image"] = "./images/A_B/good.jpg";
    c.Write();

    RunOutput r = ImportDefault(c, {"--verbose"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find("Билет 2.json, question 1: picture \"warned.jpg\" (JPEG) cannot be used: "
                       "the JPEG is damaged"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Билет 2.json, question 2: picture \"half.jpg\" (JPEG) cannot be used: the "
                       "JPEG file does "
                       "not end with an end-of-image marker"),
              std::string::npos)
        << all;
    EXPECT_NE(r.out.find("questions whose picture is missing or unusable: 2"), std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find("damaged pictures left out (cut short or reported by the JPEG decoder): 2"),
        std::string::npos)
        << r.out;

    Loaded l = Load(c.Output(), c.Root());
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(Utf8(l.bank->tickets[1].questions[0].pictureName.get()), "");
    EXPECT_EQ(Utf8(l.bank->tickets[1].questions[1].pictureName.get()), "");
    EXPECT_NE(Utf8(l.bank->tickets[1].questions[2].pictureName.get()), "");
    EXPECT_EQ(l.pictures.size(), 1u);
}

}  // namespace

namespace {

// A picture the program would refuse (240 x 6000) goes in made smaller, and
// the import says so.
TEST_F(ImportCollectionTest, APictureTooTallForTheProgramIsMadeToFit) {
    c.Picture("tall.jpg", testpic::Jpeg(240, 6000));
    c.Question(3, 1)["image"] = "./images/A_B/tall.jpg";
    c.Write();
    RunOutput r = ImportDefault(c, {"--verbose"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Билет 3.json, question 1: picture \"tall.jpg\" is 240 x 6000; stored as "
                         "163 x 4096"),
              std::string::npos)
        << r.out;
    Loaded l = Load(c.Output(), c.Root());
    ASSERT_TRUE(l.ok);
    const std::string name = Utf8(l.bank->tickets[2].questions[0].pictureName.get());
    testpic::Frame frame;
    ASSERT_TRUE(testpic::FirstFrame(l.pictures[name], &frame)) << name;
    EXPECT_EQ(frame.height, 4096);
}

}  // namespace
