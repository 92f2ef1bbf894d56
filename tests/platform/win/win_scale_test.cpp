// The screen at the desktop window's scale: windows drawn at that scale,
// only the changed rectangle presented, a new scale drawing everything
// again, and the file that keeps the window's placement.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/runtime.h"
#include "platform/win/internal.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using namespace hh;

// A backend that shows every frame to the test: it keeps the frames'
// changed rectangles and a copy of their pixels, at the scale it is given.
class Recorder final : public backend::Backend {
public:
    struct Shown {
        int scale, width, height;
        Rect changed;
    };
    explicit Recorder(int scale) : scale_(scale) {}
    int Scale() const override { return scale_; }
    void Present(const backend::Frame& f) override {
        frames.push_back({f.scale, f.width, f.height,
                          Rect{f.changedLeft, f.changedTop, f.changedRight, f.changedBottom}});
        if (screen.size() != static_cast<std::size_t>(f.width) * f.height)
            screen.assign(static_cast<std::size_t>(f.width) * f.height, 0);
        for (int y = f.changedTop; y < f.changedBottom; ++y)
            for (int x = f.changedLeft; x < f.changedRight; ++x)
                screen[static_cast<std::size_t>(y) * f.width + x] =
                    f.pixels[static_cast<std::size_t>(y) * f.width + x];
    }
    void Wait(int) override {}
    void Wake() override {}

    int scale_;
    std::vector<Shown> frames;
    std::vector<std::uint32_t> screen;  // what the window shows
};

COLORREF boxColor = RGB(0x20, 0x80, 0xC0);

