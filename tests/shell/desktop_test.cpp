// The program in its desktop window under a private Xvfb display: the mouse
// opens the "Файл" menu, picks "Экзамен" and taps ticket 23, the digit key 1
// answers its first question, and closing the window (the window manager's
// close request) ends the program with exit code 0. The statistics file then
// counts exactly that one answer. Skipped when Xvfb or xdotool is missing.

// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "data/scramble.h"
#include "support/process.h"
#include "support/replay_session.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vktest::Child;
using vktest::ChildOptions;
using vktest::Pixels;
using vktest::RequestClose;
using vktest::WindowTitle;

constexpr int SCALE = 2;
constexpr int WIDTH = 240 * SCALE;
constexpr int HEIGHT = 320 * SCALE;
constexpr int WAIT_SECONDS = 30;  // generous: the sanitizer build is slow

bool WaitFor(const std::function<bool()>& condition) {
    return vktest::WaitFor(condition, WAIT_SECONDS);
}

// This process's environment without what each run sets for itself.
std::vector<std::string> InheritedEnvironment() {
    return vktest::InheritedEnvironment({"DISPLAY", "XDG_RUNTIME_DIR", "TMPDIR", "ASAN_OPTIONS"});
}

// The top-level window of the program process pid: mapped, of the scaled
// screen's size.
Window FindProgramWindow(Display* d, pid_t pid) {
    return vktest::FindMappedWindow(d, WIDTH, HEIGHT, pid);
}

// Starts argv with env as its whole environment in dir; its standard error
// goes into errFile when one is given.
bool Start(Child& child, const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const fs::path& dir, const fs::path& errFile = {}) {
    ChildOptions options;
    options.env = env;
    options.inherit = false;
    options.dir = dir;
    options.errFile = errFile;
    return child.Start(argv, options);
}

// What a program wrote to its standard error, for a failure's message.
std::string ErrorsOf(const fs::path& errFile) {
    std::ifstream in(errFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return "the program's standard error:\n" + text;
}

struct Area {
    int x, y, width, height;
};

// Waits until the area looks different from what it showed before.
bool WaitForChange(Display* d, Window w, Area a, const std::vector<std::uint32_t>& before) {
    return WaitFor([&] {
        const auto now = Pixels(d, w, a.x, a.y, a.width, a.height);
        return !now.empty() && now != before;
    });
}

class Xdotool {
public:
    Xdotool(std::string program, std::string display, std::vector<std::string> env)
        : program_(std::move(program)), display_(std::move(display)), env_(std::move(env)) {
        env_.push_back("DISPLAY=" + display_);
    }
    // Runs xdotool with args and waits for it; true on success.
    bool Run(std::vector<std::string> args) {
        args.insert(args.begin(), program_);
        Child c;
        return Start(c, args, env_, {}) && c.Wait(WAIT_SECONDS) == 0;
    }
    // Clicks the left button at window point (x, y).
    bool Click(Window w, int x, int y) {
        return Run({"mousemove", "--window", std::to_string(w), std::to_string(x),
                    std::to_string(y)}) &&
               Run({"click", "1"});
    }

private:
    std::string program_;
    std::string display_;
    std::vector<std::string> env_;
};

// The statistics file, unscrambled; empty when it is not 3224 bytes long.
std::vector<std::uint8_t> ReadStatistics(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() != 3224) return {};
    DeriveScrambleTable();
    ScrambleBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
    return bytes;
}

int Counter(const std::vector<std::uint8_t>& record, int entry, int field) {
    const std::size_t at =
        0x14 + 4 * static_cast<std::size_t>(entry) + 2 * static_cast<std::size_t>(field);
    return static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
}

// The window of the program process pid once its main page is up (the grey
// menu bar painted at the bottom), or 0 when it did not come within the wait.
Window WaitForMainPage(Display* d, pid_t pid) {
    Window w = 0;
    const bool up = WaitFor([&] {
        w = FindProgramWindow(d, pid);
        if (w == 0) return false;
        const auto p = Pixels(d, w, 300, 600, 1, 1);
        return !p.empty() && p[0] == 0xD8D8D8;
    });
    return up ? w : 0;
}

