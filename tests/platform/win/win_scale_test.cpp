// The screen at the desktop window's scale: windows drawn at that scale,
// only the changed rectangle presented, a new scale drawing everything
// again, and the file that keeps the window's placement.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi.h"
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
