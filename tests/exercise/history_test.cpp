// The history file: what it keeps across restarts, records cut short by a
// crash, damage, and its limits.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

// The file as another program leaves it between two appends of this one,
// which keeps the file open and its bytes: each change is seen, and the
// append goes after what the file holds now.
TEST_F(HistoryFile, AFileChangedBetweenAppendsIsSeen) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<int> runs;  // the runs the file holds after run 9 is appended
    };
    const auto otherFile = [this](int run) {
        // Written beside and renamed over, as a program writes it anew.
        const std::string sound = Bytes();
        const fs::path beside = dir / "other.his";
        std::ofstream(beside, std::ios::binary)
            << sound.substr(0, kHeader) + EncodeHistoryRun(SampleRun(run));
        fs::rename(beside, path);
    };
    const Case cases[] = {
        {"another program appended a run",
         [this] {
             std::ofstream(path, std::ios::binary | std::ios::app) << EncodeHistoryRun(SampleRun(5));
         },
         {1, 2, 5, 9}},
        {"the file replaced by another", [&] { otherFile(7); }, {7, 9}},
        {"the file deleted", [this] { fs::remove(path); }, {9}},
        {"a record changed in place",
         [this] {
             std::string bytes = Bytes();
             bytes[kHeader + 3] ^= 0x40;
             Write(bytes);
         },
         {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        ASSERT_TRUE(AppendHistoryRun(SampleRun(1)));
        ASSERT_TRUE(AppendHistoryRun(SampleRun(2)));
        c.change();
        ASSERT_TRUE(AppendHistoryRun(SampleRun(9)));
        const History h = LoadHistory();
        ASSERT_EQ(h.runs.size(), c.runs.size());
        for (std::size_t i = 0; i < c.runs.size(); ++i) ExpectSame(h.runs[i], SampleRun(c.runs[i]));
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

// Programs appending at once, across the rewrites that keep the last runs:
// the file keeps exactly the last HISTORY_RUN_LIMIT of all their runs, so
// each program's runs in it are the last ones it added, none missing.
TEST_F(HistoryFile, ProgramsAppendingAtOnceLoseNothing) {
    // A file one run short of being written anew.
    std::string bytes = EncodeHistory({});
    const int seeded = HISTORY_RUN_LIMIT * 11 / 10 - 1;
    for (int n = 0; n < seeded; ++n) bytes += EncodeHistoryRun(SampleRun(n));
    Write(bytes);
    constexpr int kPrograms = 4;
    constexpr int kRuns = 80;
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(done[0]);
            bool ok = true;
            for (int n = 0; n < kRuns; ++n) {
                HistoryRun run = SampleRun(n);
                run.mode = 100 + p;  // whose run it is
                run.asked = n;       // and which
                run.right = 0;
                ok = AppendHistoryRun(run) && ok;
                if (n % 10 == 0) ok = AppendLearnedCount(kJan2027 + n * kDay, n, 800) && ok;
            }
            const char mark = ok ? 'y' : 'n';
            (void)!write(done[1], &mark, 1);
            _exit(0);
        }
        children.push_back(pid);
    }
    close(done[1]);
    std::string marks;
    while (marks.size() < kPrograms) {
        pollfd ready{done[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 120000), 1) << "the programs did not finish";
        char mark = 0;
        if (read(done[0], &mark, 1) != 1) break;
        marks += mark;
    }
    close(done[0]);
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    EXPECT_EQ(marks, std::string(kPrograms, 'y'));

    const History h = LoadHistory();
    ASSERT_EQ(h.runs.size(), static_cast<std::size_t>(HISTORY_RUN_LIMIT));
    std::map<int, std::vector<int>> byProgram;
    for (const HistoryRun& run : h.runs) byProgram[run.mode].push_back(run.asked);
    std::size_t fromPrograms = 0;
    for (int p = 0; p < kPrograms; ++p) {
        const std::vector<int>& seen = byProgram[100 + p];
        fromPrograms += seen.size();
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], kRuns - static_cast<int>(seen.size()) + static_cast<int>(i))
                << "program " << p;
    }
    // Every run of the programs is among the last ones, the seeded ones before them.
    EXPECT_EQ(fromPrograms, static_cast<std::size_t>(kPrograms * kRuns));
    HistoryCheck check;
    DecodeHistory(Bytes(), &check);
    EXPECT_FALSE(check.damaged);
    EXPECT_FALSE(check.tornTail);
}

TEST(HistoryRules, WordsAndCodesMatch) {
    for (int rule = RULE_OTHER + 1; rule < RULE_COUNT; ++rule)
        EXPECT_EQ(HistoryRuleOf(HistoryRuleText(rule)), rule);
    EXPECT_EQ(HistoryRuleOf(u"Неизвестное правило"), RULE_OTHER);
    EXPECT_EQ(std::u16string(HistoryRuleText(RULE_COUNT + 3)), u"");
}

}  // namespace
