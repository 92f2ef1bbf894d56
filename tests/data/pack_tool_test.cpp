// The container tool, run as a program: build, list, extract, dump, and
// its answers to bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/container_writer.h"
#include "support.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PackTool : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        dir = test::FreshDir();
        std::filesystem::create_directory(dir + "pics");
    }

    ToolRun Tool(const std::string& args) {
        const std::string command = std::string("'") + VK_PACK_TOOL + "' " + args + " >'" + dir +
                                    "stdout' 2>'" + dir + "stderr'";
        ToolRun r;
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const test::Bytes o = test::ReadBytes(dir + "stdout"), e = test::ReadBytes(dir + "stderr");
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        return r;
    }

    // A complete question file: every place filled, no picture unless named.
    static std::string FullFile(const std::string& extraLines = "") {
        std::string s = "1\r\n40\r\n";
        for (int t = 1; t <= 40; ++t) {
            for (int q = 1; q <= 20; ++q) {
                if (t == 1 && q <= 4) continue;  // given by extraLines in the tests
                s += std::to_string(t) + "|" + std::to_string(q) + "||1|h|t|a|b\r\n";
            }
        }
        return s + extraLines;
    }

    std::string Q(const std::string& name) { return "'" + dir + name + "'"; }

    std::string dir;
};

TEST_F(PackTool, BuildThenDumpShowsTheBankAsLoaded) {
    // Code page 1251 texts and every trimming case in one file.
    const std::string lines =
        "1|1|sign|2|\xCF\xEE\xE4\xF1\xEA\xE0\xE7\xEA\xE0.|\xC2\xEE\xEF\xF0\xEE\xF1?|\xC4\xE0.|"
        "  \xCD\xE5\xF2...|. |.\r\n"
        "1|2|nopic|1|h|t|x|\r\n"
        "1|3||1|h|t|1|2|3|4|5|6|ignored\r\n"
        "1|4||2|\"q\" \\ |t| a|b\n";
    test::WriteText(dir + "q.txt", FullFile(lines));
    test::WriteBytes(dir + "pics/sign.jpg", test::MakeJpeg(16, 8));
    ToolRun r =
        Tool("build --questions " + Q("q.txt") + " --pictures " + Q("pics") + " -o " + Q("c.bin"));
    ASSERT_EQ(r.status, 1) << r.err;  // "nopic" has no picture
    EXPECT_NE(r.err.find(":" + std::to_string(2 + 796 + 2) + ": error: the picture \"nopic\""),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(test::Exists(dir + "c.bin"));
    r = Tool("build --questions " + Q("q.txt") + " --pictures " + Q("pics") + " -o " + Q("c.bin") +
             " --force");
    ASSERT_EQ(r.status, 0) << r.err;

    r = Tool("dump " + Q("c.bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::vector<nlohmann::json> rows;
    while (std::getline(in, line)) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 801u);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), R"({"firstTicket":1,"lastTicket":40})");
    EXPECT_EQ(rows[1].dump(),
              R"({"answers":["Да"," Нет",". ","."],"correct":2,"hint":"Подсказка.","number":1,)"
              R"("picture":"sign","pictureEntry":true,"text":"Вопрос?","ticket":1})");
    EXPECT_EQ(rows[2]["answers"], nlohmann::json::parse(R"(["x","\r"])"));
    EXPECT_EQ(rows[2]["pictureEntry"], false);
    EXPECT_EQ(rows[3]["answers"], nlohmann::json::parse(R"(["1","2","3","4","5","6"])"));
    EXPECT_EQ(rows[4]["hint"], "\"q\" \\ ");
    EXPECT_EQ(rows[4]["answers"], nlohmann::json::parse(R"(["a","b"])"));
    // Key order is part of the format.
    const std::string second = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(
        second.rfind(
            R"({"ticket":1,"number":1,"picture":"sign","pictureEntry":true,"correct":2,"hint":)",
            0),
        0u);
    EXPECT_EQ(rows[800]["ticket"], 40);
    EXPECT_EQ(rows[800]["number"], 20);

    r = Tool("list " + Q("c.bin"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.out.find("exam.txt"), r.out.find("sign.j"));
    r = Tool("extract " + Q("c.bin") + " sign.j -o " + Q("out.jpg"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(dir + "out.jpg"), test::ReadBytes(dir + "pics/sign.jpg"));
    r = Tool("extract " + Q("c.bin") + " Sign.j -o " + Q("out2.jpg"));
    EXPECT_EQ(r.status, 1);
}

TEST_F(PackTool, DumpAndListShowTheGoldenContainer) {
    const std::string golden = std::string("'") + VK_GOLDEN_DIR + "/container.bin'";
    ToolRun r = Tool("dump " + golden);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], R"({"firstTicket":1,"lastTicket":1})");
    EXPECT_EQ(nlohmann::json::parse(lines[1]).dump(),
              R"({"answers":["Да","Нет"],"correct":1,"hint":"Подсказка.","number":1,)"
              R"("picture":"","pictureEntry":false,"text":"Да или нет?","ticket":1})");
    r = Tool("list " + golden);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("34         46  exam.txt\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("80          3  a\n"), std::string::npos) << r.out;
}

// A copy cut inside one entry: list names that entry and no other, though
// the empty entries beside it start at or past the cut too.
TEST_F(PackTool, ListNamesOnlyTheEntryThatIsCutShort) {
    const test::Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        std::string directory;
        long dataKept;  // bytes of payload left in the copy
    } cases[] = {
        {"empty entry after the cut one", "3\na;3\nb;5\nc;0\n", 5},
        {"empty entries on both sides", "4\na;3\nz;0\nb;5\nc;0\n", 4},
    };
    for (const Case& c : cases) {
        const long keep =
            static_cast<long>(CONTAINER_HEADER_SIZE + c.directory.size()) + c.dataKept;
        test::WriteBytes(dir + "cut.bin", test::RawContainer(c.directory, payload, -1, keep));
        const ToolRun r = Tool("list " + Q("cut.bin"));
        EXPECT_EQ(r.status, 1) << c.what;
        const std::string line = "entry \"b\" is cut short: " + std::to_string(c.dataKept - 3) +
                                 " of 5 bytes in the file\n";
        const std::size_t at = r.err.find(line);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), at + line.size() - 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find("is cut short", at + line.size()), std::string::npos)
            << c.what << ": " << r.err;
    }
}

