// The desktop backend under a private Xvfb display: the demo program shows
// the device screen scaled by 2, takes a key press, reacts to losing and
// regaining the focus, and ends when its window is closed. Skipped when
// Xvfb is not installed.

// GoogleTest first: Xlib defines macros (None, Bool, Status) that clash with it.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using vktest::PixelAt;

bool WaitFor(const std::function<bool()>& condition, int seconds = 10) {
    return vktest::WaitFor(condition, seconds);
}

// The demo program's window: mapped, the screen scaled by 2.
Window FindDeviceWindow(Display* d) { return vktest::FindMappedWindow(d, 480, 640); }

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
        XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
}

TEST(WinDesktop, ShowsTheScaledScreenTakesKeysAndFocusAndEndsWhenClosed) {
    if (vktest::Xvfb::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    vktest::TempDir runtime("win-desktop");
    ASSERT_TRUE(runtime.Made());

    vktest::Xvfb server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();

    vktest::Child app;
    // The desktop libraries (X11 and D-Bus, loaded by SDL) keep a few blocks
    // until exit, which the leak checker of a sanitizer build would count
    // against the program; the platform's own leaks are checked by the
    // headless tests.
    vktest::ChildOptions options;
    options.env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime.String(),
                   vktest::AsanOptionsWithoutLeakCheck(),
                   std::string("VK_MODULE_DIR=") + VK_DESKTOP_MODULE_DIR};
    options.captureOut = true;
    ASSERT_TRUE(app.Start({VK_DEMO_APP, "--print-activation", "--print-keys",
                           "--host-title=Demo host", "--scale", "2"},
                          options));
    EXPECT_EQ(app.ReadOutLine(), "activate 1");

    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = FindDeviceWindow(d)) != 0; })) << "no 480 x 640 window";
    // The title set before the window existed.
    std::string title;
    // The title as the window manager reads it (_NET_WM_NAME, UTF-8).
    EXPECT_TRUE(WaitFor([&] { return (title = vktest::WindowTitle(d, w)) == "Demo host"; }))
        << title;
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
    EXPECT_EQ(app.ReadOutLine(), "key 13");
    EXPECT_TRUE(WaitFor([&] { return PixelAt(d, w, 240, 10) == 0xFFFFFF; }))
        << "the key did not arrive";
    // The wheel over the window gives it the Down and Up keys.
    SendWheel(d, w, 5, 240, 300);
    EXPECT_EQ(app.ReadOutLine(), "key 40");
    SendWheel(d, w, 4, 240, 300);
    EXPECT_EQ(app.ReadOutLine(), "key 38");

    // Losing the focus deactivates the main window; regaining reactivates it.
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(app.ReadOutLine(), "activate 0");
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_EQ(app.ReadOutLine(), "activate 1");

    // Closing the desktop window ends the program normally.
    vktest::RequestClose(d, w);
    EXPECT_EQ(app.Wait(10), 0);
    XCloseDisplay(d);
}

}  // namespace
