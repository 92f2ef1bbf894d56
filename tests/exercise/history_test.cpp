// The history file: what it keeps across restarts, records cut short by a
// crash, damage, and its limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "exercise/history.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDay = FILE_TIME_UNITS_PER_DAY;
constexpr std::uint64_t kJan2027 = 154796 * kDay;  // a day in file time
constexpr std::size_t kHeader = 16;
constexpr std::size_t kRecord = 24;

HistoryRun SampleRun(int n, bool passed = true) {
    HistoryRun run;
    run.time = kJan2027 + static_cast<std::uint64_t>(n) * 1000;
    run.mode = n % 2 == 0 ? 2 : 8;
    run.asked = 20 + n % 11;
    run.right = 17 + n % 4;
    run.passed = passed;
    run.rule = passed ? RULE_AT_MOST_TWO : RULE_THIRD_MISTAKE;
    run.passMark = 18;
    run.questions = 20;
    return run;
}

void ExpectSame(const HistoryRun& a, const HistoryRun& b) {
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.asked, b.asked);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.passed, b.passed);
    EXPECT_EQ(a.rule, b.rule);
    EXPECT_EQ(a.passMark, b.passMark);
    EXPECT_EQ(a.questions, b.questions);
}

class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vktest::MakeTempDir("vk-history");
        ASSERT_FALSE(dir.empty());
        path = dir / "vireskal.his";
        SetHistoryPathForTesting(vktest::Wide(path.string()).c_str());
    }
    void TearDown() override {
        SetHistoryPathForTesting(nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Bytes() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    fs::path dir;
    fs::path path;
};

TEST_F(HistoryFile, KeepsRunsAndDailyCountsAcrossReads) {
    EXPECT_TRUE(LoadHistory().runs.empty());  // no file yet
    ASSERT_TRUE(AppendHistoryRun(SampleRun(1)));
    ASSERT_TRUE(AppendLearnedCount(kJan2027 + 5, 10, 800));
    ASSERT_TRUE(AppendLearnedCount(kJan2027 + 9, 12, 800));  // the same day: the last counts
    ASSERT_TRUE(AppendHistoryRun(SampleRun(2, false)));
    ASSERT_TRUE(AppendLearnedCount(kJan2027 + 3 * kDay, 30, 800));
    EXPECT_EQ(Bytes().size(), kHeader + 5 * kRecord);  // appended, one record each

    const History h = LoadHistory();
    ASSERT_EQ(h.runs.size(), 2u);
    ExpectSame(h.runs[0], SampleRun(1));
    ExpectSame(h.runs[1], SampleRun(2, false));
    ASSERT_EQ(h.days.size(), 2u);
    EXPECT_EQ(h.days[0].day, DayOfFileTime(kJan2027));
    EXPECT_EQ(h.days[0].learned, 12);
    EXPECT_EQ(h.days[1].day, DayOfFileTime(kJan2027) + 3);
    EXPECT_EQ(h.days[1].learned, 30);
    EXPECT_EQ(h.days[1].total, 800);
}

// What a crash or damage leaves, and what the next write makes of it.
TEST_F(HistoryFile, TornLastRecordDroppedOtherDamageStartsAfresh) {
    ASSERT_TRUE(AppendHistoryRun(SampleRun(1)));
    ASSERT_TRUE(AppendHistoryRun(SampleRun(2)));
    ASSERT_TRUE(AppendHistoryRun(SampleRun(3)));
    const std::string sound = Bytes();
    ASSERT_EQ(sound.size(), kHeader + 3 * kRecord);
    const std::size_t last = kHeader + 2 * kRecord;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t runsLeft;  // of runs 1, 2, 3
    };
    std::string zeroedLast = sound;
    zeroedLast.replace(last, kRecord, kRecord, '\0');
    std::string flippedMiddle = sound;
    flippedMiddle[kHeader + kRecord + 5] ^= 0x10;
    std::string flippedHeader = sound;
    flippedHeader[4] = 9;  // another version
    const Case cases[] = {
        {"one byte of the last record", sound.substr(0, last + 1), 2},
        {"all but one byte of the last record", sound.substr(0, sound.size() - 1), 2},
        {"the last record's space written as zeros", zeroedLast, 2},
        {"the header cut short", sound.substr(0, 7), 0},
        {"a record in the middle changed", flippedMiddle, 0},
        {"a foreign header", flippedHeader, 0},
        {"longer than any history", sound + std::string(200000, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        History h = LoadHistory();
        ASSERT_EQ(h.runs.size(), c.runsLeft);
        for (std::size_t i = 0; i < c.runsLeft; ++i) ExpectSame(h.runs[i], SampleRun(int(i) + 1));
        // The next run is kept after what was readable, in a sound file.
        ASSERT_TRUE(AppendHistoryRun(SampleRun(9)));
        HistoryCheck check;
        h = DecodeHistory(Bytes(), &check);
        EXPECT_FALSE(check.damaged);
        EXPECT_FALSE(check.tornTail);
        ASSERT_EQ(h.runs.size(), c.runsLeft + 1);
        ExpectSame(h.runs.back(), SampleRun(9));
        EXPECT_EQ(Bytes().size(), kHeader + (c.runsLeft + 1) * kRecord);
    }
}

// A file grown by appends to the point where it is written anew: runs 1 to
// 1099 and two counts a day for 400 days, then more runs and counts.
TEST_F(HistoryFile, KeepsTheLastThousandRunsAndAYearOfDays) {
    std::string bytes = EncodeHistory({});
    const int runs = HISTORY_RUN_LIMIT * 11 / 10 - 1;
    for (int n = 1; n <= runs; ++n) bytes += EncodeHistoryRun(SampleRun(n));
    for (int d = 0; d < 2 * HISTORY_DAY_LIMIT - 1; ++d)
        bytes +=
            EncodeLearnedDay({DayOfFileTime(kJan2027) + d / 2, d, 800}, kJan2027 + d / 2 * kDay);
    Write(bytes);
    History h = LoadHistory();
    ASSERT_EQ(h.runs.size(), static_cast<std::size_t>(HISTORY_RUN_LIMIT));
    ExpectSame(h.runs.front(), SampleRun(runs - HISTORY_RUN_LIMIT + 1));
    ASSERT_EQ(h.days.size(), static_cast<std::size_t>(HISTORY_DAY_LIMIT));

    for (int n = runs + 1; n <= runs + 3; ++n) ASSERT_TRUE(AppendHistoryRun(SampleRun(n)));
    const std::int64_t lastDay = DayOfFileTime(kJan2027) + HISTORY_DAY_LIMIT + 5;
    ASSERT_TRUE(AppendLearnedCount(static_cast<std::uint64_t>(lastDay) * kDay, 700, 800));
    ASSERT_TRUE(AppendLearnedCount(static_cast<std::uint64_t>(lastDay) * kDay + 1, 701, 800));
    h = LoadHistory();
    ASSERT_EQ(h.runs.size(), static_cast<std::size_t>(HISTORY_RUN_LIMIT));
    ExpectSame(h.runs.front(), SampleRun(runs + 3 - HISTORY_RUN_LIMIT + 1));
    ExpectSame(h.runs.back(), SampleRun(runs + 3));
    ASSERT_EQ(h.days.size(), static_cast<std::size_t>(HISTORY_DAY_LIMIT));
    EXPECT_EQ(h.days.back().day, lastDay);
    EXPECT_EQ(h.days.back().learned, 701);
    EXPECT_EQ(h.days[h.days.size() - 2].learned, 2 * HISTORY_DAY_LIMIT - 2);  // its day's last
    // Written anew on the way: at most one record a day and the kept runs, plus the appends.
    EXPECT_LE(Bytes().size(), kHeader + kRecord * (HISTORY_RUN_LIMIT + HISTORY_DAY_LIMIT + 4));
}

TEST_F(HistoryFile, NotesTheLearnedCountOnlyWhenItChanges) {
    const std::uint64_t t = kJan2027 + 40 * kDay;
    NoteLearnedCount(t, 5, 800);
    NoteLearnedCount(t + 10, 5, 800);
    NoteLearnedCount(t + 20, 6, 800);
    NoteLearnedCount(t + kDay, 6, 800);  // a new day keeps its own count
    EXPECT_EQ(Bytes().size(), kHeader + 3 * kRecord);
    const History h = LoadHistory();
    ASSERT_EQ(h.days.size(), 2u);
    EXPECT_EQ(h.days[0].learned, 6);
    EXPECT_EQ(h.days[1].learned, 6);
}

TEST(HistoryRules, WordsAndCodesMatch) {
    for (int rule = RULE_OTHER + 1; rule < RULE_COUNT; ++rule)
        EXPECT_EQ(HistoryRuleOf(HistoryRuleText(rule)), rule);
    EXPECT_EQ(HistoryRuleOf(u"Неизвестное правило"), RULE_OTHER);
    EXPECT_EQ(std::u16string(HistoryRuleText(RULE_COUNT + 3)), u"");
}

}  // namespace