// The program's environment on that display, with the app folder's own
// runtime and temporary folders.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& env,
                                            const std::string& display,
                                            const replay::AppFolder& app) {
    // The desktop libraries that SDL loads keep a few blocks until exit,
    // which a sanitizer build's leak check would count against the program.
    std::vector<std::string> programEnv = env;
    programEnv.push_back(vktest::AsanOptionsWithoutLeakCheck());
    programEnv.push_back("DISPLAY=" + display);
    programEnv.push_back("XDG_RUNTIME_DIR=" + app.RuntimeDir().string());
    programEnv.push_back("TMPDIR=" + app.TempDir().string());
    return programEnv;
}

TEST(Desktop, MouseChoosesATicketADigitAnswersAndClosingTheWindowEndsWithZero) {
    const std::string xvfb = vktest::Xvfb::Program();
    const std::string xdotool = vktest::FindOnPath("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";

    replay::AppFolder app(true);
    const std::vector<std::string> env = InheritedEnvironment();

    vktest::Xvfb server;
    ASSERT_TRUE(server.Start(env, false, WAIT_SECONDS)) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    const std::vector<std::string> programEnv = ProgramEnvironment(env, display, app);
    const fs::path errors = app.Root() / "program-errors.txt";
    Child program;
    ASSERT_TRUE(Start(program, {app.Program().string(), "--scale", std::to_string(SCALE)},
                      programEnv, app.Dir(), errors));

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    // A window that goes away while it is read (SDL may replace its first
    // window while it starts) is an error to ignore, not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window w = WaitForMainPage(d, program.Pid());
    ASSERT_NE(w, 0u) << "the main page was not painted";

    Xdotool tool(xdotool, display, env);
    const Area popup{0, 350, 216, 240};  // where the "Файл" popup opens
    const Area header{0, 56, 220, 40};   // page title or question caption

    // "Файл" on the menu bar, then "Экзамен" in its popup.
    auto before = Pixels(d, w, popup.x, popup.y, popup.width, popup.height);
    ASSERT_TRUE(tool.Click(w, 50, 612));
    ASSERT_TRUE(WaitForChange(d, w, popup, before)) << "the popup did not open";
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Click(w, 70, 378));  // the third item of the 156-pixel popup, twice scaled
    ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the ticket chooser did not come";

    // Ticket 23 (row 4, column 2 of the grid).
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Click(w, 238, 362));
    ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the question page did not come";

    // The digit key 1 answers question 23-1; in an exam the next question follows
    // at once, without a box, whatever the answer.
    ASSERT_TRUE(tool.Run({"windowfocus", std::to_string(w)}));
    XSync(d, False);
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Run({"key", "1"}));
    ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the answer did not move on";

    RequestClose(d, w);
    EXPECT_EQ(program.Wait(WAIT_SECONDS), 0) << ErrorsOf(errors);
    XCloseDisplay(d);

    // Exactly one answer counted, to question 1 of ticket 23 (entry 440).
    const auto record = ReadStatistics(app.Dir() / "vireskal.cfg");
    ASSERT_FALSE(record.empty()) << "no statistics file of 3224 bytes";
    for (int entry = 0; entry < 800; ++entry) {
        const int asked = Counter(record, entry, 0);
        const int correct = Counter(record, entry, 1);
        if (entry == 440) {
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(correct == 0 || correct == 1) << correct;
        } else {
            EXPECT_EQ(asked, 0) << "entry " << entry;
            EXPECT_EQ(correct, 0) << "entry " << entry;
        }
    }
}

