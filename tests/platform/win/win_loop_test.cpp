// Windows, the message queue and loop, timers and painting of the window
// system, driven through the platform's own interface on a headless device.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/runtime.h"
#include "platform/sys/clock.h"
#include "platform/window.h"

namespace {

using namespace hh;

struct Record {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::vector<Record> log;
COLORREF paintColor = RGB(255, 0, 0);
bool paintFills = true;

LRESULT LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    log.push_back({w, m, wp, lp});
    if (m == WM_USER + 1) PostMessageW(w, WM_USER + 3, 0, 0);
    if (m == WM_PAINT) {
        PaintStruct ps{};
        HDC dc = BeginPaint(w, &ps);
        if (paintFills) {
            HBRUSH b = CreateSolidBrush(paintColor);
            Rect all{0, 0, 1000, 1000};  // deliberately beyond the update region
            FillRect(dc, &all, b);
            DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        }
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

std::vector<UINT> Messages(HWND w, std::initializer_list<UINT> keep) {
    std::vector<UINT> out;
    for (const auto& r : log)
        if (r.hwnd == w)
            for (UINT k : keep)
                if (r.message == k) out.push_back(r.message);
    return out;
}

class WinLoop : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        paintColor = RGB(255, 0, 0);
        paintFills = true;
        hh::testing::StartHeadless();
        WindowClass wc{};
        wc.wndProc = &LoggingProc;
        wc.background = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.className = u"TestWindow";
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override {
        hh::testing::SetIdleHandler(nullptr);
        hh::testing::Shutdown();
    }
    HWND Create(DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, u"TestWindow", u"Test", style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(WinLoop, CreateMessageIsHandledInsideTheCreationCallAndDefaultPlacementIsTheWorkArea) {
    HWND w = Create();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().message, WM_CREATE);
    EXPECT_EQ(log.front().hwnd, w);
    Rect r{};
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 294);
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 26);
    Rect work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 26);
    EXPECT_EQ(work.bottom, 320);
}

TEST_F(WinLoop, SentBeforePostedBeforePaintBeforeTimers) {
    HWND w = Create();
    hh::testing::RunUntilIdle();
    log.clear();
    ASSERT_NE(SetTimer(w, 5, 1000, nullptr), 0u);
    InvalidateRect(w, nullptr, 0);
    PostMessageW(w, WM_USER + 1, 0, 0);
    sys::AdvanceVirtualClock(2000000);  // the timer is overdue before anything is dispatched
    SendMessageW(w, WM_USER + 2, 0, 0);
    hh::testing::RunUntilIdle();
    std::vector<UINT> seen =
        Messages(w, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT, WM_TIMER});
    // The message posted by a handler still comes before paint and timer.
    std::vector<UINT> expected = {WM_USER + 2, WM_USER + 1, WM_USER + 3, WM_PAINT, WM_TIMER};
    EXPECT_EQ(seen, expected);
    // One overdue tick, not a burst for every missed period.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_TIMER), 1);
}

int ticks = 0;
HWND tickWindow = nullptr;
UINT_PTR tickId = 0;
bool tickedWithBoxOpen = true;
void TickProc(HWND w, UINT m, UINT_PTR id, DWORD) {
    ++ticks;
    tickWindow = w;
    tickId = id;
    EXPECT_EQ(m, WM_TIMER);
    if (!FindWindowW(u"HHMessageBox", nullptr)) tickedWithBoxOpen = false;
}

TEST_F(WinLoop, TimerCallbacksFireInOrderAsTheClockAdvancesAndStopWhenKilled) {
    HWND w = Create();
    ticks = 0;
    SetTimer(w, 1976, 1000, &TickProc);
    hh::testing::AdvanceClock(0.5);
    EXPECT_EQ(ticks, 0);
    hh::testing::AdvanceClock(3.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(tickWindow, w);
    EXPECT_EQ(tickId, 1976u);
    // The callback runs instead of the window procedure.
    EXPECT_TRUE(Messages(w, {WM_TIMER}).empty());
    EXPECT_TRUE(KillTimer(w, 1976));
    hh::testing::AdvanceClock(5.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(KillTimer(w, 1976));
}

int boxResult = 0;
LRESULT BoxOpenerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) {
        boxResult = MessageBoxW(w, u"Завершить?", u"Вирескален", static_cast<UINT>(wp));
        return 0;
    }
    return LoggingProc(w, m, wp, lp);
}

