// The settings and statistics file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "exercise/settings.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        hh::WCHAR temp[256];
        hh::GetTempPathW(256, temp);
        const auto dir = vktest::MakeTempDir("s", vktest::Utf8(temp));
        ASSERT_FALSE(dir.empty());
        path = dir.string() + "/vireskal.cfg";
        SetSettingsPathForTesting(vktest::Wide(path).c_str());
        // The headless device's virtual clock: 2026-01-01T10:00:00.
        hh::testing::StartHeadless();
    }
    void TearDown() override {
        SetSettingsPathForTesting(nullptr);
        hh::testing::Shutdown();
    }

    Bytes FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Bytes Plain() const {
        Bytes b = FileBytes();
        ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
        return b;
    }
    void WriteFile(const Bytes& b) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static Bytes BytesOf(const SettingsRecord& r) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        return Bytes(p, p + sizeof r);
    }
    static bool AllZeroExceptHeader(const Bytes& b) {
        for (std::size_t i = 0x10; i < b.size(); ++i) {
            if (b[i] != 0) return false;
        }
        return b[4] == 0 && b[5] == 0 && b[6] == 0 && b[7] == 0;
    }

    std::string path;
    // 100 ns units from 1601 to 2026-01-01T10:00:00.
    static constexpr std::uint64_t START_FILE_TIME = (11644473600ull + 1767261600ull) * 10000000ull;
};

TEST_F(Settings, FirstStartCreatesAFreshFile) {
    std::srand(77);
    const int expectedRandom = std::rand();
    std::srand(77);
    SettingsRecord r{};
    std::memset(&r, 0x5A, sizeof r);
    LoadSettingsRecord(r);
    const Bytes plain = Plain();
    ASSERT_EQ(plain.size(), SETTINGS_FILE_SIZE);
    EXPECT_EQ(plain, BytesOf(r));
    EXPECT_EQ(r.installRandom, expectedRandom);
    EXPECT_EQ(r.createdTime, START_FILE_TIME);
    EXPECT_TRUE(AllZeroExceptHeader(plain));
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(Settings, ShortFileIsReplacedLongerFileIsRead) {
    Bytes old(3000, 0x11);
    WriteFile(old);
    SettingsRecord r{};
    LoadSettingsRecord(r);
    EXPECT_EQ(FileBytes().size(), SETTINGS_FILE_SIZE);
    EXPECT_TRUE(AllZeroExceptHeader(Plain()));
    EXPECT_EQ(r.questionStats[0].askedCount, 0);

    // More than 3224 bytes: the first 3224 are the record, the rest ignored.
    SettingsRecord saved{};
    saved.questionStats[799] = {9, 4};
    Bytes longer = BytesOf(saved);
    ScrambleBytes(longer.data(), static_cast<std::int32_t>(longer.size()), 0);
    longer.resize(4000, 0xEE);
    WriteFile(longer);
    LoadSettingsRecord(r);
    EXPECT_EQ(BytesOf(r), BytesOf(saved));
    EXPECT_EQ(FileBytes().size(), 4000u);  // read only, not rewritten
}

// 1 to 4 bytes short is as short as 3000: the file is replaced, not read.
TEST_F(Settings, FileJustShortOfTheRecordIsReplaced) {
    SettingsRecord saved{};
    saved.installRandom = 1234;
    saved.questionStats[0] = {9, 4};
    for (const std::size_t size : {SETTINGS_FILE_SIZE - 4, SETTINGS_FILE_SIZE - 1}) {
        Bytes shorter = BytesOf(saved);
        ScrambleBytes(shorter.data(), static_cast<std::int32_t>(shorter.size()), 0);
        shorter.resize(size);
        WriteFile(shorter);
        SettingsRecord r{};
        LoadSettingsRecord(r);
        EXPECT_EQ(r.questionStats[0].askedCount, 0) << size;
        EXPECT_EQ(r.createdTime, START_FILE_TIME) << size;
        EXPECT_EQ(FileBytes().size(), SETTINGS_FILE_SIZE) << size;
        EXPECT_TRUE(AllZeroExceptHeader(Plain())) << size;
    }
}

TEST_F(Settings, AnsweringTicket12Question7ChangesOnlyItsFourBytes) {
    SettingsRecord r{};
    LoadSettingsRecord(r);
    r.questionStats[5] = {3, 2};
    SaveSettingsRecord(r);
    const Bytes before = Plain();
    CountAnswer(r.questionStats[(12 - 1) * 20 + (7 - 1)], true);
    SaveSettingsRecord(r);
    const Bytes after = Plain();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= 0x39C && i < 0x3A0) continue;
        ASSERT_EQ(after[i], before[i]) << i;
    }
    EXPECT_EQ(after[0x39C] | (after[0x39D] << 8), (before[0x39C] | (before[0x39D] << 8)) + 1);
    EXPECT_EQ(after[0x39E] | (after[0x39F] << 8), (before[0x39E] | (before[0x39F] << 8)) + 1);
}

