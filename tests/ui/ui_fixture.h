// A real window on the headless device whose procedure paints through a
// screen host and panel of the test's own, routes input to them and records
// the application messages that widgets send to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "exercise/modes.h"
#include "platform/gdi.h"
#include "platform/runtime.h"
#include "platform/window.h"
#include "ui/messages.h"
#include "ui/panel.h"
#include "ui/screen_host.h"

namespace uitest {

struct SentMessage {
    hh::UINT message;
    hh::WPARAM wParam;
    bool operator==(const SentMessage&) const = default;
};

// The handheld's client area under the task bar and above the menu bar.
constexpr int WINDOW_LEFT = 0;
constexpr int WINDOW_TOP = 26;
constexpr int CLIENT_WIDTH = 240;
constexpr int CLIENT_HEIGHT = 268;

// 0x00BBGGRR as the screen reports it, 0x00RRGGBB.
constexpr std::uint32_t ScreenColor(hh::COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t BLACK = 0x000000;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        current = this;
        hh::testing::StartHeadless();
        hh::WindowClass wc{};
        wc.wndProc = &UiTest::Procedure;
        wc.background = reinterpret_cast<hh::HBRUSH>(hh::GetStockObject(hh::WHITE_BRUSH));
        wc.className = u"UiTestWindow";
        ASSERT_NE(hh::RegisterClassW(&wc), 0);
        window = hh::CreateWindowExW(0, u"UiTestWindow", u"ui test", hh::WS_VISIBLE | hh::WS_POPUP,
                                     WINDOW_LEFT, WINDOW_TOP, CLIENT_WIDTH, CLIENT_HEIGHT, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        host.SetWindow(window);
        hh::GetClientRect(window, &host.clientRect);
        host.SetPanel(&panel);
        hh::Rect frame{};
        hh::GetWindowRect(window, &frame);
        originX = frame.left;
        originY = frame.top;
        hh::testing::RunUntilIdle();  // the window's first paint, of the empty panel
        host.SetPanel(&panel);        // as a page builder does before adding widgets
    }

    void TearDown() override {
        panel.Clear();
        hh::testing::Shutdown();
        current = nullptr;
    }

    // Asks for a full repaint and runs the loop until it is done.
    void Repaint() {
        hh::InvalidateRect(window, nullptr, 1);
        hh::testing::RunUntilIdle();
    }
    // Stylus and screen reads in client coordinates.
    void Tap(int x, int y) {
        hh::testing::Tap(originX + x, originY + y);
        hh::testing::RunUntilIdle();
    }
    void PenDown(int x, int y) {
        hh::testing::PenDown(originX + x, originY + y);
        hh::testing::RunUntilIdle();
    }
    void PenUp(int x, int y) {
        hh::testing::PenUp(originX + x, originY + y);
        hh::testing::RunUntilIdle();
    }
    void Key(hh::UINT key) {
        hh::testing::KeyDown(key);
        hh::testing::KeyUp(key);
        hh::testing::RunUntilIdle();
    }
    std::uint32_t Pixel(int x, int y) const {
        return hh::testing::ScreenPixel(originX + x, originY + y);
    }
    // True when some pixel of the client rectangle (right, bottom exclusive) has the colour.
    bool AnyPixel(int left, int top, int right, int bottom, std::uint32_t color) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (Pixel(x, y) == color) return true;
        return false;
    }
    bool UpdatePending() const { return hh::GetUpdateRect(window, nullptr, 0) != 0; }

    static hh::LRESULT Procedure(hh::HWND hwnd, hh::UINT message, hh::WPARAM wParam,
                                 hh::LPARAM lParam) {
        UiTest* test = current;
        if (test == nullptr || hwnd != test->window) {
            return hh::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        if (message == hh::WM_PAINT) {
            PaintHostWindow(test->host, IsRunMode(test->mode), test->scrollArrow);
            ++test->paints;
            return 0;
        }
        if ((message >= MSG_ANSWER_CHOSEN && message <= MSG_LINK_ACTIVATED) ||
            (message >= MSG_PAGE_FIRST && message <= MSG_PAGE_LAST)) {
            test->sent.push_back({message, wParam});
            test->sentDuringKey.push_back(test->keyDepth > 0);
            if (test->onAppMessage) test->onAppMessage(message, wParam);
            return 0;
        }
        if (message == hh::WM_KEYDOWN) test->lastKeyConsumed = false;
        const bool key = message == hh::WM_KEYDOWN;
        test->keyDepth += key ? 1 : 0;
        test->host.HandleInput(message, wParam, lParam);
        test->keyDepth -= key ? 1 : 0;
        if (message == 0) {
            test->lastKeyConsumed = true;
            return 0;
        }
        if (message == hh::WM_KEYDOWN) ++test->keysReachingWindow;
        return hh::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static inline UiTest* current = nullptr;

    hh::HWND window = nullptr;
    int originX = 0;
    int originY = 0;
    ScreenHost host;
    Panel panel;
    Mode mode = MODE_IDLE;
    hh::HBITMAP scrollArrow = nullptr;
    int paints = 0;
    bool lastKeyConsumed = false;
    int keysReachingWindow = 0;
    std::vector<SentMessage> sent;
    std::vector<bool> sentDuringKey;  // for each of sent: whether a key was being handled
    int keyDepth = 0;
    std::function<void(hh::UINT, hh::WPARAM)> onAppMessage;
};

// One line of the surface's default font, as the toolkit measures it.
inline int LineHeight() {
    hh::HDC dc = hh::GetDC(nullptr);
    hh::Rect r{0, 0, 200, 100};
    hh::DrawTextW(dc, u"Ag", -1, &r, hh::DT_CALCRECT | hh::DT_WORDBREAK);
    hh::ReleaseDC(nullptr, dc);
    return r.bottom - r.top;
}

}  // namespace uitest
