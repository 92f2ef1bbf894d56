// The desktop backend under a private Xvfb display: the demo program shows
// the device screen scaled by 2, takes a key press, reacts to losing and
// regaining the focus, and ends when its window is closed. Skipped when
// Xvfb is not installed.

#ifndef VK_NO_X11
// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        fs::path candidate = fs::path(p.substr(start, end - start)) / "Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

bool WaitFor(const std::function<bool()>& condition, int seconds = 10) {
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

class Process {
public:
    // Starts argv with extra environment entries; keeps a pipe to its stdout
    // when captureOut, and passes the write end of an extra pipe as fd 3
    // when wantFd3.
    bool Start(std::vector<std::string> argv, std::vector<std::string> env, bool captureOut, bool wantFd3) {
        int out[2] = {-1, -1}, extra[2] = {-1, -1};
        if (captureOut && pipe(out)) return false;
        if (wantFd3 && pipe(extra)) return false;
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (captureOut) dup2(out[1], 1);
            if (wantFd3) dup2(extra[1], 3);
            int devnull = open("/dev/null", O_WRONLY);
            if (!captureOut) dup2(devnull, 1);
            dup2(devnull, 2);
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        if (captureOut) {
            close(out[1]);
            out_ = out[0];
        }
        if (wantFd3) {
            close(extra[1]);
            fd3_ = extra[0];
        }
        return true;
    }
    ~Process() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (fd3_ >= 0) close(fd3_);
    }
    // One line of output, or "" after the timeout.
    std::string ReadLine(int fd, int timeoutMs = 10000) {
        std::string line;
        char c;
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) > 0 && read(fd, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    std::string ReadOut() { return ReadLine(out_); }
    std::string ReadFd3() { return ReadLine(fd3_); }
    int Wait(int seconds) {
        int status = 0;
        bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
        if (!ended) return -1;
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int fd3_ = -1;
    bool done_ = false;
};

Window FindDeviceWindow(Display* d, int width, int height) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width == width &&
            a.height == height)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// The wheel turned one notch over window point (x, y): button 4 is away
// from the user, 5 towards.
void SendWheel(Display* d, Window w, unsigned button, int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
        XButtonEvent e{};
        e.type = type;
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.time = CurrentTime;
        e.x = x;
        e.y = y;
        e.same_screen = True;
        e.button = button;
        XSendEvent(d, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
}

unsigned long PixelAt(Display* d, Window w, int x, int y) {
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFFul;
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

void SendKey(Display* d, Window w, KeySym sym) {
    for (int type : {KeyPress, KeyRelease}) {
        XKeyEvent e{};
        e.type = type;
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.subwindow = 0;
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(d, sym);
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
}

TEST(WinDesktop, ShowsTheScaledScreenTakesKeysAndFocusAndEndsWhenClosed) {
    std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string pattern = (fs::temp_directory_path() / "win-desktop-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    fs::path runtime = buf.data();

    Process server;
    ASSERT_TRUE(server.Start({xvfb, "-displayfd", "3", "-screen", "0", "800x800x24", "-nolisten", "tcp"}, {},
                             false, true));
    std::string number = server.ReadFd3();
    ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
    std::string display = ":" + number;

    Process app;
    // The desktop libraries (X11 and D-Bus, loaded by SDL) keep a few blocks
    // until exit, which the leak checker of a sanitizer build would count
    // against the program; the platform's own leaks are checked by the
    // headless tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") +
                              "detect_leaks=0";
    ASSERT_TRUE(app.Start({VK_DEMO_APP, "--print-activation", "--print-keys", "--host-title=Demo host", "--scale", "2"},
                          {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime.string(), asanOptions,
                           std::string("VK_MODULE_DIR=") + VK_DESKTOP_MODULE_DIR},
                          true, false));
    EXPECT_EQ(app.ReadOut(), "activate 1");

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = FindDeviceWindow(d, 480, 640)) != 0; })) << "no 480 x 640 window";
    // The title set before the window existed.
    std::string title;
    // The title as the window manager reads it (_NET_WM_NAME, UTF-8).
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    EXPECT_TRUE(WaitFor([&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) !=
                Success ||
            data == nullptr)
            return false;
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title == "Demo host";
    })) << title;
    // The task bar (dark blue) at the top, the white window, the grey menu bar.
    EXPECT_TRUE(WaitFor([&] { return PixelAt(d, w, 240, 10) == 0x122A6E; }));
    EXPECT_EQ(PixelAt(d, w, 240, 300), 0xFFFFFFul);
    EXPECT_EQ(PixelAt(d, w, 300, 600), 0xD8D8D8ul);
    // Each device pixel is a 2 x 2 block: the red rectangle's outline is
    // two pixels wide at x 40..41 (device x 20).
    EXPECT_EQ(PixelAt(d, w, 40, 180), 0x000000ul);
    EXPECT_EQ(PixelAt(d, w, 41, 180), 0x000000ul);
    EXPECT_EQ(PixelAt(d, w, 42, 180), 0xE04040ul);

    // Return toggles full screen in the demo: the task bar goes away.
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    SendKey(d, w, XK_Return);
    EXPECT_EQ(app.ReadOut(), "key 13");
    EXPECT_TRUE(WaitFor([&] { return PixelAt(d, w, 240, 10) == 0xFFFFFF; })) << "the key did not arrive";
    // The wheel over the window gives it the Down and Up keys.
    SendWheel(d, w, 5, 240, 300);
    EXPECT_EQ(app.ReadOut(), "key 40");
    SendWheel(d, w, 4, 240, 300);
    EXPECT_EQ(app.ReadOut(), "key 38");

    // Losing the focus deactivates the main window; regaining reactivates it.
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(app.ReadOut(), "activate 0");
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(app.ReadOut(), "activate 1");

    // Closing the desktop window ends the program normally.
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(del);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    EXPECT_EQ(app.Wait(10), 0);
    XCloseDisplay(d);
    std::error_code ec;
    fs::remove_all(runtime, ec);
}

}  // namespace
#else
#include <gtest/gtest.h>
TEST(WinDesktop, ShowsTheScaledScreenTakesKeysAndFocusAndEndsWhenClosed) {
    GTEST_SKIP() << "built without Xlib";
}
#endif
