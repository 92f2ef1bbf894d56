// The learner's files shared by programs that run at once, replaced under a
// run, kept per question set and started afresh: the statistics file's
// merged saves, the marathon file's position written in place, the question
// set file beside them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/question_bank.h"
#include "data/scramble.h"
#include "exercise/history.h"
#include "exercise/learner_files.h"
#include "exercise/marathon.h"
#include "exercise/practice_files.h"
#include "exercise/settings.h"
#include "support/temp_dir.h"
#include "support/utf8.h"

namespace {

namespace fs = std::filesystem;
using vktest::Wide;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ino_t Inode(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The record a statistics file holds, unscrambled; false unless 3224 bytes.
bool ReadRecord(const fs::path& path, SettingsRecord* r) {
    std::string bytes = ReadAll(path);
    if (bytes.size() != SETTINGS_FILE_SIZE) return false;
    std::memcpy(r, bytes.data(), SETTINGS_FILE_SIZE);
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(r), static_cast<std::int32_t>(SETTINGS_FILE_SIZE),
                  0);
    return true;
}

std::string Scrambled(const SettingsRecord& r) {
    std::string bytes(reinterpret_cast<const char*>(&r), SETTINGS_FILE_SIZE);
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(bytes.data()),
                  static_cast<std::int32_t>(bytes.size()), 0);
    return bytes;
}

std::unique_ptr<QuestionBank> FullBank() {
    auto bank = std::make_unique<QuestionBank>();
    bank->firstTicket = 1;
    bank->lastTicket = TICKET_COUNT;
    for (int t = 0; t < TICKET_COUNT; ++t) {
        for (int q = 0; q < QUESTIONS_PER_TICKET; ++q) {
            bank->tickets[t].questions[q].ticket = t + 1;
            bank->tickets[t].questions[q].number = q + 1;
        }
    }
    return bank;
}

class LearnerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        DeriveScrambleTable();
        dir = vktest::MakeTempDir("vk-learner");
        ASSERT_FALSE(dir.empty());
        cfg = dir / "vireskal.cfg";
        wide = Wide(cfg.string());
        SetSettingsPathForTesting(wide.c_str());
        SetMarathonPathForTesting(nullptr);  // beside the statistics file
        (void)TakeSettingsNotice();
    }
    void TearDown() override {
        SettingsRecord none{};
        SetSettingsPathForTesting(u"");
        LoadSettingsRecord(none);  // closes the file of this test
        SetSettingsPathForTesting(nullptr);
        NoteLoadedSet(u"", nullptr);
        DeleteMarathon();
        (void)TakeSettingsNotice();
        fs::remove_all(dir);
    }
    // A record with one question's counters, written as the file.
    void WriteCounters(int entry, int asked, int correct) {
        SettingsRecord r{};
        r.installRandom = 77;
        r.questionStats[entry] = {static_cast<std::int16_t>(asked),
                                  static_cast<std::int16_t>(correct)};
        WriteAll(cfg, Scrambled(r));
    }
    QuestionStat Stat(int entry) {
        SettingsRecord r{};
        EXPECT_TRUE(ReadRecord(cfg, &r)) << "the file is not 3224 bytes";
        return r.questionStats[entry];
    }

    fs::path dir, cfg;
    std::u16string wide;
};

// Two processes load the file, then answer in turns that interleave with
// each other; each save of one sees the other's answers on the file.
struct TwoRuns {
    const char* name;
    int startAsked, startCorrect;
    int entryA, answersA;  // run A: this many right answers on entryA
    int entryB, answersB;  // run B: this many wrong answers on entryB
};