TEST_F(Settings, SaveThenLoadGivesTheRecordByteForByte) {
    SettingsRecord r{};
    auto* p = reinterpret_cast<std::uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const Bytes plainBefore = BytesOf(r);
    SaveSettingsRecord(r);
    EXPECT_EQ(BytesOf(r), plainBefore);  // memory stays plain
    EXPECT_EQ(Plain(), plainBefore);
    Bytes scrambled = FileBytes();
    EXPECT_NE(scrambled, plainBefore);
    SettingsRecord back{};
    LoadSettingsRecord(back);
    EXPECT_EQ(BytesOf(back), plainBefore);
}

// tests/data/golden/vireskal.cfg, written once and kept: installRandom
// 0x1234ABCD, created 2026-01-01T10:00:00 UTC, ticket 1 question 1 asked 3
// times and right twice, ticket 12 question 7 once and once, ticket 40
// question 20 32767 times and right 100 times, all else zero.
constexpr std::uint64_t GOLDEN_CREATED = 0x01DC7B05642D1000ull;

SettingsRecord GoldenRecord() {
    SettingsRecord r{};
    std::memset(&r, 0, sizeof r);
    r.installRandom = 0x1234ABCD;
    r.createdTime = GOLDEN_CREATED;
    r.questionStats[0] = {3, 2};
    r.questionStats[(12 - 1) * 20 + (7 - 1)] = {1, 1};
    r.questionStats[799] = {32767, 100};
    return r;
}

TEST_F(Settings, GoldenFileHoldsTheStatedBytes) {
    std::ifstream in(VK_GOLDEN_DIR "/vireskal.cfg", std::ios::binary);
    const Bytes golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(golden.size(), 3224u);
    // Position, plain byte, key of the position.
    const struct {
        std::size_t position;
        std::uint8_t plain, key;
    } stated[] = {
        {0x000, 0xCD, 0xE7}, {0x001, 0xAB, 0x49}, {0x002, 0x34, 0xBE}, {0x003, 0x12, 0xC0},
        {0x004, 0x00, 0x70}, {0x005, 0x00, 0x19}, {0x006, 0x00, 0x22}, {0x007, 0x00, 0xC3},
        {0x008, 0x00, 0xC7}, {0x009, 0x10, 0xAC}, {0x00A, 0x2D, 0x4C}, {0x00B, 0x64, 0x8D},
        {0x00C, 0x05, 0xCA}, {0x00D, 0x7B, 0xF8}, {0x00E, 0xDC, 0x6E}, {0x00F, 0x01, 0xE7},
        {0x014, 0x03, 0x70}, {0x015, 0x00, 0x19}, {0x016, 0x02, 0x22}, {0x017, 0x00, 0xC3},
        {0x39C, 0x01, 0x08}, {0x39D, 0x00, 0x20}, {0x39E, 0x01, 0x62}, {0x39F, 0x00, 0x3D},
        {0xC90, 0xFF, 0x15}, {0xC91, 0x7F, 0x5D}, {0xC92, 0x64, 0xD7}, {0xC93, 0x00, 0xD9},
        {0xC94, 0x00, 0x7B}, {0xC97, 0x00, 0xB8},
    };
    for (const auto& b : stated) {
        EXPECT_EQ(golden[b.position], b.plain ^ b.key) << "byte " << b.position;
    }
}

TEST_F(Settings, GoldenFileIsReadAndWrittenAgainByteForByte) {
    std::filesystem::copy_file(VK_GOLDEN_DIR "/vireskal.cfg", path);
    SettingsRecord r{};
    LoadSettingsRecord(r);
    const SettingsRecord expected = GoldenRecord();
    EXPECT_EQ(r.installRandom, 0x1234ABCD);
    EXPECT_EQ(r.createdTime, GOLDEN_CREATED);
    EXPECT_EQ(BytesOf(r), BytesOf(expected));
    // A fresh file (zero counters, its own random value), then the golden record
    // saved over it: the writer must give the golden bytes.
    std::filesystem::remove(path);
    SettingsRecord fresh{};
    LoadSettingsRecord(fresh);
    SettingsRecord again = GoldenRecord();
    SaveSettingsRecord(again);
    std::ifstream in(VK_GOLDEN_DIR "/vireskal.cfg", std::ios::binary);
    const Bytes golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FileBytes(), golden);
}

TEST(CountAnswer, GrowsAndStopsAt32767) {
    struct Case {
        QuestionStat before;
        bool right;
        QuestionStat after;
    } cases[] = {
        {{0, 0}, true, {1, 1}},
        {{0, 0}, false, {1, 0}},
        {{32766, 32766}, true, {32767, 32767}},
        {{32767, 100}, false, {32767, 100}},
        {{32767, 32767}, true, {32767, 32767}},
        {{32767, 32766}, true, {32767, 32767}},
        {{-5, -5}, true, {-4, -4}},  // a damaged file's counters still move on
    };
    for (const Case& c : cases) {
        QuestionStat s = c.before;
        CountAnswer(s, c.right);
        EXPECT_EQ(s.askedCount, c.after.askedCount) << c.before.askedCount;
        EXPECT_EQ(s.correctCount, c.after.correctCount) << c.before.correctCount;
    }
}

}  // namespace