class WinModal : public WinLoop {
protected:
    void SetUp() override {
        WinLoop::SetUp();
        WindowClass wc{};
        wc.wndProc = &BoxOpenerProc;
        wc.background = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.className = u"BoxOwner";
        ASSERT_NE(RegisterClassW(&wc), 0);
        owner = CreateWindowExW(0, u"BoxOwner", u"Owner", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        hh::testing::RunUntilIdle();
    }
    HWND owner = nullptr;
};

TEST_F(WinModal, TimersFireInsideTheBoxLoopAndActivationGoesToTheBoxAndBack) {
    ticks = 0;
    tickedWithBoxOpen = true;
    boxResult = 0;
    SetTimer(owner, 1976, 1000, &TickProc);
    log.clear();
    int step = 0;
    hh::testing::SetIdleHandler([&] {
        switch (step++) {
            case 0:
                hh::testing::AdvanceClock(3.0);
                break;
            default:
                hh::testing::KeyDown(VK_ESCAPE);  // the last button: No
                hh::testing::KeyUp(VK_ESCAPE);
                break;
        }
    });
    PostMessageW(owner, WM_USER + 7, 0x34, 0);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(boxResult, IDNO);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(tickedWithBoxOpen);
    std::vector<WPARAM> activations;
    for (const auto& r : log)
        if (r.hwnd == owner && r.message == WM_ACTIVATE) activations.push_back(r.wParam);
    std::vector<WPARAM> expected = {WA_INACTIVE, WA_ACTIVE};
    EXPECT_EQ(activations, expected);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(FindWindowW(u"HHMessageBox", nullptr), nullptr);
}

TEST_F(WinModal, OpenBoxTakesTheStylusAndKeysAndComesForwardWithItsOwner) {
    HWND box = nullptr;
    HWND activeAfterRaise = nullptr;
    int step = 0;
    hh::testing::SetIdleHandler([&] {
        switch (step++) {
            case 0:
                box = FindWindowW(u"HHMessageBox", nullptr);
                log.clear();
                // Taps outside the box and keys do not reach the owner.
                hh::testing::Tap(5, 40);
                hh::testing::KeyDown('5');
                break;
            case 1: {
                auto bits = reinterpret_cast<std::uintptr_t>(owner) | 1u;
                SetForegroundWindow(reinterpret_cast<HWND>(bits));
                activeAfterRaise = GetActiveWindow();
                hh::testing::KeyDown(VK_RETURN);
                break;
            }
            default:
                FAIL() << "the box did not close";
        }
    });
    PostMessageW(owner, WM_USER + 7, 0x00, 0);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(boxResult, IDOK);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(activeAfterRaise, box);
    EXPECT_TRUE(Messages(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_CHAR}).empty());
}