TEST_F(LearnerFiles, TwoProgramsAnsweringAtOnceLoseNoAnswer) {
    const TwoRuns cases[] = {
        {"twenty answers each on one question", 0, 0, 226, 20, 226, 20},
        {"counters at 254 answered by both", 254, 254, 5, 2, 5, 1},
        {"different questions", 3, 1, 0, 7, 799, 9},
        {"near the top of the counters", 32760, 32760, 9, 5, 9, 5},
    };
    for (const TwoRuns& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCounters(c.entryA, c.startAsked, c.startCorrect);
        if (c.entryB != c.entryA) {
            SettingsRecord r{};
            ASSERT_TRUE(ReadRecord(cfg, &r));
            r.questionStats[c.entryB] = {static_cast<std::int16_t>(c.startAsked),
                                         static_cast<std::int16_t>(c.startCorrect)};
            WriteAll(cfg, Scrambled(r));
        }
        // Each run loads the file, then answers one question each time the
        // test tells it to; the answers of the two alternate.
        struct Child {
            pid_t pid = -1;
            int command = -1, reply = -1;
        };
        const auto start = [](int entry, bool right) {
            int down[2], up[2];
            if (pipe(down) != 0 || pipe(up) != 0) return Child{};
            const pid_t pid = fork();
            if (pid == 0) {
                close(down[1]);
                close(up[0]);
                SettingsRecord mine{};
                LoadSettingsRecord(mine);
                char c = 'l';
                if (write(up[1], &c, 1) != 1) _exit(2);
                while (read(down[0], &c, 1) == 1 && c == 'a') {
                    CountAnswer(mine.questionStats[entry], right);
                    SaveSettingsRecord(mine);
                    if (write(up[1], &c, 1) != 1) _exit(2);
                }
                _exit(SettingsSaved() ? 0 : 1);
            }
            close(down[0]);
            close(up[1]);
            return Child{pid, down[1], up[0]};
        };
        const auto step = [](const Child& child, char c) {
            char back = 0;
            return write(child.command, &c, 1) == 1 && read(child.reply, &back, 1) == 1;
        };
        const Child a = start(c.entryA, true);
        const Child b = start(c.entryB, false);
        ASSERT_GT(a.pid, 0);
        ASSERT_GT(b.pid, 0);
        char loaded = 0;
        ASSERT_EQ(read(a.reply, &loaded, 1), 1);
        ASSERT_EQ(read(b.reply, &loaded, 1), 1);
        for (int i = 0; i < std::max(c.answersA, c.answersB); ++i) {
            if (i < c.answersA) {
                ASSERT_TRUE(step(a, 'a'));
            }
            if (i < c.answersB) {
                ASSERT_TRUE(step(b, 'a'));
            }
        }
        for (const Child& child : {a, b}) {
            // The other child holds copies of these pipes: a word ends it, not their end.
            const char quit = 'q';
            EXPECT_EQ(write(child.command, &quit, 1), 1);
            close(child.command);
            close(child.reply);
            int status = 0;
            ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        const auto capped = [](int n) { return std::min(n, 32767); };
        if (c.entryA == c.entryB) {
            EXPECT_EQ(Stat(c.entryA).askedCount, capped(c.startAsked + c.answersA + c.answersB));
            EXPECT_EQ(Stat(c.entryA).correctCount, capped(c.startCorrect + c.answersA));
        } else {
            EXPECT_EQ(Stat(c.entryA).askedCount, capped(c.startAsked + c.answersA));
            EXPECT_EQ(Stat(c.entryA).correctCount, capped(c.startCorrect + c.answersA));
            EXPECT_EQ(Stat(c.entryB).askedCount, capped(c.startAsked + c.answersB));
            EXPECT_EQ(Stat(c.entryB).correctCount, c.startCorrect);
        }
        fs::remove(cfg);
    }
}

// The file at the path changes under a run: the next save goes to the file
// now there and loses nothing given since.
TEST_F(LearnerFiles, AFileReplacedUnderARunIsFollowedAtTheNextSave) {
    enum What { Deleted, RenamedOver, CutShort };
    struct Case {
        const char* name;
        What what;
        int expectAsked;  // entry 40 after the run's second answer
    };
    const Case cases[] = {
        {"deleted: created again with every answer of the run", Deleted, 2},
        {"another file renamed over it: its counters plus this answer", RenamedOver, 10 + 1},
        {"cut short: written whole again", CutShort, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord r{};
        LoadSettingsRecord(r);
        CountAnswer(r.questionStats[40], true);
        SaveSettingsRecord(r);
        switch (c.what) {
            case Deleted:
                fs::remove(cfg);
                break;
            case RenamedOver: {
                SettingsRecord other{};
                other.questionStats[40] = {10, 10};
                WriteAll(dir / "other", Scrambled(other));
                fs::rename(dir / "other", cfg);
                break;
            }
            case CutShort:
                fs::resize_file(cfg, 1879);
                break;
        }
        CountAnswer(r.questionStats[40], true);
        SaveSettingsRecord(r);
        EXPECT_EQ(fs::file_size(cfg), SETTINGS_FILE_SIZE);
        EXPECT_EQ(Stat(40).askedCount, c.expectAsked);
        EXPECT_EQ(r.questionStats[40].askedCount, c.expectAsked) << "the run's copy follows";
        // Later saves stay with that file.
        CountAnswer(r.questionStats[41], false);
        SaveSettingsRecord(r);
        EXPECT_EQ(Stat(41).askedCount, 1);
        EXPECT_TRUE(SettingsSaved());
        fs::remove(cfg);
    }
    // Nothing of a temporary name stays beside it.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("vireskal.cfg."), std::string::npos)
            << e.path();
}

TEST_F(LearnerFiles, ResetClearsTheCountersAndKeepsTheRestOfTheRecord) {
    WriteCounters(3, 5, 5);
    SettingsRecord r{};
    LoadSettingsRecord(r);
    ResetStatisticsRecord(r);
    SettingsRecord onDisk{};
    ASSERT_TRUE(ReadRecord(cfg, &onDisk));
    EXPECT_EQ(onDisk.installRandom, 77);
    for (int k = 0; k < QUESTION_STAT_COUNT; ++k) {
        ASSERT_EQ(onDisk.questionStats[k].askedCount, 0) << k;
        ASSERT_EQ(r.questionStats[k].askedCount, 0) << k;
    }
    // An answer after the reset counts from nothing.
    CountAnswer(r.questionStats[3], true);
    SaveSettingsRecord(r);
    EXPECT_EQ(Stat(3).askedCount, 1);
}

// What the set file says decides whose statistics the folder holds.
TEST_F(LearnerFiles, StatisticsOfAnotherQuestionSetAreKeptAsideAndComeBack) {
    const QuestionSetId a{"Билеты A, B", 0x1111}, b{"Билеты C, D", 0x2222};
    WriteCounters(4, 20, 20);  // gathered on A before any set file
    WriteAll(dir / "vireskal.mar", "marathon of A");
    WriteAll(dir / "vireskal.rep", "schedule of A");
    WriteAll(dir / "vireskal.fav", "marks of A");
    WriteAll(dir / "vireskal.his", "history of A");
    MatchLearnerFilesToSet(Wide(cfg.string()), a);
    EXPECT_EQ(Stat(4).askedCount, 20) << "a folder without a set file is the loaded set's";
    QuestionSetId recorded;
    ASSERT_TRUE(ParseQuestionSetFile(ReadAll(dir / "vireskal.set"), &recorded));
    EXPECT_EQ(recorded, a);

    MatchLearnerFilesToSet(Wide(cfg.string()), b);
    EXPECT_FALSE(fs::exists(cfg)) << "B begins afresh";
    for (const char* name : {"vireskal.mar", "vireskal.rep", "vireskal.fav", "vireskal.his"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "vireskal-0000000000001111.cfg"));
    WriteAll(dir / "vireskal.his", "history of B");
    WriteCounters(7, 1, 0);  // B's own answer

    MatchLearnerFilesToSet(Wide(cfg.string()), a);
    EXPECT_EQ(Stat(4).askedCount, 20) << "A's statistics came back";
    EXPECT_EQ(Stat(7).askedCount, 0) << "B's answer is not A's";
    EXPECT_EQ(ReadAll(dir / "vireskal.mar"), "marathon of A");
    EXPECT_EQ(ReadAll(dir / "vireskal.rep"), "schedule of A");
    EXPECT_EQ(ReadAll(dir / "vireskal.fav"), "marks of A");
    EXPECT_EQ(ReadAll(dir / "vireskal.his"), "history of A");
    EXPECT_EQ(ReadAll(dir / "vireskal-0000000000002222.his"), "history of B");
    EXPECT_TRUE(fs::exists(dir / "vireskal-0000000000002222.cfg"));
    ASSERT_TRUE(ParseQuestionSetFile(ReadAll(dir / "vireskal.set"), &recorded));
    EXPECT_EQ(recorded, a);
}

// Two programs start again and again in one folder, each on its own
// question set, and answer a few questions after each start, while the
// other starts and moves the folder's files to its own set. Every answer
// lands in its own set's statistics, wherever they lie by then; none in the
// other's.
TEST_F(LearnerFiles, TwoProgramsOnDifferentSetsStartingAtOnceNeverMixStatistics) {
    const QuestionSetId sets[] = {{"Билеты A, B", 0xAAAA}, {"Билеты C, D", 0xCCCC}};
    constexpr int kStarts = 150, kAnswers = 3;
    // Program i answers question i only; each tells the test when it ends
    // by closing its pipe.
    struct Program {
        pid_t pid = -1;
        int ended = -1;
    };
    std::vector<Program> programs;
    for (int i = 0; i < 2; ++i) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ends[0]);
            for (int n = 0; n < kStarts; ++n) {
                SettingsRecord mine{};
                LoadSettingsOfSet(mine, &sets[i]);
                for (int a = 0; a < kAnswers; ++a) {
                    CountAnswer(mine.questionStats[i], true);
                    SaveSettingsRecord(mine);
                }
            }
            _exit(SettingsSaved() ? 0 : 1);
        }
        close(ends[1]);
        programs.push_back({pid, ends[0]});
    }
    for (const Program& p : programs) {
        pollfd end{p.ended, POLLIN, 0};
        ASSERT_EQ(poll(&end, 1, 120000), 1) << "a program did not end in time";
        close(p.ended);
        int status = 0;
        ASSERT_EQ(waitpid(p.pid, &status, 0), p.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // One set's statistics at the path, the other's kept aside.
    QuestionSetId recorded;
    ASSERT_TRUE(ParseQuestionSetFile(ReadAll(dir / "vireskal.set"), &recorded));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sets[i].name);
        const fs::path file = recorded == sets[i]
                                  ? cfg
                                  : dir / ("vireskal-000000000000" +
                                           std::string(i == 0 ? "aaaa" : "cccc") + ".cfg");
        SettingsRecord r{};
        ASSERT_TRUE(ReadRecord(file, &r)) << file;
        EXPECT_EQ(r.questionStats[i].askedCount, kStarts * kAnswers) << "answers lost";
        EXPECT_EQ(r.questionStats[1 - i].askedCount, 0) << "the other set's answers mixed in";
    }
}

