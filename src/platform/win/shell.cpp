// The shell of the emulated device: the task bar "HHTaskBar" (start icon,
// title of the active window, the time), the input panel "SipWndClass" (a
// small keyboard above the menu bar whose taps arrive as key messages), its
// button "MS_SIPBUTTON" at the right of the menu bar, the menu bar of
// SHCreateMenuBar, and the shell calls for full screen and activation.

#include <algorithm>

#include "platform/gdi.h"
#include "platform/sys/clock.h"
#include "platform/system.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

constexpr int SIP_BUTTON_WIDTH = 32;
constexpr int SIP_ROW = 20;
constexpr int SIP_ROWS = 4;

constexpr COLORREF TASKBAR_BG = RGB(0x12, 0x2A, 0x6E);
constexpr COLORREF MENUBAR_BG = RGB(0xD8, 0xD8, 0xD8);
constexpr COLORREF MENUBAR_LINE = RGB(0x90, 0x90, 0x90);
constexpr COLORREF PRESSED_BG = RGB(0x31, 0x6A, 0xC5);

const char16_t* const TASKBAR_CLASS = u"HHTaskBar";
const char16_t* const SIPBUTTON_CLASS = u"MS_SIPBUTTON";
const char16_t* const MENUBAR_CLASS = u"HHMenuBar";

bool startIconShown = true;
constexpr UINT_PTR MINUTE_TIMER = 1;

HWND FindShell(const char16_t* cls) { return FindWindowW(cls, nullptr); }

int MillisToNextMinute() {
    std::int64_t ms = sys::NowLocalMicros() / 1000;
    std::int64_t rest = 60000 - (ms % 60000);
    return static_cast<int>(rest <= 0 ? 60000 : rest);
}

// Our own start icon: a white disc holding a yellow diamond with a dark rim.
void DrawStartIcon(HDC dc, int x, int y) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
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

