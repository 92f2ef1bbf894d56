// Containers cut short after their directory, extraction results, and a
// question file that does not reach the temporary directory whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "data/container.h"
#include "data/container_writer.h"
#include "data/question_bank.h"
#include "data/scramble.h"
#include "support.h"

namespace {

class CutShort : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        dir = test::FreshDir();
        ASSERT_FALSE(dir.empty());
    }
    std::unique_ptr<DataContainer> OpenRaw(const test::Bytes& raw) {
        test::WriteBytes(dir + "raw.bin", raw);
        auto c = std::make_unique<DataContainer>(test::WideCopy(dir + "raw.bin"));
        if (!OpenContainer(*c)) return nullptr;
        return c;
    }
    std::string dir;
};

TEST_F(CutShort, EntriesPastTheEndOpenAndExtractWhatIsThere) {
    const test::Bytes five = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        test::Bytes raw;
        std::vector<std::size_t> sizes;  // what each entry's extraction gives
        std::vector<bool> complete;
    } cases[] = {
        {"sizes past the end", test::RawContainer("2\na;3\nb;3\n", five), {3, 2}, {true, false}},
        {"data cut inside the entry",
         test::RawContainer("1\na;5\n", five, -1, 16 + 6 + 3),
         {3},
         {false}},
        {"data cut before the entry",
         test::RawContainer("2\na;5\nb;4\n", five),
         {5, 0},
         {true, false}},
        {"huge entry on a small file", test::RawContainer("1\na;2000000000\n", five), {5}, {false}},
    };
    for (const Case& c : cases) {
        auto container = OpenRaw(c.raw);
        ASSERT_NE(container, nullptr) << c.what;
        ASSERT_EQ(container->entryCount, static_cast<int>(c.sizes.size())) << c.what;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            ContainerEntry& e = container->entries[i];
            EXPECT_EQ(EntryComplete(*container, e), c.complete[i]) << c.what << " " << i;
            const std::string out = dir + "out.bin";
            const ExtractResult r = ExtractEntryTo(e, test::Wide(out).c_str());
            EXPECT_FALSE(r.destinationFailed) << c.what;
            EXPECT_EQ(r.written, static_cast<long long>(c.sizes[i])) << c.what << " " << i;
            EXPECT_EQ(test::ReadBytes(out).size(), c.sizes[i]) << c.what << " " << i;
            EXPECT_EQ(e.stream, nullptr);
        }
    }
    // Offsets the format cannot address stay refused.
    EXPECT_EQ(OpenRaw(test::RawContainer("2\na;2000000000\nb;2000000000\n", five)), nullptr);
}

TEST_F(CutShort, OverwritingAStreamCutsItToTheNewLength) {
    std::string error;
    ASSERT_TRUE(WriteContainer(
        dir + "c.bin", {{"long.j", test::Pattern(70000, 4)}, {"short.j", {7, 8, 9}}}, &error))
        << error;
    DataContainer c(test::WideCopy(dir + "c.bin"));
    ASSERT_TRUE(OpenContainer(c));
    std::FILE* out = std::fopen((dir + "tmp.jpg").c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    ExtractResult r = ExtractEntryInto(*FindEntry(c, u"long.j"), out);
    EXPECT_EQ(r.written, 70000);
    r = ExtractEntryInto(*FindEntry(c, u"short.j"), out);
    EXPECT_EQ(r.written, 3);
    EXPECT_FALSE(r.destinationFailed);
    std::fclose(out);
    EXPECT_EQ(test::ReadBytes(dir + "tmp.jpg"), (test::Bytes{7, 8, 9}));
}

TEST_F(CutShort, AFullDestinationIsReported) {
    if (!test::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::string error;
    ASSERT_TRUE(WriteContainer(dir + "c.bin", {{"a.j", test::Pattern(1000, 5)}}, &error)) << error;
    DataContainer c(test::WideCopy(dir + "c.bin"));
    ASSERT_TRUE(OpenContainer(c));
    const ExtractResult r = ExtractEntryTo(c.entries[0], u"/dev/full");
    EXPECT_TRUE(r.destinationFailed);
    const ExtractResult none =
        ExtractEntryTo(c.entries[0], test::Wide(dir + "no/such/dir/x").c_str());
    EXPECT_TRUE(none.destinationFailed);
    EXPECT_EQ(none.written, 0);
}

// A question file that the temporary directory cannot take whole is not
// parsed: the bank does not load, and the reason is the temporary directory.
TEST_F(CutShort, QuestionFileThatCannotBeWrittenWholeLoadsNothing) {
    if (!test::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string questions = "1\n40\n1|1||1|h|t|a|b\n";
    std::string error;
    ASSERT_TRUE(WriteContainer(dir + "container.bin",
                               {{"exam.txt", test::Bytes(questions.begin(), questions.end())}},
                               &error))
        << error;
    const std::string examPath = test::ProcessTemp() + "exam.txt";
    std::remove(examPath.c_str());
    ASSERT_EQ(symlink("/dev/full", examPath.c_str()), 0);
    QuestionBank bank;
    EXPECT_FALSE(LoadBank(bank, test::WideCopy(dir + "container.bin")));
    EXPECT_TRUE(bank.tempFolderFailed);
    EXPECT_EQ(bank.tickets[0].questions[0].ticket, 0);
    std::remove(examPath.c_str());

    QuestionBank whole;
    EXPECT_TRUE(LoadBank(whole, test::WideCopy(dir + "container.bin")));
    EXPECT_FALSE(whole.tempFolderFailed);
    EXPECT_EQ(whole.tickets[0].questions[0].ticket, 1);
}

// The question file itself cut off by the end of the container: damaged
// installation, not a temporary directory problem.
TEST_F(CutShort, QuestionFileCutOffByTheEndOfTheFileLoadsNothing) {
    const std::string questions = "1\n40\n1|1||1|h|t|a|b\n2|1||1|h|t|a|b\n";
    const std::string directory = "1\nexam.txt;" + std::to_string(questions.size()) + "\n";
    const test::Bytes payload(questions.begin(), questions.end());
    test::WriteBytes(
        dir + "container.bin",
        test::RawContainer(directory, payload, -1, 16 + static_cast<long>(directory.size()) + 20));
    QuestionBank bank;
    EXPECT_FALSE(LoadBank(bank, test::WideCopy(dir + "container.bin")));
    EXPECT_FALSE(bank.tempFolderFailed);
    EXPECT_EQ(bank.tickets[0].questions[0].ticket, 0);
}

}  // namespace