// A program answers on while another one starts on another set in the
// same folder (and answers there): the first one's answers go into its own
// statistics, now kept aside, and the other set's file gets none of them.
TEST_F(LearnerFiles, AnswersGoOnIntoTheSetsFileWhenAnotherProgramPutsItAside) {
    const QuestionSetId mine{"Билеты A, B", 0x1111}, other{"Билеты C, D", 0x2222};
    SettingsRecord r{};
    LoadSettingsOfSet(r, &mine);
    CountAnswer(r.questionStats[10], true);
    SaveSettingsRecord(r);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ends[0]);
        SettingsRecord theirs{};
        LoadSettingsOfSet(theirs, &other);
        CountAnswer(theirs.questionStats[20], false);
        SaveSettingsRecord(theirs);
        _exit(SettingsSaved() && theirs.questionStats[10].askedCount == 0 ? 0 : 1);
    }
    close(ends[1]);
    pollfd end{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&end, 1, 60000), 1) << "the other program did not end in time";
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CountAnswer(r.questionStats[10], true);
    CountAnswer(r.questionStats[11], false);
    SaveSettingsRecord(r);
    EXPECT_TRUE(SettingsSaved());
    SettingsRecord kept{}, there{};
    ASSERT_TRUE(ReadRecord(dir / "vireskal-0000000000001111.cfg", &kept));
    EXPECT_EQ(kept.questionStats[10].askedCount, 2);
    EXPECT_EQ(kept.questionStats[11].askedCount, 1);
    EXPECT_EQ(kept.questionStats[20].askedCount, 0);
    ASSERT_TRUE(ReadRecord(cfg, &there));
    EXPECT_EQ(there.questionStats[20].askedCount, 1);
    EXPECT_EQ(there.questionStats[10].askedCount, 0) << "answers of one set in the other's file";
    EXPECT_EQ(there.questionStats[11].askedCount, 0);
}