LRESULT CALLBACK_TaskBar(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            SetTimer(window, MINUTE_TIMER, static_cast<UINT>(MillisToNextMinute()), nullptr);
            return 0;
        case WM_TIMER:
            InvalidateRect(window, nullptr, 0);
            SetTimer(window, MINUTE_TIMER, static_cast<UINT>(MillisToNextMinute()), nullptr);
            return 0;
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, TASKBAR_BG);
            if (startIconShown) DrawStartIcon(dc, 4, 4);
            SystemTime now{};
            GetLocalTime(&now);
            WCHAR clock[8] = {static_cast<WCHAR>(u'0' + now.hour / 10 % 10),
                              static_cast<WCHAR>(u'0' + now.hour % 10), u':',
                              static_cast<WCHAR>(u'0' + now.minute / 10 % 10),
                              static_cast<WCHAR>(u'0' + now.minute % 10), 0};
            DrawLabel(dc, clock, Rect{r.right - 48, 0, r.right - 5, r.bottom},
                      DT_RIGHT | DT_VCENTER | DT_SINGLELINE, RGB(255, 255, 255));
            std::u16string title;
            if (Window* a = Live(ActiveWindow())) title = a->title;
            DrawLabel(dc, title, Rect{28, 0, r.right - 52, r.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                      RGB(255, 255, 255), true);
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The input panel: four rows of ten keys.
struct SipKey {
    const char16_t* label;
    UINT vk;
};
const SipKey SIP_KEYS[SIP_ROWS][10] = {
    {{u"1", '1'}, {u"2", '2'}, {u"3", '3'}, {u"4", '4'}, {u"5", '5'}, {u"6", '6'}, {u"7", '7'},
     {u"8", '8'}, {u"9", '9'}, {u"0", '0'}},
    {{u"Q", 'Q'}, {u"W", 'W'}, {u"E", 'E'}, {u"R", 'R'}, {u"T", 'T'}, {u"Y", 'Y'}, {u"U", 'U'},
     {u"I", 'I'}, {u"O", 'O'}, {u"P", 'P'}},
    {{u"A", 'A'}, {u"S", 'S'}, {u"D", 'D'}, {u"F", 'F'}, {u"G", 'G'}, {u"H", 'H'}, {u"J", 'J'},
     {u"K", 'K'}, {u"L", 'L'}, {u"\u21B5", VK_RETURN}},
    {{u"Z", 'Z'}, {u"X", 'X'}, {u"C", 'C'}, {u"V", 'V'}, {u"B", 'B'}, {u"N", 'N'}, {u"M", 'M'},
     {u"\u2191", VK_UP}, {u"\u2193", VK_DOWN}, {u"Esc", VK_ESCAPE}},
};

struct SipState {
    int pressed = -1;  // row * 10 + column
};

// A key's label, whole: in a smaller font when the default one would not
// fit between the key's edges.
void DrawKeyLabel(HDC dc, const char16_t* label, const Rect& key, COLORREF color) {
    const std::u16string text = label;
    if (TextWidth(text) <= key.right - key.left - 4) {
        DrawLabel(dc, text, key, DT_CENTER | DT_VCENTER | DT_SINGLELINE, color);
        return;
    }
    static const HFONT small = CreatePlatformFont(11, false);
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    SelectObject(dc, Obj(small));
    Rect r = key;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
}

int SipKeyAt(HWND window, LPARAM lParam) {
    Rect r{};
    GetClientRect(window, &r);
    int x = PointX(lParam), y = PointY(lParam);
    if (!Contains(r, x, y)) return -1;
    int col = x * 10 / r.right;
    int row = y / SIP_ROW;
    if (row >= SIP_ROWS || col >= 10) return -1;
    return row * 10 + col;
}

LRESULT CALLBACK_Sip(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SipState* st = Extra<SipState>(window);
    switch (message) {
        case WM_LBUTTONDOWN:
            st->pressed = SipKeyAt(window, lParam);
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_LBUTTONUP: {
            int key = SipKeyAt(window, lParam);
            int pressed = st->pressed;
            st->pressed = -1;
            InvalidateRect(window, nullptr, 0);
            if (key >= 0 && key == pressed) {
                UINT vk = SIP_KEYS[key / 10][key % 10].vk;
                InputKey(vk, true, false);
                InputKey(vk, false, false);
            }
            return 0;
        }
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, RGB(0xB8, 0xBC, 0xC4));
            for (int row = 0; row < SIP_ROWS; ++row) {
                for (int col = 0; col < 10; ++col) {
                    Rect k{col * r.right / 10 + 1, row * SIP_ROW + 1, (col + 1) * r.right / 10 - 1,
                           (row + 1) * SIP_ROW - 1};
                    bool down = st->pressed == row * 10 + col;
                    FillSolid(dc, k, down ? PRESSED_BG : RGB(255, 255, 255));
                    FrameSolid(dc, k, RGB(0x70, 0x70, 0x78));
                    DrawKeyLabel(dc, SIP_KEYS[row][col].label, k, down ? RGB(255, 255, 255) : RGB(0, 0, 0));
                }
            }
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

struct SipButtonState {
    bool pressed = false;
};

LRESULT CALLBACK_SipButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SipButtonState* st = Extra<SipButtonState>(window);
    switch (message) {
        case WM_LBUTTONDOWN:
            st->pressed = true;
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_LBUTTONUP: {
            bool was = st->pressed;
            st->pressed = false;
            InvalidateRect(window, nullptr, 0);
            if (was) {
                HWND sip = FindShell(SIP_CLASS);
                ShowWindow(sip, IsWindowVisible(sip) ? SW_HIDE : SW_SHOW);
            }
            return 0;
        }
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, st->pressed ? PRESSED_BG : MENUBAR_BG);
            FillSolid(dc, Rect{0, 0, r.right, 1}, MENUBAR_LINE);
            FillSolid(dc, Rect{0, 0, 1, r.bottom}, MENUBAR_LINE);
            // A small keyboard: a frame with two rows of keys and a space bar.
            int kx = (r.right - 20) / 2, ky = (r.bottom - 12) / 2;
            COLORREF ink = st->pressed ? RGB(255, 255, 255) : RGB(0x20, 0x20, 0x20);
            FrameSolid(dc, Rect{kx, ky, kx + 20, ky + 12}, ink);
            for (int i = 0; i < 4; ++i) {
                FillSolid(dc, Rect{kx + 3 + i * 4, ky + 3, kx + 5 + i * 4, ky + 5}, ink);
                FillSolid(dc, Rect{kx + 3 + i * 4, ky + 6, kx + 5 + i * 4, ky + 8}, ink);
            }
            FillSolid(dc, Rect{kx + 5, ky + 9, kx + 15, ky + 10}, ink);
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The menu bar of SHCreateMenuBar.
struct MenuBarState {
    struct Button {
        std::u16string text;
        UINT command;
        int popupIndex;
        Rect rect;
    };
    HMENU menu = nullptr;
    std::vector<Button> buttons;
    int pressed = -1;
};

int MenuBarButtonAt(MenuBarState* st, LPARAM lParam) {
    int x = PointX(lParam), y = PointY(lParam);
    for (std::size_t i = 0; i < st->buttons.size(); ++i)
        if (Contains(st->buttons[i].rect, x, y)) return static_cast<int>(i);
    return -1;
}

LRESULT CALLBACK_MenuBar(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuBarState* st = Extra<MenuBarState>(window);
    switch (message) {
        case SHCMBM_GETMENU:
            return reinterpret_cast<LRESULT>(st->menu);
        case WM_COMMAND:
            // A popup's choice arrives here; the owner handles it.
            return SendMessageW(GetParent(window), WM_COMMAND, wParam, lParam);
        case WM_LBUTTONDOWN:
            st->pressed = MenuBarButtonAt(st, lParam);
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_LBUTTONUP: {
            int hit = MenuBarButtonAt(st, lParam);
            int pressed = st->pressed;
            if (hit < 0 || hit != pressed) {
                st->pressed = -1;
                InvalidateRect(window, nullptr, 0);
                return 0;
            }
            const MenuBarState::Button b = st->buttons[static_cast<std::size_t>(hit)];
            HMENU popup = b.popupIndex >= 0 ? GetSubMenu(st->menu, b.popupIndex) : nullptr;
            if (popup) {
                Rect wr{};
                GetWindowRect(window, &wr);
                UpdateWindow(window);
                TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN, wr.left + b.rect.left, wr.top,
                                 window, nullptr);
            } else {
                PostMessageW(GetParent(window), WM_COMMAND, b.command, 0);
            }
            if (MenuBarState* again = Extra<MenuBarState>(window)) {
                again->pressed = -1;
                InvalidateRect(window, nullptr, 0);
            }
            return 0;
        }
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, MENUBAR_BG);
            FillSolid(dc, Rect{0, 0, r.right, 1}, MENUBAR_LINE);
            for (std::size_t i = 0; i < st->buttons.size(); ++i) {
                const auto& b = st->buttons[i];
                bool down = st->pressed == static_cast<int>(i);
                if (down) FillSolid(dc, Rect{b.rect.left, 1, b.rect.right, b.rect.bottom}, PRESSED_BG);
                DrawLabel(dc, b.text, b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                          down ? RGB(255, 255, 255) : RGB(0, 0, 0), true);
                FillSolid(dc, Rect{b.rect.right, 5, b.rect.right + 1, r.bottom - 5}, MENUBAR_LINE);
            }
            EndPaint(window, &ps);
            return 0;
        }
        case WM_DESTROY:
            if (st->menu) DestroyMenu(st->menu);
            st->menu = nullptr;
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void FillSolid(HDC dc, const Rect& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(Obj(b));
}

void FrameSolid(HDC dc, const Rect& r, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(pen));
}