LRESULT BoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PaintStruct ps{};
        HDC dc = BeginPaint(w, &ps);
        HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        Rect all{0, 0, 240, 294};
        FillRect(dc, &all, white);
        HBRUSH b = CreateSolidBrush(boxColor);
        Rect box{20, 30, 60, 50};
        FillRect(dc, &box, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

class WinScale : public ::testing::Test {
protected:
    void Start(int scale) {
        auto backend = std::make_unique<Recorder>(scale);
        recorder = backend.get();
        win::DeviceConfig config;
        config.virtualClock = true;
        config.registry = false;
        win::StartDevice(config, std::move(backend));
        WindowClass wc{};
        wc.wndProc = &BoxProc;
        wc.className = u"ScaleTest";
        ASSERT_NE(RegisterClassW(&wc), 0);
        window =
            CreateWindowExW(0, u"ScaleTest", u"Scale", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        hh::testing::RunUntilIdle();
    }
    void TearDown() override { hh::testing::Shutdown(); }
    std::uint32_t Shown(int x, int y) const {
        const Recorder::Shown& f = recorder->frames.back();
        return recorder->screen[static_cast<std::size_t>(y) * f.width + x];
    }

    Recorder* recorder = nullptr;
    HWND window = nullptr;
};

TEST_F(WinScale, OnlyTheChangedRectangleIsPresentedAtTheWindowsScale) {
    Start(3);
    ASSERT_FALSE(recorder->frames.empty());
    const Recorder::Shown first = recorder->frames.back();
    EXPECT_EQ(first.width, 720);
    EXPECT_EQ(first.height, 960);
    // The window's box (device 20..60 x 30..50, the window at y 26) covers
    // its 3 x 3 pixels of every device pixel.
    EXPECT_EQ(Shown(60, 3 * 56), 0x2080C0u);
    EXPECT_EQ(Shown(179, 3 * 76 - 1), 0x2080C0u);
    EXPECT_EQ(Shown(180, 3 * 56), 0xFFFFFFu);

    // Repainting the whole window where only the box's colour changed
    // presents just the box.
    const std::size_t before = recorder->frames.size();
    boxColor = RGB(0xC0, 0x20, 0x20);
    InvalidateRect(window, nullptr, 0);
    hh::testing::RunUntilIdle();
    ASSERT_EQ(recorder->frames.size(), before + 1);
    const Rect changed = recorder->frames.back().changed;
    EXPECT_EQ(changed.left, 60);
    EXPECT_EQ(changed.top, 3 * 56);
    EXPECT_EQ(changed.right, 180);
    EXPECT_EQ(changed.bottom, 3 * 76);
    EXPECT_EQ(Shown(100, 3 * 60), 0xC02020u);

    // A repaint that draws what is there presents nothing.
    InvalidateRect(window, nullptr, 0);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(recorder->frames.size(), before + 1);
    boxColor = RGB(0x20, 0x80, 0xC0);
}

TEST_F(WinScale, ANewScaleDrawsEveryWindowAgainAtIt) {
    Start(2);
    EXPECT_EQ(recorder->frames.back().width, 480);
    recorder->scale_ = 3;
    win::DeviceInput()->Exposed();  // the window was resized
    hh::testing::RunUntilIdle();
    const Recorder::Shown f = recorder->frames.back();
    EXPECT_EQ(f.scale, 3);
    EXPECT_EQ(f.width, 720);
    EXPECT_EQ(f.changed.right - f.changed.left, 720);
    EXPECT_EQ(f.changed.bottom - f.changed.top, 960);
    EXPECT_EQ(Shown(60, 3 * 56), 0x2080C0u);
    EXPECT_EQ(Shown(57, 3 * 56), 0xFFFFFFu);
    // The task bar is drawn again too.
    EXPECT_EQ(Shown(300, 3), 0x122A6Eu);
}

// A backend that lends the pixels it shows, as the desktop window does: a
// wider buffer than the screen (its rows a pitch apart, the screen placed
// inside it), lent once a whole frame is shown. Every frame is checked: the
// pixels outside the changed rectangle are as the last frame left them.
class Lender final : public backend::Backend {
public:
    static constexpr int PITCH = 740, LEFT = 7, TOP = 3;
    int Scale() const override { return 2; }
    std::uint32_t* Shown(int width, int height, int, std::size_t* pitch) override {
        if (!whole || (width + LEFT > PITCH)) return nullptr;
        if (pixels.size() < static_cast<std::size_t>(PITCH) * (height + TOP)) return nullptr;
        *pitch = PITCH;
        return pixels.data() + static_cast<std::size_t>(TOP) * PITCH + LEFT;
    }
    void Present(const backend::Frame& f) override {
        width = f.width;
        height = f.height;
        if (!f.inPlace) {
            pixels.assign(static_cast<std::size_t>(PITCH) * (f.height + TOP), 0xABCDEF);
            for (int y = 0; y < f.height; ++y)
                std::copy_n(f.pixels + static_cast<std::size_t>(y) * f.width, f.width, At(0, y));
            whole = true;
        } else {
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x) {
                    const bool inside = x >= f.changedLeft && x < f.changedRight &&
                                        y >= f.changedTop && y < f.changedBottom;
                    if (!inside && *At(x, y) != last[static_cast<std::size_t>(y) * f.width + x])
                        ++outsideChanged;
                }
            ++inPlace;
        }
        last.clear();
        for (int y = 0; y < f.height; ++y) last.insert(last.end(), At(0, y), At(0, y) + f.width);
    }
    void Wait(int) override {}
    void Wake() override {}
    std::uint32_t* At(int x, int y) {
        return pixels.data() + static_cast<std::size_t>(y + TOP) * PITCH + LEFT + x;
    }

    bool whole = false;
    int width = 0, height = 0, inPlace = 0, outsideChanged = 0;
    std::vector<std::uint32_t> pixels, last;
};

TEST(WinScaleInPlace, WindowsComposedIntoLentPixelsShowWhatTheScreenHolds) {
    auto owned = std::make_unique<Lender>();
    Lender* lender = owned.get();
    win::DeviceConfig config;
    config.virtualClock = true;
    config.registry = false;
    win::StartDevice(config, std::move(owned));
    WindowClass wc{};
    wc.wndProc = &BoxProc;
    wc.className = u"ScaleTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND main = CreateWindowExW(0, u"ScaleTest", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    hh::testing::RunUntilIdle();
    // What the lent pixels show against the screen composed from scratch.
    auto Mismatches = [&] {
        const gdi::Surface& screen = win::ComposedScreen();
        int wrong = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                if (*lender->At(x, y) != screen.pixels[static_cast<std::size_t>(y) * screen.width + x])
                    ++wrong;
        return wrong;
    };
    ASSERT_TRUE(lender->whole);
    EXPECT_EQ(Mismatches(), 0);
    // Steps that change the screen: the box's colour in the main window, a
    // smaller window above part of it (rows covered by two windows), that
    // window moved, the screen read between frames, the window gone.
    HWND over = nullptr;
    const std::function<void()> steps[] = {
        [&] {
            boxColor = RGB(0xC0, 0x20, 0x20);
            InvalidateRect(main, nullptr, 0);
        },
        [&] {
            over = CreateWindowExW(0, u"ScaleTest", u"Over", WS_VISIBLE | WS_POPUP, 30, 60, 100, 80,
                                   nullptr, nullptr, nullptr, nullptr);
        },
        [&] {
            boxColor = RGB(0x20, 0xC0, 0x20);
            InvalidateRect(over, nullptr, 0);
            InvalidateRect(main, nullptr, 0);
        },
        [&] { MoveWindow(over, 90, 150, 100, 80, 1); },
        [&] {
            EXPECT_EQ(Mismatches(), 0);  // read before it is shown
            boxColor = RGB(0x10, 0x20, 0x30);
            InvalidateRect(main, nullptr, 0);
        },
        [&] { DestroyWindow(over); },
    };
    int step = 0;
    for (const auto& change : steps) {
        ++step;
        const int before = lender->inPlace;
        change();
        hh::testing::RunUntilIdle();
        EXPECT_GT(lender->inPlace, before) << "step " << step;
        EXPECT_EQ(Mismatches(), 0) << "step " << step;
        EXPECT_EQ(lender->outsideChanged, 0) << "step " << step;
    }
    boxColor = RGB(0x20, 0x80, 0xC0);
    hh::testing::Shutdown();
}

// A main window drawn with fills, text over them and a copy of part of
// itself onto itself: what it draws depends on sceneStep.
int sceneStep = 0;

LRESULT SceneProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
    PaintStruct ps{};
    HDC dc = BeginPaint(w, &ps);
    HBRUSH back = CreateSolidBrush(RGB(0xF0, 0xF0, 0xE0 + sceneStep));
    Rect all{0, 0, 240, 268};
    FillRect(dc, &all, back);
    DeleteObject(reinterpret_cast<HGDIOBJ>(back));
    HBRUSH box = CreateSolidBrush(RGB(0x20 * (sceneStep % 7), 0x80, 0xC0));
    Rect r{10 + sceneStep * 3, 40, 90 + sceneStep * 3, 70};
    FillRect(dc, &r, box);
    DeleteObject(reinterpret_cast<HGDIOBJ>(box));
    // A picture wider than the device, across most of the window, resampled
    // for the window's scale as it is drawn.
    HBITMAP picture = gdi::CreateBitmapForWriter(300, 40);
    auto& pixels = gdi::BitmapSurface(picture)->pixels;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>((i * 2654435761u + sceneStep * 977u) & 0xFFFFFF);
    gdi::FitPicture(picture);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ was = SelectObject(memory, reinterpret_cast<HGDIOBJ>(picture));
    BitBlt(dc, 20, 150, 200, 32, memory, 0, 0, SRCCOPY);
    SelectObject(memory, was);
    DeleteDC(memory);
    DeleteObject(reinterpret_cast<HGDIOBJ>(picture));
    HFONT font = CreatePlatformFont(13, sceneStep % 2 != 0);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    SetBkMode(dc, TRANSPARENT);
    Rect text{5, 80, 235, 200};
    const std::u16string line = u"Шаг " + std::u16string(1, u'0' + sceneStep % 10) +
                                u": уступите дорогу транспортным средствам справа";
    DrawTextW(dc, line.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    BitBlt(dc, 120, 210, 100, 40, dc, 10, 80, SRCCOPY);  // within its own surface
    EndPaint(w, &ps);
    return 0;
}

// Each step, once on a backend that lends its pixels and once on one that
// does not: the pixels shown must be the same after every step, and
// nothing may change outside the rectangles presented. Along the way the
// main window is drawn straight into the lent pixels whenever no window
// lies over it.
TEST(WinScaleInPlace, DrawingStraightIntoLentPixelsShowsWhatComposingShows) {
    struct Step {
        const char* what;
        std::function<void(HWND main, HWND* over, Lender* lender)> change;
        bool mainDrawnStraight;  // afterwards, on the lending backend
    };
    const auto Repaint = [](HWND main) {
        ++sceneStep;
        InvalidateRect(main, nullptr, 1);
    };
    const Step steps[] = {
        {"the main window drawn again", [&](HWND m, HWND*, Lender*) { Repaint(m); }, true},
        {"part of it drawn again",
         [&](HWND m, HWND*, Lender*) {
             ++sceneStep;
             Rect part{0, 60, 240, 120};
             InvalidateRect(m, &part, 0);
         },
         true},
        {"a window over it",
         [&](HWND, HWND* over, Lender*) {
             *over = CreateWindowExW(0, u"SceneOver", u"Over", WS_VISIBLE | WS_POPUP, 30, 60, 100,
                                     80, nullptr, nullptr, nullptr, nullptr);
         },
         false},
        {"the main window drawn under it", [&](HWND m, HWND*, Lender*) { Repaint(m); }, false},
        {"that window moved",
         [&](HWND, HWND* over, Lender*) { MoveWindow(*over, 90, 150, 100, 80, 1); }, false},
        {"both drawn again",
         [&](HWND m, HWND* over, Lender*) {
             Repaint(m);
             InvalidateRect(*over, nullptr, 1);
         },
         false},
        {"that window gone",
         [&](HWND, HWND* over, Lender*) {
             DestroyWindow(*over);
             *over = nullptr;
         },
         true},
        {"drawn again once it is gone", [&](HWND m, HWND*, Lender*) { Repaint(m); }, true},
        {"the screen read, then drawn again",
         [&](HWND m, HWND*, Lender*) {
             (void)win::ComposedScreen();
             Repaint(m);
         },
         true},
        {"the lent pixels withdrawn and made again",
         [&](HWND m, HWND*, Lender* lender) {
             Repaint(m);  // drawn there before they go
             hh::testing::RunUntilIdle();
             if (lender) {
                 win::DeviceInput()->ShownWithdrawn();
                 lender->pixels.assign(lender->pixels.size(), 0x123456);
                 lender->whole = false;
             }
             win::DeviceInput()->Exposed();
         },
         false},
        {"drawn again after that", [&](HWND m, HWND*, Lender*) { Repaint(m); }, true},
    };
    // The screen shown after each step.
    auto Run = [&](bool lending) {
        std::vector<std::vector<std::uint32_t>> shown;
        sceneStep = 0;
        std::unique_ptr<backend::Backend> owned;
        Lender* lender = nullptr;
        Recorder* recorder = nullptr;
        if (lending) {
            auto l = std::make_unique<Lender>();
            lender = l.get();
            owned = std::move(l);
        } else {
            auto r = std::make_unique<Recorder>(2);
            recorder = r.get();
            owned = std::move(r);
        }
        win::DeviceConfig config;
        config.virtualClock = true;
        config.registry = false;
        win::StartDevice(config, std::move(owned));
        WindowClass wc{};
        wc.wndProc = &SceneProc;
        wc.className = u"SceneMain";
        EXPECT_NE(RegisterClassW(&wc), 0);
        wc.wndProc = &BoxProc;
        wc.className = u"SceneOver";
        EXPECT_NE(RegisterClassW(&wc), 0);
        // Between the task bar and where a menu bar goes, as the program's is.
        HWND main = CreateWindowExW(0, u"SceneMain", u"Main", WS_VISIBLE, 0, 26, 240, 268, nullptr,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(main, nullptr);
        hh::testing::RunUntilIdle();
        HWND over = nullptr;
        for (const Step& step : steps) {
            step.change(main, &over, lender);
            hh::testing::RunUntilIdle();
            if (lender) {
                std::vector<std::uint32_t> screen;
                for (int y = 0; y < lender->height; ++y)
                    screen.insert(screen.end(), lender->At(0, y), lender->At(0, y) + lender->width);
                shown.push_back(std::move(screen));
                EXPECT_EQ(lender->outsideChanged, 0) << step.what;
                EXPECT_EQ(win::Live(main)->surface.lent != nullptr, step.mainDrawnStraight)
                    << step.what;
            } else {
                shown.push_back(recorder->screen);
            }
        }
        hh::testing::Shutdown();
        return shown;
    };
    const auto composed = Run(false);
    const auto straight = Run(true);
    ASSERT_EQ(composed.size(), straight.size());
    for (std::size_t i = 0; i < composed.size(); ++i) {
        ASSERT_EQ(composed[i].size(), straight[i].size()) << steps[i].what;
        std::size_t wrong = 0;
        for (std::size_t p = 0; p < composed[i].size(); ++p) wrong += composed[i][p] != straight[i][p];
        EXPECT_EQ(wrong, 0u) << steps[i].what;
    }
    sceneStep = 0;
}

TEST(WinScaleHeadless, TheScreenOfAScaledHeadlessDeviceHasItsOwnPixels) {
    hh::testing::DeviceOptions options;
    options.scale = 2;
    hh::testing::StartHeadless(options);
    WindowClass wc{};
    wc.wndProc = &BoxProc;
    wc.className = u"ScaleTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(0, u"ScaleTest", u"Scale", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(hh::testing::ScreenPixel(40, 2 * 56), 0x2080C0u);
    EXPECT_EQ(hh::testing::ScreenPixel(39, 2 * 56), 0xFFFFFFu);
    EXPECT_EQ(hh::testing::ScreenPixel(479, 639), hh::testing::ScreenPixel(478, 638));
    // GetPixel answers in device pixels.
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 20, 30), RGB(0x20, 0x80, 0xC0));
    EXPECT_EQ(GetPixel(dc, 19, 30), RGB(0xFF, 0xFF, 0xFF));
    ReleaseDC(w, dc);
    hh::testing::Shutdown();
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WinPlacement, TheFileKeepsWhatThePlatformWroteAndNothingElse) {
    vktest::TempDir dir("placement");
    ASSERT_TRUE(dir.Made());
    const backend::Placement kept{1000, 700, true, false};
    ASSERT_TRUE(win::WritePlacement(dir.String(), kept));
    const auto back = win::ReadPlacement(dir.String());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 1000);
    EXPECT_EQ(back->height, 700);
    EXPECT_TRUE(back->maximised);
    EXPECT_FALSE(back->fullScreen);

    const std::string good = ReadAll(dir.Path() / "desktop-window.cfg");
    ASSERT_EQ(good, win::FormatPlacement(kept));
    auto With = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string damaged[] = {
        "",
        good.substr(0, good.size() - 3),                                     // cut short
        With("width 1000", "width 1001"),                                    // check fails
        With("desktop-window 1", "desktop-window 2"),                        // another version
        good + "more\n",                                                     // something after it
        std::string(600, 'x'),                                               // too long
        win::FormatPlacement(backend::Placement{0, 700, false, false}),      // no size
        win::FormatPlacement(backend::Placement{99999, 700, false, false}),  // absurd
    };
    for (const std::string& text : damaged)
        EXPECT_FALSE(win::ParsePlacement(text).has_value()) << text;
}

TEST(WinPlacement, TwoProgramsWritingAtOnceLeaveOneWholeFile) {
    vktest::TempDir dir("placement-race");
    ASSERT_TRUE(dir.Made());
    const backend::Placement a{480, 640, false, false}, b{1920, 1080, false, true};
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const auto p = win::ReadPlacement(dir.String());
            if (p && win::FormatPlacement(*p) != win::FormatPlacement(a) &&
                win::FormatPlacement(*p) != win::FormatPlacement(b))
                ++bad;
        }
    });
    std::thread first([&] {
        for (int i = 0; i < 100; ++i) win::WritePlacement(dir.String(), a);
    });
    std::thread second([&] {
        for (int i = 0; i < 100; ++i) win::WritePlacement(dir.String(), b);
    });
    first.join();
    second.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    const auto last = win::ReadPlacement(dir.String());
    ASSERT_TRUE(last.has_value());
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
