// The task bar "HHTaskBar" along the top: our start icon, the title of the
// active window and the time, repainted each minute.

#include "platform/sys/clock.h"
#include "platform/system.h"
#include "platform/win/chrome.h"

namespace hh::win {
namespace {

bool startIconShown = true;
constexpr UINT_PTR MINUTE_TIMER = 1;

int MillisToNextMinute() {
    std::int64_t ms = sys::NowLocalMicros() / 1000;
    std::int64_t rest = 60000 - (ms % 60000);
    return static_cast<int>(rest <= 0 ? 60000 : rest);
}

// Our own start icon: a white disc holding a yellow diamond with a dark rim.
void DrawStartIcon(HDC dc, int x, int y) {
    HBRUSH white = CreateSolidBrush(colour::WHITE);
    HPEN none = StockPen(NULL_PEN);
    HGDIOBJ oldPen = SelectObject(dc, Obj(none));
    HGDIOBJ oldBrush = SelectObject(dc, Obj(white));
    Ellipse(dc, x, y, x + 19, y + 19);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(white));
    // The diamond is drawn row by row around the disc's centre (9, 9).
    constexpr int radius = 6;
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = radius - (dy < 0 ? -dy : dy);
        int cy = y + 9 + dy;
        FillSolid(dc, Rect{x + 9 - half, cy, x + 10 + half, cy + 1}, RGB(0x20, 0x30, 0x70));
        if (half >= 2) {
            FillSolid(dc, Rect{x + 11 - half, cy, x + 8 + half, cy + 1}, RGB(0xF5, 0xC0, 0x10));
        }
    }
}

LRESULT TaskBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetTimer(window, MINUTE_TIMER, static_cast<UINT>(MillisToNextMinute()), nullptr);
            return 0;
        case WM_TIMER:
            InvalidateRect(window, nullptr, 0);
            SetTimer(window, MINUTE_TIMER, static_cast<UINT>(MillisToNextMinute()), nullptr);
            return 0;
        case WM_PAINT:
            return PaintWith(window, [](HDC dc, const Rect& r, const PaintStruct&) {
                FillSolid(dc, r, colour::TITLE);
                if (startIconShown) DrawStartIcon(dc, 4, 4);
                SystemTime now{};
                GetLocalTime(&now);
                WCHAR clock[8] = {static_cast<WCHAR>(u'0' + now.hour / 10 % 10),
                                  static_cast<WCHAR>(u'0' + now.hour % 10),
                                  u':',
                                  static_cast<WCHAR>(u'0' + now.minute / 10 % 10),
                                  static_cast<WCHAR>(u'0' + now.minute % 10),
                                  0};
                DrawLabel(dc, clock, Rect{r.right - 48, 0, r.right - 5, r.bottom},
                          DT_RIGHT | DT_VCENTER | DT_SINGLELINE, colour::WHITE);
                std::u16string title;
                if (Window* a = Live(ActiveWindow())) title = a->title;
                DrawLabel(dc, title, Rect{28, 0, r.right - 52, r.bottom},
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour::WHITE, true);
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterTaskBarClass() { RegisterSystemClass(TASKBAR_CLASS, &TaskBarProc, nullptr); }

void SetStartIconShown(bool shown) {
    startIconShown = shown;
    if (HWND task = FindWindowW(TASKBAR_CLASS, nullptr)) InvalidateRect(task, nullptr, 0);
}

bool TaskBarVisible() { return IsWindowVisible(FindWindowW(TASKBAR_CLASS, nullptr)) != 0; }

void OnActiveWindowChanged() {
    HWND bar = FindWindowW(TASKBAR_CLASS, nullptr);
    if (bar) InvalidateRect(bar, nullptr, 0);
}

}  // namespace hh::win