void DrawLabel(HDC dc, const std::u16string& text, Rect r, UINT format, COLORREF color, bool bold) {
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    SelectObject(dc, Obj((bold ? gdi::DefaultBoldFont() : gdi::DefaultFont())));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    RestoreDC(dc, saved);
}

namespace {
HDC MeasureDc(bool bold) {
    static gdi::Surface scratch;
    if (scratch.width == 0) scratch.Resize(1, 1, 0);
    HDC dc = gdi::CreateSurfaceDc(&scratch);
    SelectObject(dc, Obj((bold ? gdi::DefaultBoldFont() : gdi::DefaultFont())));
    return dc;
}
}  // namespace

int TextWidth(const std::u16string& text, bool bold) {
    HDC dc = MeasureDc(bold);
    Rect r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    gdi::DestroySurfaceDc(dc);
    return r.right - r.left;
}

int TextHeightWrapped(const std::u16string& text, int width) {
    HDC dc = MeasureDc(false);
    Rect r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
    gdi::DestroySurfaceDc(dc);
    return r.bottom - r.top;
}

void RegisterShellClasses() {
    RegisterSystemClass(TASKBAR_CLASS, &CALLBACK_TaskBar, nullptr);
    RegisterSystemClass(SIP_CLASS, &CALLBACK_Sip, nullptr);
    RegisterSystemClass(SIPBUTTON_CLASS, &CALLBACK_SipButton, nullptr);
    RegisterSystemClass(MENUBAR_CLASS, &CALLBACK_MenuBar, nullptr);
    RegisterModalClasses();
}

void CreateShellWindows() {
    int w = ScreenWidth(), h = ScreenHeight();
    startIconShown = true;
    CreatePlatformWindow(Kind::TaskBar, TASKBAR_CLASS, u"", Rect{0, 0, w, BAR_HEIGHT}, nullptr, true, nullptr);
    CreatePlatformWindow(Kind::SipPanel, SIP_CLASS, u"",
                         Rect{0, h - BAR_HEIGHT - SIP_ROW * SIP_ROWS, w, h - BAR_HEIGHT}, nullptr, false,
                         std::make_shared<SipState>());
    CreatePlatformWindow(Kind::SipButton, SIPBUTTON_CLASS, u"", Rect{w - SIP_BUTTON_WIDTH, h - BAR_HEIGHT, w, h},
                         nullptr, true, std::make_shared<SipButtonState>());
}

