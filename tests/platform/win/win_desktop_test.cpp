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

// A window made larger shows the device at the largest whole factor that
// fits, centred in a margin of the task bar's colour, and a tap lands on the
// device pixel under it.
TEST(WinDesktop, AResizedWindowDrawsAtTheFactorThatFitsAndMapsTheStylusBack) {
    if (vktest::Xvfb::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    // The pointer is moved and clicked through the XTest extension.
    const std::string xdotool = vktest::FindOnPath("xdotool");
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
    vktest::TempDir runtime("win-desktop-resize");
    ASSERT_TRUE(runtime.Made());
    vktest::Xvfb server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not report its display";
    const std::string display = server.DisplayName();
    vktest::Child app;
    vktest::ChildOptions options;
    options.env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime.String(),
                   vktest::AsanOptionsWithoutLeakCheck(),
                   std::string("VK_MODULE_DIR=") + VK_DESKTOP_MODULE_DIR};
    ASSERT_TRUE(app.Start({VK_DEMO_APP, "--scale", "1"}, options));
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = vktest::FindMappedWindow(d, 240, 320)) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return PixelAt(d, w, 120, 10) == 0x122A6E; }));

    // 780 x 760 holds the device twice (480 x 640), 150 and 60 pixels in.
    XMoveResizeWindow(d, w, 0, 0, 780, 760);  // all of it on the 800 x 800 screen
    XSync(d, False);
    ASSERT_TRUE(WaitFor([&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.width == 780 && a.height == 760;
    }));
    constexpr int LEFT = 150, TOP = 60;
    EXPECT_TRUE(WaitFor([&] {
        return PixelAt(d, w, LEFT + 240, TOP + 300) == 0xFFFFFF &&
               PixelAt(d, w, LEFT - 1, TOP + 300) == 0x122A6E;
    })) << "the device was not drawn again at factor 2";
    EXPECT_EQ(PixelAt(d, w, LEFT - 1, TOP + 300), 0x122A6Eul);  // the margin
    EXPECT_EQ(PixelAt(d, w, 5, 5), 0x122A6Eul);
    EXPECT_EQ(PixelAt(d, w, LEFT + 240, TOP + 639), 0xD8D8D8ul);  // the menu bar's last row
    EXPECT_EQ(PixelAt(d, w, LEFT + 240, TOP + 640), 0x122A6Eul);
    // The red rectangle's outline (device x 20) is two pixels wide.
    EXPECT_EQ(PixelAt(d, w, LEFT + 41, TOP + 180), 0x000000ul);
    EXPECT_EQ(PixelAt(d, w, LEFT + 42, TOP + 180), 0xE04040ul);

    // A tap on the input panel's button (device 208..240 x 294..320) shows
    // the panel in its own grey from device x 0 on.
    const int panelX = LEFT, panelY = TOP + 2 * 250;
    EXPECT_EQ(PixelAt(d, w, panelX, panelY), 0xFFFFFFul);
    auto Tap = [&](int x, int y) {
        for (std::vector<std::string> args :
             {std::vector<std::string>{xdotool, "mousemove", "--window", std::to_string(w),
                                       std::to_string(x), std::to_string(y)},
              std::vector<std::string>{xdotool, "click", "1"}}) {
            vktest::Child tool;
            vktest::ChildOptions toolOptions;
            toolOptions.env = {"DISPLAY=" + display};
            ASSERT_TRUE(tool.Start(args, toolOptions));
            ASSERT_EQ(tool.Wait(10), 0);
        }
    };
    Tap(LEFT + 2 * 224, TOP + 2 * 307);
    EXPECT_TRUE(WaitFor([&] { return PixelAt(d, w, panelX + 1, panelY) == 0xB8BCC4; }))
        << "the tap did not reach the input panel's button";
    // A tap in the margin below the button reaches nothing: the panel stays.
    Tap(LEFT + 2 * 224, TOP + 650);
    EXPECT_EQ(PixelAt(d, w, panelX + 1, panelY), 0xB8BCC4ul);
    vktest::RequestClose(d, w);
    EXPECT_EQ(app.Wait(10), 0);
    XCloseDisplay(d);
}

}  // namespace
