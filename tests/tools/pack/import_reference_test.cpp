// The reference of signs, markings and fines: a small collection with an
// SVG sign, a PNG sign, a broken SVG, a marking drawn only by its viewBox
// and penalty lines in the collection's spellings, imported into a container
// that is read back as the program reads it; and the texts' cleaning.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/container.h"
#include "data/question_bank.h"
#include "data/reference_index.h"
#include "import.h"
#include "import_reference.h"
#include "import_test_pictures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char kRedDisc[] =
    R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
    R"(<circle cx="50" cy="50" r="45" fill="#ff0000"/></svg>)";
// No width or height: the size comes from the viewBox (3 : 1).
const char kBlueBand[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 300 100">)"
                         R"(<rect width="300" height="100" fill="#0000ff"/></svg>)";
const char kBroken[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><circ)";

struct Rgb {
    int r, g, b;
};

// The centre pixel, the one at the left edge's middle, and the size of a
// JPEG, decoded with libjpeg-turbo.
bool Decode(const std::vector<std::uint8_t>& jpeg, int* width, int* height, Rgb* centre,
            Rgb* edge) {
    tjhandle tj = tjInitDecompress();
    int sub = 0, space = 0;
    bool ok = tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), width, height, &sub, &space) == 0;
    std::vector<std::uint8_t> rgb(std::size_t(*width) * *height * 3);
    ok = ok && tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), *width, 0, *height, TJPF_RGB,
                             0) == 0;
    tjDestroy(tj);
    if (ok) {
        const std::uint8_t* p = &rgb[(std::size_t(*height / 2) * *width + *width / 2) * 3];
        *centre = {p[0], p[1], p[2]};
        const std::uint8_t* e = &rgb[(std::size_t(*height / 2) * *width + 3) * 3];
        *edge = {e[0], e[1], e[2]};
    }
    return ok;
}

bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

class ReferenceImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = vktest::MakeTempDir("vk-reference");
        ASSERT_FALSE(root.empty());
        WriteTickets();
        fs::create_directories(root / "images" / "A_B");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void Write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    void Write(const std::string& relative, const testpic::Bytes& bytes) const {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    void WriteTickets() const {
        for (int t = 1; t <= 40; ++t) {
            json ticket = json::array();
            for (int n = 1; n <= 20; ++n)
                ticket.push_back({{"title", "Вопрос " + std::to_string(n)},
                                  {"ticket_number", "Билет " + std::to_string(t)},
                                  {"image", "./images/no_image.jpg"},
                                  {"question", "Что означает знак 3.24?"},
                                  {"answers",
                                   {{{"answer_text", "Да"}, {"is_correct", true}},
                                    {{"answer_text", "Нет"}, {"is_correct", false}}}},
                                  {"correct_answer", "Правильный ответ: 1"},
                                  {"answer_tip", "Знак 3.24."}});
            Write("questions/A_B/tickets/Билет " + std::to_string(t) + ".json", ticket.dump());
        }
    }

    void WriteReference() const {
        nlohmann::ordered_json signs = {
            {"Предупреждающие знаки",
             {{"1.1",
               {{"number", "1.1"},
                {"title", "Переезд &quot;со шлагбаумом&quot;"},
                {"image", "./images/signs/1_1.svg"},
                {"description", "Ставится  за 150&nbsp;м.<br>Второй абзац."}}},
              {"1.2",
               {{"number", "1.2"},
                {"title", "Переезд без шлагбаума"},
                {"image", "./images/signs/1_2.png"},
                {"description", nullptr}}},
              {"1.3",
               {{"number", "1.3"},
                {"title", "Маленький"},
                {"image", "./images/signs/1_3.png"},
                {"description", "Мал."}}}}},
            {"Запрещающие знаки",
             {{"3.24",
               {{"number", "3.24"},
                {"title", "Ограничение скорости"},
                {"image", "./images/signs/broken.svg"},
                {"description", "Сломан."}}},
              {"3.25",
               {{"number", "3.25"},
                {"title", "Конец ограничения"},
                {"image", "../../outside.png"},
                {"description", "Вне."}}}}}};
        // The groups in the file's order, which is not alphabetical.
        std::string text = signs.dump();
        Write("signs/signs.json", text);
        Write("markup/markup.json", json{{"Горизонтальная разметка",
                                          {{"1.1",
                                            {{"number", "1.1"},
                                             {"image", "./images/markup/1_1.svg"},
                                             {"description", "Сплошная линия."}}}}}}
                                        .dump());
        Write(
            "penalties/penalties.json",
            "{\"article_part\":\"12.9 ч. 2\",\"text\":\"Превышение\",\"penalty\":\"штраф\"}\n"
            "{\"article_part\":\"264.1 УК РФ\",\"text\":\"Повторно\",\"penalty\":\"лишение\"}\n"
            "\n"
            "{not json\n"
            "{\"article_part\":\"12.5 ч. 31\",\"text\":\"Огни\",\"penalty\":\"лишение\"}\n"
            "{\"article_part\":\"12.18\",\"text\":\"Не уступил пешеходу\",\"penalty\":\"штраф\"}");
        Write("images/signs/1_1.svg", std::string(kRedDisc));
        Write("images/signs/1_2.png", testpic::Png(480, 480));
        Write("images/signs/1_3.png", testpic::Png(30, 20));
        Write("images/signs/broken.svg", std::string(kBroken));
        Write("images/markup/1_1.svg", std::string(kBlueBand));
    }

    // Runs the import with the extra arguments; its status and its output.
    int Import(std::vector<std::string> extra, std::string* out) {
        std::vector<std::string> args = {"import", root.string(), "--category", "A_B",
                                         "-o",     Container(),   "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const int status = RunImport(static_cast<int>(args.size()), argv.data());
        *out = testing::internal::GetCapturedStdout();
        return status;
    }
    std::string Container() const { return (root / "container.bin").string(); }

    // Loads the container as the program does; false when it does not load.
    bool Load(QuestionBank* bank) const {
        const std::string path = Container();
        WideText wide(new hh::WCHAR[path.size() + 1]());
        std::copy(path.begin(), path.end(), wide.get());  // an ASCII path under TMPDIR
        return LoadBank(*bank, std::move(wide));
    }
    std::vector<std::uint8_t> Entry(QuestionBank& bank, const std::string& name) const {
        const std::u16string wideName(name.begin(), name.end());
        ContainerEntry* entry = FindEntry(*bank.container, wideName.c_str());
        if (!entry) return {};
        const std::string out = (root / "entry.out").string();
        const std::u16string wideOut(out.begin(), out.end());
        ExtractEntry(*entry, wideOut.c_str());
        std::ifstream in(out, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
};

TEST_F(ReferenceImportTest, SignsMarkingsAndFinesReadBackFromTheContainer) {
    WriteReference();
    std::string out;
    ASSERT_EQ(Import({}, &out), 0) << out;
    EXPECT_NE(out.find("reference: 5 signs, 1 markings, 4 fines; 4 pictures (2 rasterised from "
                       "SVG), 2 refused, 0 missing, 1 entries left out"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("images/signs/broken.svg cannot be used"), std::string::npos) << out;
    EXPECT_NE(out.find("lies outside the collection"), std::string::npos) << out;

    QuestionBank bank;
    ASSERT_TRUE(Load(&bank)) << "the question bank loads beside the reference";
    EXPECT_EQ(bank.tickets[39].questions[19].number, 20);

    const std::vector<std::uint8_t> bytes = Entry(bank, REFERENCE_ENTRY_NAME);
    ReferenceIndex index;
    ASSERT_TRUE(ParseReferenceIndex(std::string(bytes.begin(), bytes.end()), &index));
    EXPECT_EQ(index.skippedLines, 0u);
    std::vector<std::string> seen;
    for (const ReferenceItem& item : index.items)
        seen.push_back(item.group + " | " + item.number + " | " + item.title + " | " +
                       (item.picture.empty() ? "-" : item.picture) + " | " + item.text);
    const std::vector<std::string> expected = {
        "Предупреждающие знаки | 1.1 | Переезд \"со шлагбаумом\" | ref-sign-1.1.j | "
        "Ставится за 150\u00A0м.\nВторой абзац.",
        "Предупреждающие знаки | 1.2 | Переезд без шлагбаума | ref-sign-1.2.j | ",
        "Предупреждающие знаки | 1.3 | Маленький | ref-sign-1.3.j | Мал.",
        "Запрещающие знаки | 3.24 | Ограничение скорости | - | Сломан.",
        "Запрещающие знаки | 3.25 | Конец ограничения | - | Вне.",
        "Горизонтальная разметка | 1.1 |  | ref-mark-1.1.j | Сплошная линия.",
        "Глава 12 КоАП: правонарушения в области дорожного движения | 12.5 ч. 3.1 | Огни | - | "
        "лишение",
        "Глава 12 КоАП: правонарушения в области дорожного движения | 12.9 ч. 2 | Превышение | - "
        "| штраф",
        "Глава 12 КоАП: правонарушения в области дорожного движения | 12.18 | Не уступил "
        "пешеходу | - | штраф",
        "Уголовный кодекс | 264.1 УК РФ | Повторно | - | лишение",
    };
    EXPECT_EQ(seen, expected);

    // Pictures: baseline JPEGs 720 wide (three times the device's width) and
    // at most 480 high, what the source showed as large as fits, on white.
    const Rgb white{255, 255, 255}, any{-1, -1, -1};
    const struct {
        const char* entry;
        int width, height;
        Rgb centre, edge;
    } pictures[] = {
        {"ref-sign-1.1.j", 720, 480, {255, 0, 0}, white},        // the SVG, drawn to fit the box
        {"ref-sign-1.2.j", 720, 480, any, white},                // the PNG, as it was, on white
        {"ref-sign-1.3.j", 720, 480, any, any},                  // the small PNG, enlarged
        {"ref-mark-1.1.j", 720, 240, {0, 0, 255}, {0, 0, 255}},  // the viewBox's proportions
    };
    for (const auto& p : pictures) {
        const std::vector<std::uint8_t> jpeg = Entry(bank, p.entry);
        testpic::Frame frame;
        ASSERT_TRUE(testpic::FirstFrame(jpeg, &frame)) << p.entry;
        EXPECT_EQ(frame.marker, 0xC0) << p.entry << ": baseline";
        int w = 0, h = 0;
        Rgb centre{}, edge{};
        ASSERT_TRUE(Decode(jpeg, &w, &h, &centre, &edge)) << p.entry;
        EXPECT_EQ(w, p.width) << p.entry;
        EXPECT_EQ(h, p.height) << p.entry;
        if (p.centre.r >= 0) {
            EXPECT_TRUE(Near(centre, p.centre)) << p.entry;
        }
        if (p.edge.r >= 0) {
            EXPECT_TRUE(Near(edge, p.edge)) << p.entry << ": at the left edge";
        }
    }
    EXPECT_TRUE(Entry(bank, "ref-sign-3.24.j").empty()) << "the broken picture is left out";
}

TEST_F(ReferenceImportTest, WithoutTheReferenceTheContainerIsAsBefore) {
    std::string out;
    ASSERT_EQ(Import({}, &out), 0) << "a collection without a reference: " << out;
    EXPECT_EQ(out.find("reference:"), std::string::npos) << out;
    QuestionBank bank;
    ASSERT_TRUE(Load(&bank));
    EXPECT_TRUE(Entry(bank, REFERENCE_ENTRY_NAME).empty());

    WriteReference();
    ASSERT_EQ(Import({"--no-reference"}, &out), 0) << out;
    QuestionBank again;
    ASSERT_TRUE(Load(&again));
    EXPECT_TRUE(Entry(again, REFERENCE_ENTRY_NAME).empty());
    EXPECT_TRUE(Entry(again, "ref-sign-1.1.j").empty());
}

TEST_F(ReferenceImportTest, DamagedReferenceFilesAreReportedAndTheQuestionsStillImport) {
    Write("signs/signs.json", std::string("[\"not an object of groups\"]"));
    Write("markup/markup.json", std::string(20, '[') + std::string(20, ']'));
    Write("penalties/penalties.json", std::string("{\"article_part\":\"\",\"text\":\"\"}\n"));
    std::string out;
    ASSERT_EQ(Import({}, &out), 0) << out;
    EXPECT_NE(out.find("signs/signs.json: not an object of groups; left out"), std::string::npos)
        << out;
    EXPECT_NE(out.find("markup/markup.json: nested deeper than a reference file is"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("penalties/penalties.json, line 1: no article or no text"),
              std::string::npos)
        << out;
    QuestionBank bank;
    ASSERT_TRUE(Load(&bank));
    ReferenceIndex index;
    const std::vector<std::uint8_t> bytes = Entry(bank, REFERENCE_ENTRY_NAME);
    ASSERT_TRUE(ParseReferenceIndex(std::string(bytes.begin(), bytes.end()), &index));
    EXPECT_TRUE(index.items.empty());
}

TEST(ReferenceText, CleanedLikeTheQuestions) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  Знак  &laquo;Стоп&raquo;  ", "Знак «Стоп»"},
        {"150&nbsp;м", "150\u00A0м"},
        {"150 \u00A0 м", "150\u00A0м"},  // a no-break space beside blanks stands for both
        {"\u00A0в начале", "в начале"},  // none at a paragraph's ends
        {"&#1040;&#x411;", "АБ"},        // numeric entities
        {"&unknown; &#xZZ; & a", "&unknown; &#xZZ; & a"},  // left as they stand
        {"один<br/>два<BR>три\r\nчетыре\n\n", "один\nдва\nтри\nчетыре"},
        {"a\u2009b", "a b"},  // a thin space has no form in code page 1251
        {"x\u2212y", "x-y"},  // nor a minus sign
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanReferenceText(c.in), c.out) << c.in;
}

TEST(ReferenceText, FineNumbers) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"12.9 ч. 2", "12.9 ч. 2"},
                 {"12.5 ч. 31", "12.5 ч. 3.1"},
                 {"12.17 ч. 1.1", "12.17 ч. 1.1"},
                 {"12.18", "12.18"},
                 {"264.1 УК РФ", "264.1 УК РФ"}};
    for (const auto& c : cases) EXPECT_EQ(NormalFineNumber(c.in), c.out) << c.in;
}

