// Reading containers: round trips through the writer, lookups, extraction
// in chunks, and every kind of damage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "data/container.h"
#include "data/container_writer.h"
#include "data/scramble.h"
#include "support.h"

// Array allocations beyond 64 MiB fail in this test program: a directory
// count has to be checked against the directory's length before anything is
// allocated for it, and a count that is not shows as a bad_alloc here
// instead of tens of gigabytes taken (or a crash) on the machine at hand.
void* operator new[](std::size_t size) {
    if (size > (std::size_t{64} << 20)) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Container : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        dir = test::FreshDir();
        ASSERT_FALSE(dir.empty());
    }

    // Writes entries with the writer and opens the result.
    std::unique_ptr<DataContainer> Write(const std::vector<ContainerInput>& entries) {
        std::string error;
        EXPECT_TRUE(WriteContainer(dir + "c.bin", entries, &error)) << error;
        return Open(dir + "c.bin");
    }

    static std::unique_ptr<DataContainer> Open(const std::string& path) {
        auto c = std::make_unique<DataContainer>(test::WideCopy(path));
        if (!OpenContainer(*c)) return nullptr;
        return c;
    }

    // Opens a hand-made container; true when it opened.
    bool OpensRaw(const test::Bytes& raw) {
        test::WriteBytes(dir + "raw.bin", raw);
        opened = Open(dir + "raw.bin");
        return opened != nullptr;
    }

    test::Bytes Extract(DataContainer& c, const char16_t* name) {
        ContainerEntry* e = FindEntry(c, name);
        EXPECT_NE(e, nullptr);
        if (!e) return {};
        const std::string out = dir + "out.bin";
        std::remove(out.c_str());
        ExtractEntry(*e, test::Wide(out).c_str());
        EXPECT_EQ(e->stream, nullptr);
        return test::ReadBytes(out);
    }

    std::string dir;
    std::unique_ptr<DataContainer> opened;
};

TEST_F(Container, RoundTripWithEdgeSizesAndNames) {
    const std::vector<ContainerInput> inputs = {
        {"exam.txt", test::Pattern(1234, 1)},
        {"empty.j", {}},
        {"big.j", test::Pattern(123457, 2)},   // three chunks and a part
        {"exact.j", test::Pattern(50000, 3)},  // one full chunk
        {"with blanks .j", test::Pattern(17, 4)},
        {"", test::Pattern(5, 5)},
        {"dup", test::Pattern(10, 6)},
        {"dup", test::Pattern(11, 7)},
    };
    auto c = Write(inputs);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->entryCount, static_cast<int>(inputs.size()));
    // Offsets follow from the sizes, starting after the header and directory.
    std::string directory = std::to_string(inputs.size()) + "\n";
    for (const auto& in : inputs)
        directory += in.name + ";" + std::to_string(in.bytes.size()) + "\n";
    std::int32_t next = CONTAINER_HEADER_SIZE + static_cast<std::int32_t>(directory.size());
    for (int i = 0; i < c->entryCount; ++i) {
        EXPECT_EQ(c->entries[i].offset, next) << i;
        EXPECT_EQ(test::Utf8(c->entries[i].name.get()), inputs[i].name);
        EXPECT_EQ(c->entries[i].stream, nullptr);
        next += c->entries[i].size;
    }
    EXPECT_EQ(c->entries[1].offset, c->entries[2].offset);  // a 0-size entry
    EXPECT_EQ(Extract(*c, u"exam.txt"), inputs[0].bytes);
    EXPECT_EQ(Extract(*c, u"big.j"), inputs[2].bytes);
    EXPECT_EQ(Extract(*c, u"big.j"), inputs[2].bytes);  // twice, same result
    EXPECT_EQ(Extract(*c, u"exact.j"), inputs[3].bytes);
    EXPECT_EQ(Extract(*c, u"with blanks .j"), inputs[4].bytes);
    EXPECT_EQ(Extract(*c, u""), inputs[5].bytes);
    const test::Bytes empty = Extract(*c, u"empty.j");
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(test::Exists(dir + "out.bin"));
    // The first of two equal names; case and blanks matter.
    EXPECT_EQ(FindEntry(*c, u"dup"), &c->entries[6]);
    EXPECT_EQ(FindEntry(*c, u"EXAM.TXT"), nullptr);
    EXPECT_EQ(FindEntry(*c, u"with blanks.j"), nullptr);
    EXPECT_EQ(FindEntry(*c, u"missing"), nullptr);
    EXPECT_FALSE(test::Exists(test::ProcessTemp() + "header.tmp"));
}

