// The learner's files as the real program keeps them: two runs answering at
// once on one statistics file, a marathon killed at random moments, a fresh
// file flushed before it is renamed into place, the flush period, files and
// folders the learner cannot write, and a temporary folder that cannot be
// used.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/scramble.h"
#include "support/process.h"
#include "support/replay_session.h"

namespace replay {
namespace {

constexpr std::size_t FILE_SIZE = 3224;
constexpr std::size_t STATS_OFFSET = 0x14;
using Counters = std::array<std::pair<int, int>, 800>;

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool ReadCounters(const fs::path& file, Counters* out) {
    std::vector<std::uint8_t> b = ReadBytes(file);
    if (b.size() != FILE_SIZE) return false;
    ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
    for (int k = 0; k < 800; ++k) {
        const std::uint8_t* p = b.data() + STATS_OFFSET + 4 * k;
        (*out)[k] = {static_cast<std::int16_t>(p[0] | p[1] << 8),
                     static_cast<std::int16_t>(p[2] | p[3] << 8)};
    }
    return true;
}

void WriteCounters(const fs::path& file, int asked, int correct) {
    std::vector<std::uint8_t> b(FILE_SIZE, 0);
    for (int k = 0; k < 800; ++k) {
        std::uint8_t* p = b.data() + STATS_OFFSET + 4 * k;
        p[0] = static_cast<std::uint8_t>(asked & 0xFF);
        p[1] = static_cast<std::uint8_t>(asked >> 8);
        p[2] = static_cast<std::uint8_t>(correct & 0xFF);
        p[3] = static_cast<std::uint8_t>(correct >> 8);
    }
    ScrambleBytes(b.data(), static_cast<std::int32_t>(b.size()), 0);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

int EntryOf(const std::string& question) {
    const auto dash = question.find('-');
    return (std::stoi(question.substr(0, dash)) - 1) * 20 + std::stoi(question.substr(dash + 1)) -
           1;
}

// Answers the question on screen right; its entry, or -1 when there is none.
int AnswerRight(Session& s, bool wait) {
    const std::string question = Field(s.State(), "question");
    if (question.empty() || question == "-") return -1;
    const int k = ButtonWithText(s.Widgets(), "Верный ответ");
    if (k <= 0) return -1;
    s.Send("key " + std::to_string(k));
    if (wait) s.Sync();
    return EntryOf(question);
}

TEST(ReplayLearnerFiles, TwoHeadlessRunsAnsweringAtOnceCountEveryAnswer) {
    DeriveScrambleTable();
    struct Case {
        const char* name;
        int start;  // every counter, asked and right
    };
    for (const Case& c : {Case{"a fresh file", 0}, Case{"counters at 254", 254}}) {
        SCOPED_TRACE(c.name);
        AppFolder app(true);
        const fs::path file = app.Dir() / "vireskal.cfg";
        WriteCounters(file, c.start, c.start);
        Session a(app), b(app);
        a.Send("command 32771");
        b.Send("command 32771");
        std::map<int, int> answered;
        for (int i = 0; i < 20; ++i) {
            for (Session* s : {&a, &b}) {
                const int entry = AnswerRight(*s, true);
                ASSERT_GE(entry, 0);
                ++answered[entry];
            }
        }
        a.Send("quit");
        b.Send("quit");
        EXPECT_EQ(a.Finish().status, 0);
        EXPECT_EQ(b.Finish().status, 0);
        Counters now{};
        ASSERT_TRUE(ReadCounters(file, &now));
        int total = 0;
        for (int k = 0; k < 800; ++k) {
            const int n = answered.count(k) ? answered[k] : 0;
            total += now[k].first - c.start;
            EXPECT_EQ(now[k], std::make_pair(c.start + n, c.start + n)) << "entry " << k;
        }
        EXPECT_EQ(total, 40);
    }
}

// The marathon file as the format has it, checked whole: its done count, or
// -1 when it is not a valid file of 800 questions.
int MarathonDone(const fs::path& file) {
    const std::vector<std::uint8_t> b = ReadBytes(file);
    const auto get16 = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
    if (b.size() != 10 + 2 * 800 + 4 || b[0] != 'V' || b[1] != 'K' || b[2] != 'M' ||
        b[3] != 'R' || get16(4) != 1 || get16(6) != 800)
        return -1;
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i + 4 < b.size(); ++i) {
        hash ^= b[i];
        hash *= 16777619u;
    }
    const std::uint32_t sum = get16(b.size() - 4) | static_cast<std::uint32_t>(get16(b.size() - 2))
                                                        << 16;
    if (sum != hash) return -1;
    std::vector<bool> seen(800, false);
    for (std::size_t i = 0; i < 800; ++i) {
        const int entry = get16(10 + 2 * i);
        if (entry >= 800 || seen[static_cast<std::size_t>(entry)]) return -1;
        seen[static_cast<std::size_t>(entry)] = true;
    }
    return get16(8) < 800 ? get16(8) : -1;
}

// A marathon killed at random moments, during its answers and its start:
// both files always load, and they agree with the answers that were made
// (the one in flight may or may not have landed, in both files together).
TEST(ReplayLearnerFiles, AMarathonKilledAtRandomKeepsBothFilesWholeAndInStep) {
    DeriveScrambleTable();
    constexpr int KILLS = 120;
    AppFolder app(true);
    const fs::path stats = app.Dir() / "vireskal.cfg";
    const fs::path marathon = app.Dir() / "vireskal.mar";
    std::mt19937 random(20270104);
    Counters model{};
    int done = 0;  // the marathon's position as the files must hold it
    int damaged = 0, landed = 0, answered = 0;
    for (int kill = 0; kill < KILLS; ++kill) {
        Session s(app);
        int inFlight = -1;
        if (random() % 8 != 0) {  // one kill in eight comes during start-up
            s.Send("command 32812");
            const std::vector<std::string> lines = s.Sync();
            const std::vector<std::string> boxes = LinesStarting(lines, "box ");
            if (done > 0) {
                ASSERT_EQ(boxes.size(), 1u) << "kill " << kill << ": no offer to go on";
                EXPECT_NE(boxes[0].find("Пройдено " + std::to_string(done) + " из 800."),
                          std::string::npos)
                    << boxes[0];
                s.Send("box Yes");
            } else {
                EXPECT_TRUE(boxes.empty()) << boxes[0];
            }
            const int answers = static_cast<int>(random() % 5);
            for (int i = 0; i <= answers; ++i) {
                const bool last = i == answers;
                const int entry = AnswerRight(s, !last);
                ASSERT_GE(entry, 0);
                if (last) {
                    inFlight = entry;
                } else {
                    ++model[entry].first;
                    ++model[entry].second;
                    ++done;
                    ++answered;
                }
            }
        }
        const timespec pause{0, static_cast<long>(random() % 3000000)};
        nanosleep(&pause, nullptr);
        ::kill(s.Pid(), SIGKILL);
        s.Finish();

        Counters now{};
        ASSERT_TRUE(ReadCounters(stats, &now)) << "kill " << kill << ": statistics damaged";
        bool statsLanded = false;
        for (int k = 0; k < 800; ++k) {
            if (now[k] == model[k]) continue;
            if (k == inFlight &&
                now[k] == std::make_pair(model[k].first + 1, model[k].second + 1)) {
                statsLanded = true;
                continue;
            }
            ++damaged;
            ADD_FAILURE() << "kill " << kill << ": entry " << k << " holds " << now[k].first
                          << ", expected " << model[k].first;
        }
        if (done == 0 && inFlight < 0) continue;  // no marathon begun yet
        const int fileDone = MarathonDone(marathon);
        ASSERT_GE(fileDone, 0) << "kill " << kill << ": the marathon file is damaged";
        // The position is saved after the statistics: it may lag them by the
        // answer in flight, never lead.
        if (fileDone == done + 1) {
            EXPECT_TRUE(statsLanded) << "kill " << kill << ": the position led the statistics";
        } else {
            EXPECT_EQ(fileDone, done) << "kill " << kill;
        }
        if (statsLanded) {
            model[inFlight] = now[inFlight];
            ++landed;
            ++answered;
        }
        done = fileDone;
    }
    std::printf("%d kills, %d damaged, %d answers counted (%d in flight that landed), done %d\n",
                KILLS, damaged, answered, landed, done);
    EXPECT_EQ(damaged, 0);
}

// Runs the program headless on a script under `prefix` (strace, setpriv),
// with extra environment; its exit status. A traced program gets no leak
// check (the sanitizer's leak check cannot run under ptrace).
int RunUnder(const AppFolder& app, const std::vector<std::string>& prefix,
             const std::string& script, const std::vector<std::string>& env = {}) {
    const fs::path scriptFile = app.Root() / "script.replay";
    std::ofstream(scriptFile) << script;
    std::string command = "cd '" + app.Dir().string() + "' && env XDG_RUNTIME_DIR='" +
                          app.RuntimeDir().string() + "' TMPDIR='" + app.TempDir().string() + "'";
    for (const std::string& e : env) command += " '" + e + "'";
    for (const std::string& p : prefix) command += " '" + p + "'";
    command += " '" + app.Program().string() + "' --headless --replay '" + scriptFile.string() +
               "' >'" + (app.Root() / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// The calls of the trace on the file descriptor that `open` returned for the
// file named by it, from that open on (the name as opened).
struct Traced {
    std::vector<std::string> calls;  // "open", "fdatasync", "pwrite64", "rename", "close"
};

Traced CallsOnStatistics(const std::string& trace, const std::string& dir) {
    Traced t;
    std::string fd;
    const std::regex open("openat\\(AT_FDCWD, \"" + dir + "/vireskal\\.cfg[^\"]*\".*\\) = ([0-9]+)");
    // A rename whose target is the statistics file itself.
    const std::regex rename("rename[a-z0-9]*\\(.*, (AT_FDCWD, )?\"" + dir +
                            "/vireskal\\.cfg\"(, [A-Z_0-9]+)?\\) = 0");
    for (const std::string& line : Lines(trace)) {
        std::smatch m;
        if (std::regex_search(line, m, open)) {
            fd = m[1];
            t.calls.push_back("open");
        } else if (std::regex_search(line, rename)) {
            t.calls.push_back("rename");
        } else if (!fd.empty() && line.find("fdatasync(" + fd + ")") != std::string::npos) {
            t.calls.push_back("fdatasync");
        } else if (!fd.empty() && line.find("pwrite64(" + fd + ",") != std::string::npos) {
            t.calls.push_back("pwrite64");
        } else if (!fd.empty() && line.find("close(" + fd + ")") != std::string::npos) {
            t.calls.push_back("close");
            fd.clear();
        }
    }
    return t;
}

std::string Joined(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
    return out;
}

// A statistics file written whole (at the first start, or in place of a
// damaged one) reaches the disk before its name does.
TEST(ReplayLearnerFiles, AFreshStatisticsFileIsFlushedBeforeItIsRenamedIn) {
    const std::string strace = vktest::FindOnPath("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged file replaced" : "the first start");
        AppFolder app(true);
        fs::remove(app.Dir() / "vireskal.cfg");
        if (damaged) std::ofstream(app.Dir() / "vireskal.cfg") << "short";
        const fs::path trace = app.Root() / "trace.txt";
        ASSERT_EQ(RunUnder(app,
                           {strace, "-f", "-qq", "-o", trace.string(), "-e",
                            "trace=openat,fdatasync,pwrite64,rename,renameat,renameat2,close"},
                           "quit\n", {vktest::AsanOptionsWithoutLeakCheck()}),
                  0)
            << ReadText(app.Root() / "out.txt");
        const std::string calls =
            Joined(CallsOnStatistics(ReadText(trace), app.Dir().string()).calls);
        // The temporary file: opened, written, flushed, closed, then renamed.
        const auto renamed = calls.rfind("rename");
        ASSERT_NE(renamed, std::string::npos) << calls;
        const std::string before = calls.substr(0, renamed);
        const auto opened = before.rfind("open");
        ASSERT_NE(opened, std::string::npos) << calls;
        EXPECT_NE(before.find("fdatasync", opened), std::string::npos)
            << "not flushed before the rename: " << calls;
        EXPECT_TRUE(damaged == fs::exists(app.Dir() / "vireskal.cfg.bad"));
    }
}

// Answers spread over more than the flush period reach the disk while the
// run goes on; a save does not put the flush off.
TEST(ReplayLearnerFiles, AnswersOverMoreThanFiveSecondsAreFlushedDuringTheRun) {
    const std::string strace = vktest::FindOnPath("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    AppFolder app(true);
    {
        Session first(app);  // the file exists before the traced run
        first.Send("quit");
        ASSERT_EQ(first.Finish().status, 0);
    }
    const fs::path trace = app.Root() / "trace.txt";
    // Exam answers at 0 s and 3 s; the tick at 6 s is due from the first.
    ASSERT_EQ(RunUnder(app,
                       {strace, "-f", "-qq", "-o", trace.string(), "-e",
                        "trace=openat,fdatasync,pwrite64,close"},
                       "command 32772\nkey Return\nkey 1\nwait 3\nkey 2\nwait 3\nstate\n"
                       "key 1\nquit\n", {vktest::AsanOptionsWithoutLeakCheck()}),
              0)
        << ReadText(app.Root() / "out.txt");
    const std::string calls = Joined(CallsOnStatistics(ReadText(trace), app.Dir().string()).calls);
    EXPECT_NE(calls.find("pwrite64 pwrite64 fdatasync pwrite64"), std::string::npos) << calls;
}

// An empty statistics file the learner made read-only: never replaced, still
// empty and read-only after the run, and the learner is told why.
TEST(ReplayLearnerFiles, AnEmptyReadOnlyStatisticsFileStaysAsItIsAndTheLearnerIsTold) {
    const std::string setpriv = vktest::FindOnPath("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "setpriv is not installed";
    AppFolder app(true);
    const fs::path file = app.Dir() / "vireskal.cfg";
    fs::remove(file);
    std::ofstream(file).close();
    chmod(file.c_str(), 0444);
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        // Permissions mean nothing to root: run as nobody, who owns the folders.
        for (const auto& e : fs::recursive_directory_iterator(app.Root()))
            lchown(e.path().c_str(), 65534, 65534);
        lchown(app.Root().c_str(), 65534, 65534);
        prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    EXPECT_EQ(RunUnder(app, prefix, "command 32771\nkey 1\nstate\nquit\n"), 0)
        << ReadText(app.Root() / "out.txt");
    const std::string out = ReadText(app.Root() / "out.txt");
    EXPECT_NE(out.find("Статистика не сохраняется: нет права записи в файл " + file.string()),
              std::string::npos)
        << out;
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(fs::exists(app.Dir() / "vireskal.cfg.bad"));
}

// Where the learner's files go, run as an ordinary user from a program
// folder that user cannot write (and that has no "installed" mark).
TEST(ReplayLearnerFiles, AProgramFolderTheUserCannotWriteSendsTheFilesElsewhere) {
    const std::string setpriv = vktest::FindOnPath("setpriv");
    if (setpriv.empty() && geteuid() == 0) GTEST_SKIP() << "setpriv is not installed";
    DeriveScrambleTable();
    enum Data { Folder, AFile };
    struct Case {
        const char* name;
        bool writableFileBeside;  // a vireskal.cfg the user may write, in the read-only folder
        Data data;                // XDG_DATA_HOME: a folder, or a file (no folder can be made)
        const char* where;        // "beside", "data" or "" (nowhere: the learner is told)
    };
    const Case cases[] = {
        {"read-only folder: the data folder", false, Folder, "data"},
        {"a writable file beside the program is used", true, Folder, "beside"},
        {"nowhere to write: told once, naming the folder", false, AFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder app(true);
        const fs::path beside = app.Dir() / "vireskal.cfg";
        const fs::path data = app.Root() / "data";
        fs::remove(beside);
        ASSERT_FALSE(fs::exists(app.Dir() / "installed"));
        if (c.writableFileBeside) WriteCounters(beside, 3, 3);
        if (c.data == Folder) fs::create_directories(data);
        else std::ofstream(data) << "not a folder";
        std::vector<std::string> prefix;
        if (geteuid() == 0) {
            for (const auto& e : fs::recursive_directory_iterator(app.Root()))
                lchown(e.path().c_str(), 65534, 65534);
            lchown(app.Root().c_str(), 65534, 65534);
            prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        chmod(app.Dir().c_str(), 0555);
        EXPECT_EQ(RunUnder(app, prefix, "command 32771\nkey 1\nbox OK\nstate\nquit\n",
                           {"HOME=" + app.Root().string(), "XDG_DATA_HOME=" + data.string()}),
                  0)
            << ReadText(app.Root() / "out.txt");
        chmod(app.Dir().c_str(), 0755);
        const std::string out = ReadText(app.Root() / "out.txt");
        const fs::path inData = data / "vireskalen" / "vireskal.cfg";
        Counters now{};
        if (std::string(c.where) == "beside") {
            ASSERT_TRUE(ReadCounters(beside, &now));
            int asked = 0;
            for (const auto& k : now) asked += k.first;
            EXPECT_EQ(asked, 800 * 3 + 1) << "the answer went elsewhere";
            EXPECT_FALSE(fs::exists(inData));
        } else if (std::string(c.where) == "data") {
            EXPECT_TRUE(ReadCounters(inData, &now)) << out;
            EXPECT_FALSE(fs::exists(beside));
        } else {
            EXPECT_FALSE(fs::exists(beside));
            const std::string told = "Статистика не сохраняется: нет папки " + data.string() +
                                     "/vireskalen/, создать её нельзя.";
            const auto first = out.find(told);
            EXPECT_NE(first, std::string::npos) << out;
            EXPECT_EQ(out.find(told, first + 1), std::string::npos) << "told more than once";
        }
    }
}

// A temporary folder whose path is too long to use is told as such, not as
// a damaged installation.
TEST(ReplayLearnerFiles, AnUnusableTemporaryFolderGetsItsOwnBox) {
    AppFolder app(true);
    fs::path deep = app.TempDir();
    while (deep.string().size() < 1016 - 20) deep /= std::string(40, 'd');
    deep = fs::path(deep.string().substr(0, 1016));
    fs::create_directories(deep);
    EXPECT_EQ(RunUnder(app, {}, "box OK\n", {"TMPDIR=" + deep.string()}), 0);
    const std::string out = ReadText(app.Root() / "out.txt");
    EXPECT_NE(out.find("box \"Ошибка\" \"Не удалось записать файлы во временную папку"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("целостность"), std::string::npos) << out;
}

}  // namespace
}  // namespace replay