TEST(ReferenceArchive, OnlyTheReferencesFilesAreTakenFromAnArchive) {
    const struct {
        std::vector<std::string> parts;
        bool taken;
        std::size_t root;
        const char* relative;
    } cases[] = {
        {{"top", "signs", "signs.json"}, true, 1, "signs/signs.json"},
        {{"markup", "markup.json"}, true, 0, "markup/markup.json"},
        {{"a", "b", "penalties", "penalties.json"}, true, 2, "penalties/penalties.json"},
        {{"top", "images", "signs", "3_24.svg"}, true, 1, "images/signs/3_24.svg"},
        {{"top", "images", "markup", "1_1.svg"}, true, 1, "images/markup/1_1.svg"},
        {{"top", "signs", "other.json"}, false, 0, ""},
        {{"top", "images", "A_B", "x.jpg"}, false, 0, ""},
        {{"signs.json"}, false, 0, ""},
    };
    for (const auto& c : cases) {
        std::size_t root = 99;
        std::string relative;
        EXPECT_EQ(ReferenceArchivePath(c.parts, &root, &relative), c.taken) << c.relative;
        if (c.taken) {
            EXPECT_EQ(root, c.root) << c.relative;
            EXPECT_EQ(relative, c.relative);
        }
    }
}

}  // namespace