// The same for the files that go with the statistics: a program's
// marathon position, history and marks go on into its own set's files,
// kept aside since another program started on another set and wrote its
// own there.
TEST_F(LearnerFiles, TheFilesWithTheStatisticsFollowTheirSetWhenPutAside) {
    const QuestionSetId mine{"Билеты A, B", 0x1111}, other{"Билеты C, D", 0x2222};
    const auto bank = FullBank();
    constexpr char kMarks[4] = {'V', 'K', 'T', 'M'};
    // One write of each file by step: 0 and 2 by this program, 1 by the other.
    const auto write = [&bank, &kMarks](int step) {
        MarathonProgress p = NewMarathon(*bank);
        p.done = static_cast<std::size_t>(10 + step);
        bool ok = SaveMarathon(p);
        HistoryRun run;
        run.asked = 1 + step;
        ok = AppendHistoryRun(run) && ok;
        ok = UpdateCheckedFile(PracticeFilePath(u"vireskal.fav"), kMarks, 1, 8,
                               [step](std::string& payload) {
                                   payload[static_cast<std::size_t>(step)] = 1;
                                   return true;
                               }) &&
             ok;
        return ok;
    };
    SettingsRecord r{};
    LoadSettingsOfSet(r, &mine);
    ASSERT_TRUE(write(0));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ends[0]);
        SettingsRecord theirs{};
        LoadSettingsOfSet(theirs, &other);
        _exit(write(1) ? 0 : 1);
    }
    close(ends[1]);
    pollfd end{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&end, 1, 60000), 1) << "the other program did not end in time";
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(write(2));

    struct Expect {
        const char* file;
        std::size_t marathonDone;
        std::vector<int> runsAsked;
        std::string marks;
    } expects[] = {
        {"vireskal-0000000000001111", 12, {1, 3}, std::string("\1\0\1\0\0\0\0\0", 8)},
        {"vireskal", 11, {2}, std::string("\0\1\0\0\0\0\0\0", 8)},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.file);
        const std::string base = (dir / e.file).string();
        MarathonProgress p;
        ASSERT_TRUE(ParseMarathon(*bank, ReadAll(base + ".mar"), &p));
        EXPECT_EQ(p.done, e.marathonDone);
        std::vector<int> asked;
        for (const HistoryRun& run : DecodeHistory(ReadAll(base + ".his")).runs)
            asked.push_back(run.asked);
        EXPECT_EQ(asked, e.runsAsked);
        std::string marks;
        ASSERT_TRUE(ParseCheckedFile(ReadAll(base + ".fav"), kMarks, 1, 8, &marks));
        EXPECT_EQ(marks, e.marks);
    }
}