TEST_F(WinModal, BoxKeysAndButtonsGiveTheResultsOfTheFlags) {
    struct Case {
        UINT flags;
        UINT key;  // 0: tap the first button
        int result;
    };
    const Case cases[] = {
        {0x00, VK_RETURN, IDOK},  {0x10, VK_ESCAPE, IDOK}, {0x40, 0, IDOK},
        {0x34, VK_RETURN, IDYES}, {0x34, VK_ESCAPE, IDNO}, {0x34, 0, IDYES},
    };
    for (const Case& c : cases) {
        boxResult = 0;
        hh::testing::SetIdleHandler([&] {
            HWND box = FindWindowW(u"HHMessageBox", nullptr);
            ASSERT_NE(box, nullptr);
            if (c.key) {
                hh::testing::KeyDown(c.key);
                hh::testing::KeyUp(c.key);
            } else {
                // Buttons lie at the bottom, centred; the first one is the
                // leftmost. Tap the middle of the left half of the row.
                Rect r{};
                GetWindowRect(box, &r);
                int n = c.flags == 0x34 ? 2 : 1;
                int rowWidth = n * 64 + (n - 1) * 12;
                int left = r.left + (r.right - r.left - rowWidth) / 2;
                hh::testing::Tap(left + 30, r.bottom - 20);
            }
        });
        PostMessageW(owner, WM_USER + 7, c.flags, 0);
        hh::testing::RunUntilIdle();
        EXPECT_EQ(boxResult, c.result) << "flags " << c.flags << " key " << c.key;
    }
}

// A box closed without any press (its window destroyed) gives its last button.
TEST_F(WinModal, BoxEndedWithoutAPressGivesItsLastButton) {
    const struct {
        UINT flags;
        int result;
    } cases[] = {{0x34, IDNO}, {0x00, IDOK}};
    for (const auto& c : cases) {
        boxResult = 0;
        hh::testing::SetIdleHandler([&] {
            HWND box = FindWindowW(u"HHMessageBox", nullptr);
            ASSERT_NE(box, nullptr);
            DestroyWindow(box);
        });
        PostMessageW(owner, WM_USER + 7, c.flags, 0);
        hh::testing::RunUntilIdle();
        EXPECT_EQ(boxResult, c.result) << "flags " << c.flags;
        EXPECT_EQ(FindWindowW(u"HHMessageBox", nullptr), nullptr);
    }
}

TEST_F(WinLoop, PaintIsClippedToTheUpdateRegion) {
    HWND w = Create();
    hh::testing::RunUntilIdle();
    // The whole window painted red (screen coordinates: client + (0, 26)).
    EXPECT_EQ(hh::testing::ScreenPixel(5, 30), 0xFF0000u);
    paintColor = RGB(0, 0, 255);
    Rect a{10, 10, 20, 20};
    InvalidateRect(w, &a, 0);
    Rect u{};
    EXPECT_TRUE(GetUpdateRect(w, &u, 0));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 20);
    Rect b{30, 5, 40, 12};
    InvalidateRect(w, &b, 0);
    GetUpdateRect(w, &u, 0);  // the union of both
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 40);
    EXPECT_EQ(u.bottom, 20);
    hh::testing::RunUntilIdle();
    EXPECT_FALSE(GetUpdateRect(w, nullptr, 0));
    EXPECT_EQ(hh::testing::ScreenPixel(15, 26 + 15), 0x0000FFu);  // inside
    EXPECT_EQ(hh::testing::ScreenPixel(9, 26 + 15), 0xFF0000u);   // just outside, left
    EXPECT_EQ(hh::testing::ScreenPixel(15, 26 + 20), 0xFF0000u);  // bottom is exclusive
    EXPECT_EQ(hh::testing::ScreenPixel(100, 26 + 100), 0xFF0000u);
}

TEST_F(WinLoop, ErasingFillsTheRegionWithTheClassBackground) {
    HWND w = Create();
    hh::testing::RunUntilIdle();
    EXPECT_EQ(hh::testing::ScreenPixel(50, 26 + 50), 0xFF0000u);
    paintFills = false;
    Rect a{40, 40, 60, 60};
    InvalidateRect(w, &a, 1);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(hh::testing::ScreenPixel(50, 26 + 50), 0xFFFFFFu);
    EXPECT_EQ(hh::testing::ScreenPixel(39, 26 + 50), 0xFF0000u);
    // Without erasing, nothing changes.
    Rect b{0, 0, 10, 10};
    InvalidateRect(w, &b, 0);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(hh::testing::ScreenPixel(5, 26 + 5), 0xFF0000u);
}