TEST_F(PackTool, BuildReportsWhatTheProgramWouldGetWrong) {
    std::string file = "1\n40\n";
    file += "41|1||1|h|t|a|b\n";
    file += "1|1||1|h|t|a\n";
    file += "1|2||" + std::string(3100, 'x') + "|h|t|a|b\n";
    file += "1|3||3|h|t|a|b\n";
    file += "1|4|pic|1|h|t|a|b\n";
    test::WriteText(dir + "q.txt", file);
    test::WriteText(dir + "pics/pic.jpg", "not a jpeg at all");
    test::Bytes cut = test::MakeJpeg(8, 8);
    cut.resize(cut.size() - 10);
    test::WriteBytes(dir + "pics/cut.jpg", cut);
    test::Bytes fakeHeader = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
    test::WriteBytes(dir + "pics/fake.jpg", fakeHeader);
    const ToolRun r =
        Tool("build --questions " + Q("q.txt") + " --pictures " + Q("pics") + " -o " + Q("c.bin"));
    EXPECT_EQ(r.status, 1);
    for (const std::string& expected :
         {std::string("q.txt:3: error"), std::string("q.txt:4: error"),
          std::string("q.txt:5: error"), std::string("q.txt:6: error: the correct answer 3"),
          std::string("pic.jpg: error"), std::string("cut.jpg: error"),
          std::string("fake.jpg: error"),
          std::string("ticket 1: no line for question(s) 1, 2, 5, 6,"),
          std::string("tickets 2 to 40: no line for any question")}) {
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
    }
    EXPECT_FALSE(test::Exists(dir + "c.bin"));
}

TEST_F(PackTool, BadContainersAndUsage) {
    test::WriteText(dir + "q.txt",
                    FullFile("1|1||1|h|t|a|b\n1|2||1|h|t|a|b\n1|3||1|h|t|a|b\n1|4||1|h|t|a|b\n"));
    ASSERT_EQ(
        Tool("build --questions " + Q("q.txt") + " --pictures " + Q("pics") + " -o " + Q("c.bin"))
            .status,
        0);
    const test::Bytes good = test::ReadBytes(dir + "c.bin");
    test::Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    test::WriteBytes(dir + "truncated.bin", truncated);
    test::WriteBytes(dir + "empty.bin", {});
    test::WriteBytes(dir + "magic.bin",
                     test::RawContainer("1\nexam.txt;1\n", {'1'}, -1, -1, "FRUFRA"));
    test::WriteBytes(dir + "past.bin", test::RawContainer("1\nexam.txt;100\n", {'1'}));
    test::WriteBytes(dir + "noexam.bin", test::RawContainer("1\nother;1\n", {'1'}));
    for (const char* name :
         {"truncated.bin", "empty.bin", "magic.bin", "past.bin", "missing.bin"}) {
        for (const char* command : {"list", "dump"}) {
            const ToolRun r = Tool(std::string(command) + " " + Q(name));
            EXPECT_EQ(r.status, 1) << command << " " << name;
            EXPECT_FALSE(r.err.empty());
            EXPECT_TRUE(r.out.empty() || std::string(command) == "list") << r.out;
        }
    }
    EXPECT_EQ(Tool("dump " + Q("noexam.bin")).status, 1);
    EXPECT_EQ(Tool("list " + Q("noexam.bin")).status, 0);
    EXPECT_EQ(Tool("extract " + Q("empty.bin") + " exam.txt -o " + Q("x")).status, 1);

    EXPECT_EQ(Tool("").status, 2);
    EXPECT_EQ(Tool("frobnicate").status, 2);
    EXPECT_EQ(Tool("list").status, 2);
    EXPECT_EQ(Tool("build --questions " + Q("q.txt")).status, 2);
    EXPECT_EQ(Tool("extract " + Q("c.bin") + " exam.txt").status, 2);
    const ToolRun help = Tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
    const ToolRun usage = Tool("nonsense");
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
}

}  // namespace