// A file this program holds open by a name that, unknown to it, another
// program has since given to its own set's file: a change made through it
// goes to this set's file kept aside, never into the other set's.
TEST_F(LearnerFiles, AChangeThroughAHeldFileFollowsTheSetWhenTheNameWasTaken) {
    const QuestionSetId mine{"Билеты A, B", 0x1111}, other{"Билеты C, D", 0x2222};
    constexpr char kMarks[4] = {'V', 'K', 'T', 'M'};
    const auto mark = [&kMarks](const std::u16string& path, std::size_t at) {
        return UpdateCheckedFile(path, kMarks, 1, 8, [at](std::string& payload) {
            payload[at] = 1;
            return true;
        });
    };
    SettingsRecord r{};
    LoadSettingsOfSet(r, &mine);
    const std::u16string named = PracticeFilePath(u"vireskal.fav");
    ASSERT_TRUE(mark(named, 0));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SettingsRecord theirs{};
        LoadSettingsOfSet(theirs, &other);
        _exit(mark(PracticeFilePath(u"vireskal.fav"), 1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Read by the name looked up before: the other set's file is held now.
    std::string seen;
    ASSERT_TRUE(ReadCheckedFile(named, kMarks, 1, 8, &seen));
    ASSERT_TRUE(mark(named, 2));
    std::string marks;
    ASSERT_TRUE(ParseCheckedFile(ReadAll(dir / "vireskal-0000000000001111.fav"), kMarks, 1, 8,
                                 &marks));
    EXPECT_EQ(marks, std::string("\1\0\1\0\0\0\0\0", 8));
    ASSERT_TRUE(ParseCheckedFile(ReadAll(dir / "vireskal.fav"), kMarks, 1, 8, &marks));
    EXPECT_EQ(marks, std::string("\0\1\0\0\0\0\0\0", 8));
}

TEST(QuestionSetFile, OnlyWhatTheEncoderWroteIsRead) {
    const QuestionSetId id{"Билеты A, B", 0x0123456789ABCDEFull};
    const std::string good = EncodeQuestionSetFile(id);
    QuestionSetId read;
    ASSERT_TRUE(ParseQuestionSetFile(good, &read));
    EXPECT_EQ(read, id);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[10] ^= 1;
    std::string version = good;
    version[4] = 3;
    std::string longer = good + "x";
    const Case bad[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a name byte changed", flipped},
        {"another version", version},
        {"a byte more", longer},
    };
    for (const Case& c : bad) EXPECT_FALSE(ParseQuestionSetFile(c.bytes, &read)) << c.name;
}

TEST(QuestionSetId, ChangesWithAnyQuestionTextOrAnswer) {
    auto bank = FullBank();
    const auto text = [](const char16_t* s) {
        const std::u16string t(s);
        auto out = std::make_unique<hh::WCHAR[]>(t.size() + 1);
        std::copy(t.begin(), t.end(), out.get());
        out[t.size()] = 0;
        return out;
    };
    Question& q = bank->tickets[3].questions[7];
    q.text = text(u"Вопрос");
    q.answers[0] = text(u"Да");
    q.correctAnswer = 1;
    const std::uint64_t base = IdentifyQuestionSet(*bank).digest;
    EXPECT_EQ(IdentifyQuestionSet(*bank).digest, base);
    q.answers[0] = text(u"Нет");
    EXPECT_NE(IdentifyQuestionSet(*bank).digest, base);
    q.answers[0] = text(u"Да");
    q.correctAnswer = 2;
    EXPECT_NE(IdentifyQuestionSet(*bank).digest, base);
}

// The digest that names a set read from a file: of the question file's
// bytes, eight at a time and the rest.
TEST(QuestionSetId, TheFileDigestChangesWithAnyByteAndTheLength) {
    const std::string base = "Вопрос 1. Что означает этот знак?";  // not a multiple of 8
    const auto digest = [](const std::string& b) {
        return DigestOfBytes(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    };
    EXPECT_EQ(digest(base), digest(std::string(base)));
    std::vector<std::string> changed;
    for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(8), base.size() - 1}) {
        std::string b = base;
        b[at] ^= 1;
        changed.push_back(b);
    }
    changed.push_back(base + '\0');
    changed.push_back(base.substr(0, base.size() - 1));
    changed.push_back(base.substr(0, 16));
    changed.push_back(base.substr(0, 16) + std::string(8, '\0'));
    for (std::size_t i = 0; i < changed.size(); ++i) {
        EXPECT_NE(digest(changed[i]), digest(base)) << i;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(digest(changed[i]), digest(changed[j])) << i << j;
    }
}

// A set file of version 1 holds a FieldsDigest: it still tells whose the
// folder's files are, and files kept aside under such a digest come back
// with their set; the file is written anew in the version in use.
TEST_F(LearnerFiles, ASetFileOfTheOlderVersionKeepsTheStatisticsWithTheirSet) {
    const auto olderFile = [](const QuestionSetId& id) {
        std::string bytes = EncodeQuestionSetFile(id);
        bytes[4] = 1;
        std::uint32_t sum = 2166136261u;
        for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
            sum ^= static_cast<std::uint8_t>(bytes[i]);
            sum *= 16777619u;
        }
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = char(sum >> (8 * i));
        return bytes;
    };
    const QuestionSetId loaded{"Билеты A, B", 0x5555};
    struct Case {
        const char* what;
        std::uint64_t recorded;  // the older file's digest
        bool withFieldsDigest;   // the loaded set's FieldsDigest is 0xaaaa
        bool statisticsStay;     // else kept aside under recorded, and 0xaaaa's come back
    } cases[] = {
        {"the loaded set", 0xaaaa, true, true},
        {"another set", 0xbbbb, true, false},
        {"no older digest to compare", 0xbbbb, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        WriteAll(dir / "vireskal.set", olderFile({loaded.name, c.recorded}));
        WriteCounters(7, 3, 1);
        const std::string keptOfLoaded = ReadAll(cfg);
        fs::rename(cfg, dir / "vireskal-000000000000aaaa.cfg");
        WriteCounters(4, 20, 20);
        int asked = 0;
        std::function<std::uint64_t()> fields;
        if (c.withFieldsDigest) fields = [&asked] { return ++asked, std::uint64_t(0xaaaa); };
        MatchLearnerFilesToSet(wide, loaded, fields);
        if (c.statisticsStay) {
            EXPECT_EQ(Stat(4).askedCount, 20);
        } else {
            EXPECT_EQ(ReadAll(cfg), keptOfLoaded) << "the loaded set's kept statistics came back";
            EXPECT_TRUE(fs::exists(dir / "vireskal-000000000000bbbb.cfg"));
        }
        QuestionSetId recorded;
        ASSERT_TRUE(ParseQuestionSetFile(ReadAll(dir / "vireskal.set"), &recorded));
        EXPECT_EQ(recorded, loaded);
        // The next start reads the new file and asks for no older digest.
        asked = 0;
        MatchLearnerFilesToSet(wide, loaded, fields);
        EXPECT_EQ(asked, 0);
    }
}

// The marathon file beside the statistics: a new order written whole, each
// position in place into the same file; another order or another file at
// the path is written over (the newest position wins).
TEST_F(LearnerFiles, MarathonPositionIsWrittenInPlaceAndTheNewestWins) {
    auto bank = FullBank();
    const fs::path mar = dir / "vireskal.mar";
    MarathonProgress p = NewMarathon(*bank);
    ASSERT_TRUE(SaveMarathon(p));
    const ino_t inode = Inode(mar);
    ASSERT_NE(inode, 0u) << "not beside the statistics file";
    for (p.done = 1; p.done <= 5; ++p.done) ASSERT_TRUE(SaveMarathon(p));
    p.done = 5;
    EXPECT_EQ(Inode(mar), inode) << "a position is written in place";
    MarathonProgress read;
    ASSERT_TRUE(LoadMarathon(*bank, &read));
    EXPECT_EQ(read.done, 5u);
    EXPECT_EQ(read.order, p.order);

    // Another run began a marathon of its own: ours, the newest, wins.
    MarathonProgress other = NewMarathon(*bank);
    other.done = 40;
    SetMarathonPathForTesting(Wide((dir / "other.mar").string()).c_str());
    ASSERT_TRUE(SaveMarathon(other));
    SetMarathonPathForTesting(nullptr);
    fs::rename(dir / "other.mar", mar);
    p.done = 6;
    ASSERT_TRUE(SaveMarathon(p));
    ASSERT_TRUE(LoadMarathon(*bank, &read));
    EXPECT_EQ(read.done, 6u);
    EXPECT_EQ(read.order, p.order);

    // Deleted under the run: made again.
    fs::remove(mar);
    p.done = 7;
    ASSERT_TRUE(SaveMarathon(p));
    ASSERT_TRUE(LoadMarathon(*bank, &read));
    EXPECT_EQ(read.done, 7u);
    EXPECT_EQ(TakeSettingsNotice(), u"");
}

TEST_F(LearnerFiles, AMarathonThatCannotBeKeptIsToldOfOnce) {
    auto bank = FullBank();
    SetMarathonPathForTesting(Wide((dir / "missing" / "vireskal.mar").string()).c_str());
    MarathonProgress p = NewMarathon(*bank);
    EXPECT_FALSE(SaveMarathon(p));
    const std::u16string notice = TakeSettingsNotice();
    EXPECT_EQ(notice.rfind(u"Прогресс марафона не сохраняется: нет папки ", 0), 0u)
        << vktest::Utf8(notice);
    p.done = 1;
    EXPECT_FALSE(SaveMarathon(p));
    EXPECT_EQ(TakeSettingsNotice(), u"") << "told once";
}

}  // namespace