TEST_F(Container, WriterRefusesNamesTheDirectoryCannotCarryAndKeepsTheOldFile) {
    test::WriteText(dir + "c.bin", "old");
    std::string error;
    for (const char* bad : {"a;b", "line\nfeed", "\xC0\xE1.j"}) {
        EXPECT_FALSE(WriteContainer(dir + "c.bin", {{bad, {1}}}, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(test::ReadBytes(dir + "c.bin"), test::Bytes({'o', 'l', 'd'}));
    EXPECT_FALSE(WriteContainer(dir + "missing/c.bin", {{"a", {1}}}, &error));
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename(), "c.bin");  // no temporary file left behind
    }
}

TEST_F(Container, EmptyDirectoryAndNonPositiveCountOpenWithoutEntries) {
    ASSERT_TRUE(OpensRaw(test::RawContainer("0\n", {})));
    EXPECT_EQ(opened->entryCount, 0);
    ASSERT_TRUE(OpensRaw(test::RawContainer("-3\n", {})));
    EXPECT_EQ(opened->entryCount, 0);
    EXPECT_EQ(FindEntry(*opened, u"x"), nullptr);
    // A carriage return after the numbers and text after the last entry are harmless.
    ASSERT_TRUE(OpensRaw(test::RawContainer("1\r\nab;3\r\nignored\n", {1, 2, 3})));
    ASSERT_EQ(opened->entryCount, 1);
    EXPECT_EQ(Extract(*opened, u"ab"), test::Bytes({1, 2, 3}));
}

TEST_F(Container, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        test::Bytes raw;
    };
    const test::Bytes five = {1, 2, 3, 4, 5};
    const std::string longName(420, 'n');
    const Case cases[] = {
        {"empty file", {}},
        {"wrong magic", test::RawContainer("1\na;5\n", five, -1, -1, "FRUFRX")},
        {"plain, unscrambled",
         [] {
             test::Bytes b = test::RawContainer("1\na;1\n", {9});
             ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
             return b;
         }()},
        {"ends after the magic", test::RawContainer("1\na;5\n", five, -1, 6)},
        {"ends inside the header", test::RawContainer("1\na;5\n", five, -1, 12)},
        {"directory longer than the file", test::RawContainer("1\na;0\n", {}, 60000)},
        {"count larger than the lines", test::RawContainer("3\na;1\nb;1\n", {1, 2})},
        {"count in the millions", test::RawContainer("5000000\na;1\n", {1})},
        {"count of the largest int", test::RawContainer("2147483647\na;1\n", {1})},
        {"line without ;", test::RawContainer("2\na;1\nb1\n", {1, 2})},
        {"negative size", test::RawContainer("2\na;-4\nb;1\n", {1, 2})},
        {"size beyond 32 bits", test::RawContainer("1\na;99999999999\n", five)},
        {"line longer than the line buffer", test::RawContainer("1\n" + longName + ";1\n", {1})},
        {"line longer than the line buffer, its ; early",
         test::RawContainer("1\na;1" + std::string(420, ' ') + "\n", {1})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(OpensRaw(c.raw)) << c.what;
        EXPECT_FALSE(test::Exists(test::ProcessTemp() + "header.tmp")) << c.what;
    }
    EXPECT_EQ(Open(dir + "no-such-file"), nullptr);
}

TEST_F(Container, ExtractionStopsShortWhenTheFileShrinksAfterOpening) {
    const test::Bytes big = test::Pattern(120000, 9);
    auto c = Write({{"big.j", big}});
    ASSERT_NE(c, nullptr);
    const long keep = c->entries[0].offset + 70000;
    test::Bytes raw = test::ReadBytes(dir + "c.bin");
    raw.resize(static_cast<std::size_t>(keep));
    test::WriteBytes(dir + "c.bin", raw);
    const test::Bytes got = Extract(*c, u"big.j");
    ASSERT_EQ(got.size(), 70000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin()));
    // A destination that cannot be created leaves nothing and no stream open.
    ContainerEntry* e = FindEntry(*c, u"big.j");
    ASSERT_NE(e, nullptr);
    ExtractEntry(*e, test::Wide(dir + "no/such/dir/x").c_str());
    EXPECT_EQ(e->stream, nullptr);
}