TEST_F(WinLoop, UpdateWindowPaintsAtOnceAndValidateRectDropsTheRegion) {
    HWND w = Create();
    hh::testing::RunUntilIdle();
    log.clear();
    InvalidateRect(w, nullptr, 0);
    UpdateWindow(w);
    EXPECT_EQ(Messages(w, {WM_PAINT}).size(), 1u);
    UpdateWindow(w);  // nothing left to paint
    EXPECT_EQ(Messages(w, {WM_PAINT}).size(), 1u);
    InvalidateRect(w, nullptr, 0);
    ValidateRect(w, nullptr);
    hh::testing::RunUntilIdle();
    EXPECT_EQ(Messages(w, {WM_PAINT}).size(), 1u);
}

TEST_F(WinLoop, LoopTranslatesKeysEndsOnQuitAndCloseDestroys) {
    HWND w = Create();
    int step = 0;
    hh::testing::SetIdleHandler([&] {
        switch (step++) {
            case 0:
                hh::testing::KeyDown('7');
                hh::testing::KeyUp('7');
                break;
            case 1:
                PostMessageW(w, WM_CLOSE, 0, 0);
                break;
            default:
                PostQuitMessage(3);
                break;
        }
    });
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    std::vector<UINT> seen = Messages(w, {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_CLOSE, WM_DESTROY});
    std::vector<UINT> expected = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_CLOSE, WM_DESTROY};
    EXPECT_EQ(seen, expected);
    for (const auto& r : log) {
        if (r.message == WM_CHAR) {
            EXPECT_EQ(r.wParam, static_cast<WPARAM>(u'7'));
        }
    }
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WinLoop, StylusMessagesCarryClientCoordinatesToTheWindowUnderThePen) {
    HWND w = Create();
    hh::testing::RunUntilIdle();
    log.clear();
    hh::testing::Tap(100, 126);
    std::vector<Record> pen;
    for (const auto& r : log)
        if (r.message == WM_LBUTTONDOWN || r.message == WM_LBUTTONUP) pen.push_back(r);
    ASSERT_EQ(pen.size(), 2u);
    EXPECT_EQ(pen[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(pen[0].hwnd, w);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(pen[0].lParam)), 100);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(pen[0].lParam)), 100);
    EXPECT_EQ(pen[1].message, WM_LBUTTONUP);
    // The task bar is not the window's: a tap there does not reach it.
    log.clear();
    hh::testing::Tap(100, 10);
    EXPECT_TRUE(Messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(WinLoop, FindShowMoveAndDestroy) {
    HWND w = Create(0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(FindWindowW(u"TestWindow", u"Test"), w);
    EXPECT_EQ(FindWindowW(u"TestWindow", nullptr), w);
    EXPECT_EQ(FindWindowW(u"TestWindow", u"Other"), nullptr);
    EXPECT_NE(FindWindowW(u"HHTaskBar", nullptr), nullptr);
    EXPECT_NE(FindWindowW(u"MS_SIPBUTTON", nullptr), nullptr);
    EXPECT_NE(FindWindowW(u"SipWndClass", nullptr), nullptr);
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    ASSERT_TRUE(MoveWindow(w, 0, 0, 240, 320, 0));
    Rect r{};
    GetClientRect(w, &r);
    EXPECT_EQ(r.bottom, 320);
    hh::testing::RunUntilIdle();
    // The task bar stays above program windows until it is hidden.
    EXPECT_EQ(hh::testing::ScreenPixel(5, 25), 0x122A6Eu);
    ShowWindow(FindWindowW(u"HHTaskBar", nullptr), SW_HIDE);
    EXPECT_EQ(hh::testing::ScreenPixel(5, 25), 0xFF0000u);
    WCHAR title[16];
    EXPECT_EQ(GetWindowTextW(w, title, 16), 4);
    EXPECT_EQ(std::u16string(title), u"Test");
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_EQ(FindWindowW(u"TestWindow", nullptr), nullptr);
}

}  // namespace