// A desktop run and a headless run answer at once on one statistics file:
// every answer of both is counted, none of one is lost to the other's saves.
TEST(Desktop, ADesktopAndAHeadlessRunOnOneFileCountEveryAnswer) {
    const std::string xvfb = vktest::Xvfb::Program();
    const std::string xdotool = vktest::FindOnPath("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";

    replay::AppFolder app(true);
    const std::vector<std::string> env = InheritedEnvironment();
    // The headless run has the file open before the desktop run starts.
    replay::Session headless(app);
    headless.Send("command 32771");
    std::vector<int> expected(800, 0);
    const auto answerHeadless = [&] {
        const std::string question = replay::Field(headless.State(), "question");
        const int k = replay::ButtonWithText(headless.Widgets(), "Верный ответ");
        ASSERT_GT(k, 0);
        headless.Send("key " + std::to_string(k));
        headless.Sync();
        const auto dash = question.find('-');
        ++expected[(std::stoi(question.substr(0, dash)) - 1) * 20 +
                   std::stoi(question.substr(dash + 1)) - 1];
    };
    answerHeadless();

    vktest::Xvfb server;
    ASSERT_TRUE(server.Start(env, false, WAIT_SECONDS)) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    Child program;
    ASSERT_TRUE(Start(program, {app.Program().string(), "--scale", std::to_string(SCALE)},
                      ProgramEnvironment(env, display, app), app.Dir()));
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window w = WaitForMainPage(d, program.Pid());
    ASSERT_NE(w, 0u) << "the main page was not painted";
    Xdotool tool(xdotool, display, env);
    const Area popup{0, 350, 216, 240};
    const Area header{0, 56, 220, 40};
    // An exam on ticket 23, as above: its answers go on without a box.
    auto before = Pixels(d, w, popup.x, popup.y, popup.width, popup.height);
    ASSERT_TRUE(tool.Click(w, 50, 612));
    ASSERT_TRUE(WaitForChange(d, w, popup, before)) << "the popup did not open";
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Click(w, 70, 378));
    ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the ticket chooser did not come";
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Click(w, 238, 362));
    ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the question page did not come";
    ASSERT_TRUE(tool.Run({"windowfocus", std::to_string(w)}));
    XSync(d, False);
    // Turn about: a desktop answer (questions 23-1 and 23-2), then headless ones.
    for (int i = 0; i < 2; ++i) {
        before = Pixels(d, w, header.x, header.y, header.width, header.height);
        ASSERT_TRUE(tool.Run({"key", "1"}));
        ASSERT_TRUE(WaitForChange(d, w, header, before)) << "the answer did not move on";
        ++expected[440 + i];
        for (int j = 0; j < 5; ++j) answerHeadless();
    }
    RequestClose(d, w);
    // Its exit status on closing is the business of the test above; here the
    // run has to have ended, its saves done.
    EXPECT_GE(program.Wait(WAIT_SECONDS), 0) << "the desktop run did not end";
    XCloseDisplay(d);
    answerHeadless();  // after the desktop run has ended
    headless.Send("quit");
    EXPECT_EQ(headless.Finish().status, 0);

    const auto record = ReadStatistics(app.Dir() / "vireskal.cfg");
    ASSERT_FALSE(record.empty()) << "no statistics file of 3224 bytes";
    int total = 0;
    for (int entry = 0; entry < 800; ++entry) {
        total += Counter(record, entry, 0);
        EXPECT_EQ(Counter(record, entry, 0), expected[entry]) << "entry " << entry;
    }
    EXPECT_EQ(total, 2 + 12);
}

// The desktop window around the device names the question set of the
// container; the device's own task bar keeps the program's name.
TEST(Desktop, TheWindowTitleNamesTheQuestionSet) {
    const std::string xvfb = vktest::Xvfb::Program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    replay::AppFolder app(false);
    fs::copy_file(fs::path(VK_TEST_APP_DIR) / "container.bin", app.Dir() / "container.bin");
    const std::vector<std::string> env = InheritedEnvironment();
    vktest::Xvfb server;
    ASSERT_TRUE(server.Start(env, false, WAIT_SECONDS)) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    Child program;
    ASSERT_TRUE(
        Start(program, {app.Program().string()}, ProgramEnvironment(env, display, app), app.Dir()));

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::string title;
    EXPECT_TRUE(WaitFor([&] {
        const Window w = FindProgramWindow(d, program.Pid());
        title = w == 0 ? "" : WindowTitle(d, w);
        return title == "Вирескален — Демонстрационный набор вопросов";
    })) << "title: "
        << title;
    const Window w = FindProgramWindow(d, program.Pid());
    if (w != 0) RequestClose(d, w);
    EXPECT_EQ(program.Wait(WAIT_SECONDS), 0);
    XCloseDisplay(d);
}