// tests/data/golden/container.bin, written once and kept: a container of
// two entries, "exam.txt" (one question in code page 1251: "1|1||1|
// Подсказка.|Да или нет?|Да.|Нет.") and "a" (three bytes). What it must hold
// is stated here in plain bytes; the keys of its first 16 positions are the
// format's own.
const std::string GOLDEN_EXAM =
    "1\r\n1\r\n1|1||1|\xCF\xEE\xE4\xF1\xEA\xE0\xE7\xEA\xE0.|\xC4\xE0 \xE8\xEB\xE8 \xED\xE5\xF2?|"
    "\xC4\xE0.|\xCD\xE5\xF2.\r\n";
const test::Bytes GOLDEN_A = {0x00, 0x0A, 0xFF};
const std::string GOLDEN_DIRECTORY = "2\nexam.txt;46\na;3\n";
const std::uint8_t GOLDEN_HEADER_PLAIN[16] = {'F', 'R', 'U', 'F', 'R', 'U', 18, 0,
                                              0,   0,   0,   0,   0,   0,   0,  0};
const std::uint8_t GOLDEN_HEADER_KEYS[16] = {0xE7, 0x49, 0xBE, 0xC0, 0x70, 0x19, 0x22, 0xC3,
                                             0xC7, 0xAC, 0x4C, 0x8D, 0xCA, 0xF8, 0x6E, 0xE7};

TEST_F(Container, GoldenFileHoldsTheStatedBytes) {
    const test::Bytes golden = test::ReadBytes(VK_GOLDEN_DIR "/container.bin");
    ASSERT_EQ(golden.size(), 16u + 18u + 46u + 3u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(golden[i], GOLDEN_HEADER_PLAIN[i] ^ GOLDEN_HEADER_KEYS[i]) << i;
    }
    test::Bytes plain = golden;
    ScrambleBytes(plain.data(), static_cast<std::int32_t>(plain.size()), 0);
    EXPECT_EQ(std::string(plain.begin() + 16, plain.begin() + 34), GOLDEN_DIRECTORY);
    EXPECT_EQ(std::string(plain.begin() + 34, plain.begin() + 80), GOLDEN_EXAM);
    EXPECT_EQ(test::Bytes(plain.begin() + 80, plain.end()), GOLDEN_A);
}

TEST_F(Container, GoldenFileOpensWithItsEntries) {
    auto c = Open(VK_GOLDEN_DIR "/container.bin");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->entryCount, 2);
    EXPECT_EQ(test::Utf8(c->entries[0].name.get()), "exam.txt");
    EXPECT_EQ(c->entries[0].offset, 34);
    EXPECT_EQ(c->entries[0].size, 46);
    EXPECT_EQ(test::Utf8(c->entries[1].name.get()), "a");
    EXPECT_EQ(c->entries[1].offset, 80);
    EXPECT_EQ(c->entries[1].size, 3);
    EXPECT_EQ(Extract(*c, u"exam.txt"), test::Bytes(GOLDEN_EXAM.begin(), GOLDEN_EXAM.end()));
    EXPECT_EQ(Extract(*c, u"a"), GOLDEN_A);
}

TEST_F(Container, WriterReproducesTheGoldenFileByteForByte) {
    std::string error;
    ASSERT_TRUE(WriteContainer(
        dir + "again.bin",
        {{"exam.txt", test::Bytes(GOLDEN_EXAM.begin(), GOLDEN_EXAM.end())}, {"a", GOLDEN_A}},
        &error))
        << error;
    EXPECT_EQ(test::ReadBytes(dir + "again.bin"), test::ReadBytes(VK_GOLDEN_DIR "/container.bin"));
}

}  // namespace
