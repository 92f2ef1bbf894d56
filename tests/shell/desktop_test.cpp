// The program in its desktop window under a private Xvfb display: the mouse
// opens the "Файл" menu, picks "Экзамен" and taps ticket 23, the digit key 1
// answers its first question, and closing the window (the window manager's
// close request) ends the program with exit code 0. The statistics file then
// counts exactly that one answer. Skipped when Xvfb or xdotool is missing.

#ifndef VK_NO_X11
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "data/scramble.h"
#include "replay_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScale = 2;
constexpr int kWidth = 240 * kScale;
constexpr int kHeight = 320 * kScale;
constexpr int kWaitSeconds = 30;  // generous: the sanitizer build is slow

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string p = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / name;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

bool WaitFor(const std::function<bool()>& condition, int seconds = kWaitSeconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A child process; killed and reaped at the end unless it has ended.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        // SIGTERM first, so that an X server removes its socket and lock.
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGTERM);
            if (Wait(5) == -1 && !done_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (fd3_ >= 0) close(fd3_);
    }

    // Starts argv in dir with env as its whole environment; with wantFd3 the
    // write end of a pipe is its descriptor 3.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& dir,
               bool wantFd3) {
        int extra[2] = {-1, -1};
        if (wantFd3 && pipe(extra) != 0) return false;
        std::vector<char*> cargv, cenv;
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
        cenv.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (wantFd3) dup2(extra[1], 3);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
            execve(cargv[0], cargv.data(), cenv.data());
            _exit(127);
        }
        if (wantFd3) {
            close(extra[1]);
            fd3_ = extra[0];
        }
        return true;
    }

    // A line from descriptor 3, or "" after the timeout.
    std::string ReadFd3Line(int timeoutMs) {
        std::string line;
        char c = 0;
        pollfd p{fd3_, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) > 0 && read(fd3_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }

    // The exit code, or -1 when the process did not end normally in time.
    int Wait(int seconds) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!ended) return -1;
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t Pid() const { return pid_; }

    // Runs to its end (bounded); true when it exited with 0.
    bool Succeeded(int seconds) { return Wait(seconds) == 0; }

private:
    pid_t pid_ = -1;
    int fd3_ = -1;
    bool done_ = false;
};

std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            entry.rfind("TMPDIR=", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    return env;
}

// The program's top-level window: mapped, of the scaled screen's size.
Window FindProgramWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n) == 0) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable && a.width == kWidth &&
            a.height == kHeight)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The pixels of a rectangle of the window, 0xRRGGBB row by row (empty when
// it cannot be read).
std::vector<std::uint32_t> Pixels(Display* d, Window w, int x, int y, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* img = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
    if (img == nullptr) return out;
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint32_t>(XGetPixel(img, i, j) & 0xFFFFFF));
    XDestroyImage(img);
    return out;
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
        return c.Start(args, env_, {}, false) && c.Succeeded(kWaitSeconds);
    }
    // Clicks the left button at window point (x, y).
    bool Click(Window w, int x, int y) {
        return Run({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y)}) &&
               Run({"click", "1"});
    }

private:
    std::string program_;
    std::string display_;
    std::vector<std::string> env_;
};

// What the window manager's close button sends: WM_DELETE_WINDOW.
void RequestClose(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// The statistics file, unscrambled; empty when it is not 3224 bytes long.
std::vector<std::uint8_t> ReadStatistics(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 3224) return {};
    DeriveScrambleTable();
    ScrambleBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), 0);
    return bytes;
}

int Counter(const std::vector<std::uint8_t>& record, int entry, int field) {
    const std::size_t at = 0x14 + 4 * static_cast<std::size_t>(entry) + 2 * static_cast<std::size_t>(field);
    return static_cast<std::int16_t>(record[at] | (record[at + 1] << 8));
}

// Starts a private Xvfb; its display name (":N"), or "" when it did not come up.
std::string StartXvfb(Child& server, const std::string& xvfb, const std::vector<std::string>& env) {
    if (!server.Start({xvfb, "-displayfd", "3", "-screen", "0", "800x800x24", "-nolisten", "tcp"}, env, {}, true))
        return "";
    const std::string number = server.ReadFd3Line(kWaitSeconds * 1000);
    return number.empty() ? "" : ":" + number;
}

// The program's environment on that display, with the app folder's own
// runtime and temporary folders.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& env, const std::string& display,
                                            const replay::AppFolder& app) {
    // The desktop libraries that SDL loads keep a few blocks until exit,
    // which a sanitizer build's leak check would count against the program.
    std::vector<std::string> programEnv = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    programEnv.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                         (asan != nullptr && *asan != 0 ? ":" : "") + "detect_leaks=0");
    programEnv.push_back("DISPLAY=" + display);
    programEnv.push_back("XDG_RUNTIME_DIR=" + app.RuntimeDir().string());
    programEnv.push_back("TMPDIR=" + app.TempDir().string());
    return programEnv;
}