HWND CreateEmptyMenuBar(HWND owner) {
    int w = ScreenWidth(), h = ScreenHeight();
    HWND bar = CreatePlatformWindow(Kind::MenuBar, MENUBAR_CLASS, u"", Rect{0, h - BAR_HEIGHT, w, h}, owner, true,
                                    std::make_shared<MenuBarState>());
    // The input-panel button stays above it.
    if (Window* button = Live(FindShell(SIPBUTTON_CLASS))) BringToTop(button);
    return bar;
}

bool TaskBarVisible() { return IsWindowVisible(FindShell(TASKBAR_CLASS)) != 0; }

void OnActiveWindowChanged() {
    HWND bar = FindShell(TASKBAR_CLASS);
    if (bar) InvalidateRect(bar, nullptr, 0);
}

}  // namespace hh::win

namespace hh {

using win::Live;

BOOL SHCreateMenuBar(MenuBarInfo* info) {
    if (!info || !win::DeviceRunning() || !Live(info->parent)) return 0;
    info->menuBar = nullptr;
    Module* module = win::ResolveModule(info->resourceInstance);
    const ResourceTable* res = module ? module->resources : nullptr;
    if (!res) return 0;
    const MenuBarTemplate* bar = nullptr;
    for (const auto& b : res->menuBars)
        if (b.id == info->toolBarId) bar = &b;
    if (!bar) return 0;
    auto st = std::make_shared<win::MenuBarState>();
    for (const auto& m : res->menus)
        if (m.id == bar->menuId) st->menu = win::MenuFromTemplate(m);
    int x = 0;
    for (const auto& b : bar->buttons) {
        WCHAR text[128] = {0};
        LoadStringW(info->resourceInstance, b.textStringId, text, 128);
        std::u16string t = text;
        int width = win::TextWidth(t, true) + 16;
        st->buttons.push_back({t, b.command, b.popupIndex, Rect{x, 1, x + width, win::BAR_HEIGHT}});
        x += width + 1;
    }
    int w = win::ScreenWidth(), h = win::ScreenHeight();
    HWND bar_window = win::CreatePlatformWindow(win::Kind::MenuBar, win::MENUBAR_CLASS, u"",
                                                Rect{0, h - win::BAR_HEIGHT, w, h}, info->parent, true, st);
    if (!bar_window) {
        if (st->menu) DestroyMenu(st->menu);
        return 0;
    }
    // The input panel and its button stay above the menu bar.
    if (Window* sip = Live(FindWindowW(win::SIP_CLASS, nullptr))) win::BringToTop(sip);
    if (Window* button = Live(FindWindowW(win::SIPBUTTON_CLASS, nullptr))) win::BringToTop(button);
    info->menuBar = bar_window;
    return 1;
}

BOOL SHFullScreen(HWND window, DWORD flags) {
    if (!Live(window)) return 0;
    HWND task = FindWindowW(win::TASKBAR_CLASS, nullptr);
    HWND sipButton = FindWindowW(win::SIPBUTTON_CLASS, nullptr);
    if (flags & SHFS_HIDETASKBAR) ShowWindow(task, SW_HIDE);
    if (flags & SHFS_SHOWTASKBAR) ShowWindow(task, SW_SHOW);
    if (flags & SHFS_HIDESIPBUTTON) ShowWindow(sipButton, SW_HIDE);
    if (flags & SHFS_SHOWSIPBUTTON) ShowWindow(sipButton, SW_SHOW);
    if (flags & (SHFS_HIDESTARTICON | SHFS_SHOWSTARTICON)) {
        win::startIconShown = (flags & SHFS_SHOWSTARTICON) != 0;
        if (task) InvalidateRect(task, nullptr, 0);
    }
    return 1;
}

// The activation record's flags: bit 0 input panel up, bit 1 up when the
// window was deactivated, bit 2 window active.
BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, ActivateInfo* info, DWORD) {
    if (!Live(window) || !info) return 0;
    HWND sip = FindWindowW(win::SIP_CLASS, nullptr);
    bool up = IsWindowVisible(sip) != 0;
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (up)
            info->flags |= 0x3u;
        else
            info->flags &= ~0x3u;
        info->flags &= ~0x4u;
    } else {
        info->flags |= 0x4u;
        if (info->flags & 0x2u) {
            ShowWindow(sip, SW_SHOW);
            info->flags |= 0x1u;
        }
        info->flags &= ~0x2u;
    }
    return 1;
}

BOOL SHHandleWMSettingChange(HWND window, WPARAM, LPARAM, ActivateInfo* info) {
    if (!Live(window) || !info) return 0;
    bool up = IsWindowVisible(FindWindowW(win::SIP_CLASS, nullptr)) != 0;
    if (up)
        info->flags |= 0x1u;
    else
        info->flags &= ~0x1u;
    return 1;
}

BOOL SHInitExtraControls() { return 1; }

}  // namespace hh