// On the demo set the desktop window's first start says once, in a box,
// that it is a demo, and keeps that it did in notices.txt; a kept file is
// left alone (no box), a damaged one counts as none.
TEST(Desktop, TheDemoNoticeIsSaidOnceAndAgainAfterDamage) {
    const std::string xvfb = vktest::Xvfb::Program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    replay::AppFolder app(false);
    fs::copy_file(fs::path(VK_TEST_APP_DIR) / "container.bin", app.Dir() / "container.bin");
    const fs::path notices = app.Dir() / "notices.txt";
    const std::string kept = "vireskalen notices 1\ndemo\ncheck 3cd1c856\n";
    auto read = [&] {
        std::ifstream in(notices, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto inode = [&] {
        struct stat st {};
        return stat(notices.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const std::vector<std::string> env = InheritedEnvironment();
    vktest::Xvfb server;
    ASSERT_TRUE(server.Start(env, false, WAIT_SECONDS)) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    struct Case {
        const char* what;
        const char* before;  // the file's content first; null: no file
        bool said;
    } cases[] = {
        {"the first start", nullptr, true},
        {"a start after it", "", false},  // "": the file as the first start left it
        {"a damaged file", "vireskalen notices 1\ndemo\ncheck 00000000\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before && *c.before) std::ofstream(notices, std::ios::binary) << c.before;
        const ino_t first = inode();
        Child program;
        ASSERT_TRUE(Start(program, {app.Program().string()},
                          ProgramEnvironment(env, display, app), app.Dir()));
        if (c.said) {
            EXPECT_TRUE(WaitFor([&] { return read() == kept; })) << read();
        }
        Window w = 0;
        EXPECT_TRUE(WaitFor([&] { return (w = FindProgramWindow(d, program.Pid())) != 0; }));
        if (w != 0) RequestClose(d, w);
        EXPECT_EQ(program.Wait(WAIT_SECONDS), 0);
        EXPECT_EQ(read(), kept);
        if (!c.said) {
            EXPECT_EQ(inode(), first) << "a kept file is not written again";
        }
    }
    XCloseDisplay(d);
}

// A termination signal ends the program as closing its window does: exit
// status 0, and its private temporary folder is gone.
TEST(Desktop, TerminationSignalEndsTheProgramAndLeavesNoTemporaryFolder) {
    const std::string xvfb = vktest::Xvfb::Program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    replay::AppFolder app(true);
    const std::vector<std::string> env = InheritedEnvironment();
    vktest::Xvfb server;
    ASSERT_TRUE(server.Start(env, false, WAIT_SECONDS)) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    const std::vector<std::string> programEnv = ProgramEnvironment(env, display, app);

    const fs::path errors = app.Root() / "program-errors.txt";
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        Child program;
        ASSERT_TRUE(Start(program, {app.Program().string(), "--scale", std::to_string(SCALE)},
                          programEnv, app.Dir(), errors));
        Display* d = XOpenDisplay(display.c_str());
        ASSERT_NE(d, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_NE(WaitForMainPage(d, program.Pid()), 0u) << "the main page was not painted";
        XCloseDisplay(d);
        ASSERT_FALSE(fs::is_empty(app.TempDir())) << "the program made no temporary folder";
        ASSERT_EQ(kill(program.Pid(), signo), 0);
        EXPECT_EQ(program.Wait(WAIT_SECONDS), 0) << "signal " << signo << "; " << ErrorsOf(errors);
        EXPECT_TRUE(fs::is_empty(app.TempDir())) << "signal " << signo;
    }
}

}  // namespace