// The window's title as the window manager reads it (_NET_WM_NAME, UTF-8).
std::string WindowTitle(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return "";
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

TEST(Desktop, MouseChoosesATicketADigitAnswersAndClosingTheWindowEndsWithZero) {
    const std::string xvfb = FindOnPath("Xvfb");
    const std::string xdotool = FindOnPath("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";

    replay::AppFolder app(true);
    const std::vector<std::string> env = InheritedEnvironment();

    Child server;
    const std::string display = StartXvfb(server, xvfb, env);
    ASSERT_FALSE(display.empty()) << "Xvfb did not report its display";
    const std::vector<std::string> programEnv = ProgramEnvironment(env, display, app);
    Child program;
    ASSERT_TRUE(program.Start({app.Program().string(), "--scale", std::to_string(kScale)}, programEnv, app.Dir(),
                              false));

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    // A window that goes away while it is read (SDL may replace its first
    // window while it starts) is an error to ignore, not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window w = 0;
    // The main page is up once the grey menu bar is painted at the bottom.
    ASSERT_TRUE(WaitFor([&] {
        w = FindProgramWindow(d);
        if (w == 0) return false;
        const auto p = Pixels(d, w, 300, 600, 1, 1);
        return !p.empty() && p[0] == 0xD8D8D8;
    })) << "the main page was not painted";

    Xdotool tool(xdotool, display, env);
    const Area popup{0, 350, 216, 240};  // where the "Файл" popup opens
    const Area header{0, 56, 220, 40};   // page title or question caption

    // "Файл" on the menu bar, then "Экзамен" in its popup.
    auto before = Pixels(d, w, popup.x, popup.y, popup.width, popup.height);
    ASSERT_TRUE(tool.Click(w, 50, 612));
    ASSERT_TRUE(WaitForChange(d, w, popup, before)) << "the popup did not open";
    before = Pixels(d, w, header.x, header.y, header.width, header.height);
    ASSERT_TRUE(tool.Click(w, 70, 283));  // the popup grew by the practice group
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
    EXPECT_EQ(program.Wait(kWaitSeconds), 0);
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

// The desktop window around the device names the question set of the
// container; the device's own task bar keeps the program's name.
TEST(Desktop, TheWindowTitleNamesTheQuestionSet) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    replay::AppFolder app(false);
    fs::copy_file(fs::path(VK_TEST_APP_DIR) / "container.bin", app.Dir() / "container.bin");
    const std::vector<std::string> env = InheritedEnvironment();
    Child server;
    const std::string display = StartXvfb(server, xvfb, env);
    ASSERT_FALSE(display.empty()) << "Xvfb did not report its display";
    Child program;
    ASSERT_TRUE(program.Start({app.Program().string()}, ProgramEnvironment(env, display, app), app.Dir(), false));

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    std::string title;
    EXPECT_TRUE(WaitFor([&] {
        const Window w = FindProgramWindow(d);
        title = w == 0 ? "" : WindowTitle(d, w);
        return title == "Вирескален — Демонстрационный набор вопросов";
    })) << "title: " << title;
    const Window w = FindProgramWindow(d);
    if (w != 0) RequestClose(d, w);
    EXPECT_EQ(program.Wait(kWaitSeconds), 0);
    XCloseDisplay(d);
}

// A termination signal ends the program as closing its window does: exit
// status 0, and its private temporary folder is gone.
TEST(Desktop, TerminationSignalEndsTheProgramAndLeavesNoTemporaryFolder) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    replay::AppFolder app(true);
    const std::vector<std::string> env = InheritedEnvironment();
    Child server;
    const std::string display = StartXvfb(server, xvfb, env);
    ASSERT_FALSE(display.empty()) << "Xvfb did not report its display";
    const std::vector<std::string> programEnv = ProgramEnvironment(env, display, app);

    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        Child program;
        ASSERT_TRUE(program.Start({app.Program().string(), "--scale", std::to_string(kScale)}, programEnv,
                                  app.Dir(), false));
        Display* d = XOpenDisplay(display.c_str());
        ASSERT_NE(d, nullptr);
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_TRUE(WaitFor([&] {
            const Window w = FindProgramWindow(d);
            if (w == 0) return false;
            const auto p = Pixels(d, w, 300, 600, 1, 1);
            return !p.empty() && p[0] == 0xD8D8D8;
        })) << "the main page was not painted";
        XCloseDisplay(d);
        ASSERT_FALSE(fs::is_empty(app.TempDir())) << "the program made no temporary folder";
        ASSERT_EQ(kill(program.Pid(), signo), 0);
        EXPECT_EQ(program.Wait(kWaitSeconds), 0) << "signal " << signo;
        EXPECT_TRUE(fs::is_empty(app.TempDir())) << "signal " << signo;
    }
}

}  // namespace
#else
#include <gtest/gtest.h>
TEST(Desktop, MouseChoosesATicketADigitAnswersAndClosingTheWindowEndsWithZero) {
    GTEST_SKIP() << "built without Xlib";
}
TEST(Desktop, TheWindowTitleNamesTheQuestionSet) { GTEST_SKIP() << "built without Xlib"; }
TEST(Desktop, TerminationSignalEndsTheProgramAndLeavesNoTemporaryFolder) { GTEST_SKIP() << "built without Xlib"; }
#endif
