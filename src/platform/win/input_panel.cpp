// The input panel "SipWndClass", a small keyboard above the menu bar whose
// taps arrive as key messages at the window that takes keys, and its button
// "MS_SIPBUTTON" at the right end of the menu bar, which shows and hides it.

#include "platform/win/chrome.h"

namespace hh::win {
namespace {

constexpr int SIP_BUTTON_WIDTH = 32;
constexpr int SIP_ROW = 20;
constexpr int SIP_ROWS = 4;

// Four rows of ten keys.
struct SipKey {
    const char16_t* label;
    UINT vk;
};
// clang-format off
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
// clang-format on

struct SipState {
    Press press;  // row * 10 + column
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
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RestoreDC(dc, saved);
}

int SipKeyAt(HWND window, LPARAM lParam) {
    Rect r{};
    GetClientRect(window, &r);
    int x = PointX(lParam), y = PointY(lParam);
    if (!Contains(r, x, y)) return Press::NONE;
    int col = x * 10 / r.right;
    int row = y / SIP_ROW;
    if (row >= SIP_ROWS || col >= 10) return Press::NONE;
    return row * 10 + col;
}

LRESULT SipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SipState* st = Extra<SipState>(window);
    switch (message) {
        case WM_LBUTTONDOWN:
            st->press.Down(window, SipKeyAt(window, lParam));
            return 0;
        case WM_LBUTTONUP: {
            const int key = st->press.Up(window, SipKeyAt(window, lParam));
            if (key != Press::NONE) {
                UINT vk = SIP_KEYS[key / 10][key % 10].vk;
                InputKey(vk, true, false);
                InputKey(vk, false, false);
            }
            return 0;
        }
        case WM_PAINT:
            return PaintWith(window, [st](HDC dc, const Rect& r, const PaintStruct&) {
                FillSolid(dc, r, colour::PANEL);
                for (int row = 0; row < SIP_ROWS; ++row) {
                    for (int col = 0; col < 10; ++col) {
                        Rect k{col * r.right / 10 + 1, row * SIP_ROW + 1,
                               (col + 1) * r.right / 10 - 1, (row + 1) * SIP_ROW - 1};
                        bool down = st->press.part == row * 10 + col;
                        FillSolid(dc, k, down ? colour::HIGHLIGHT : colour::WHITE);
                        FrameSolid(dc, k, colour::KEY_FRAME);
                        DrawKeyLabel(dc, SIP_KEYS[row][col].label, k,
                                     down ? colour::WHITE : colour::BLACK);
                    }
                }
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

struct SipButtonState {
    Press press;  // 0: the button
};

LRESULT SipButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SipButtonState* st = Extra<SipButtonState>(window);
    switch (message) {
        case WM_LBUTTONDOWN:
            st->press.Down(window, 0);
            return 0;
        case WM_LBUTTONUP:
            // Wherever the stylus comes up: the button has the stylus.
            if (st->press.Up(window, 0) == 0) {
                HWND sip = FindWindowW(SIP_CLASS, nullptr);
                ShowWindow(sip, IsWindowVisible(sip) ? SW_HIDE : SW_SHOW);
            }
            return 0;
        case WM_PAINT:
            return PaintWith(window, [st](HDC dc, const Rect& r, const PaintStruct&) {
                const bool pressed = st->press.part == 0;
                FillSolid(dc, r, pressed ? colour::HIGHLIGHT : colour::BAR);
                FillSolid(dc, Rect{0, 0, r.right, 1}, colour::BAR_LINE);
                FillSolid(dc, Rect{0, 0, 1, r.bottom}, colour::BAR_LINE);
                // A small keyboard: a frame with two rows of keys and a space bar.
                int kx = (r.right - 20) / 2, ky = (r.bottom - 12) / 2;
                COLORREF ink = pressed ? colour::WHITE : colour::INK;
                FrameSolid(dc, Rect{kx, ky, kx + 20, ky + 12}, ink);
                for (int i = 0; i < 4; ++i) {
                    FillSolid(dc, Rect{kx + 3 + i * 4, ky + 3, kx + 5 + i * 4, ky + 5}, ink);
                    FillSolid(dc, Rect{kx + 3 + i * 4, ky + 6, kx + 5 + i * 4, ky + 8}, ink);
                }
                FillSolid(dc, Rect{kx + 5, ky + 9, kx + 15, ky + 10}, ink);
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterInputPanelClasses() {
    RegisterSystemClass(SIP_CLASS, &SipProc, nullptr);
    RegisterSystemClass(SIPBUTTON_CLASS, &SipButtonProc, nullptr);
}

void CreateInputPanelWindows() {
    int w = ScreenWidth(), h = ScreenHeight();
    CreatePlatformWindow(Kind::SipPanel, SIP_CLASS, u"",
                         Rect{0, h - BAR_HEIGHT - SIP_ROW * SIP_ROWS, w, h - BAR_HEIGHT}, nullptr,
                         false, std::make_shared<SipState>());
    CreatePlatformWindow(Kind::SipButton, SIPBUTTON_CLASS, u"",
                         Rect{w - SIP_BUTTON_WIDTH, h - BAR_HEIGHT, w, h}, nullptr, true,
                         std::make_shared<SipButtonState>());
}

}  // namespace hh::win
