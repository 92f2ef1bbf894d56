// Message boxes: platform-drawn modal windows with a caption, an icon, the
// word-wrapped text and the buttons of their flags, run in a nested loop on
// the one thread. Return presses the first button, Escape the last. A box
// never grows beyond the work area: a taller text scrolls inside it (Up and
// Down by a line, Left and Right by a page, the wheel, dragging the stylus)
// with a scroll bar and a triangle where more lies, the buttons below it.
//
// A box takes activation when it opens (its owner gets the activate message
// with WA_INACTIVE) and gives it back when it closes. The replay driver
// observes boxes opening and closing.

#include <algorithm>
#include <functional>

#include "platform/gdi.h"
#include "platform/win/chrome.h"

namespace hh::win {
namespace {

constexpr int CAPTION = 22;

std::function<void(const std::u16string&, const std::u16string&, UINT)> boxOpened;
std::function<void(int)> boxClosed;

void DrawBoxIcon(HDC dc, int x, int y, UINT flags) {
    switch (flags & 0xF0) {
        case MB_ICONSTOP: {
            Disc(dc, x, y, 32, RGB(0xD0, 0x20, 0x20));
            // A white cross, three pixels thick.
            for (int i = 9; i <= 22; ++i) {
                FillSolid(dc, Rect{x + i - 1, y + i - 1, x + i + 2, y + i + 2}, colour::WHITE);
                FillSolid(dc, Rect{x + 31 - i - 1, y + i - 1, x + 31 - i + 2, y + i + 2},
                          colour::WHITE);
            }
            break;
        }
        case MB_ICONINFORMATION:
        case 0x20:
            Disc(dc, x, y, 32, RGB(0x20, 0x60, 0xD0));
            FillSolid(dc, Rect{x + 14, y + 6, x + 18, y + 10}, colour::WHITE);
            FillSolid(dc, Rect{x + 14, y + 13, x + 18, y + 26}, colour::WHITE);
            FillSolid(dc, Rect{x + 12, y + 13, x + 14, y + 15}, colour::WHITE);
            FillSolid(dc, Rect{x + 12, y + 24, x + 20, y + 26}, colour::WHITE);
            break;
        case MB_ICONEXCLAMATION: {
            // A yellow triangle with a dark rim, then "!".
            for (int row = 0; row < 30; ++row) {
                int half = row / 2 + 1;
                int cx = x + 16;
                FillSolid(dc, Rect{cx - half, y + 1 + row, cx + half, y + 2 + row},
                          RGB(0xF5, 0xC8, 0x10));
                FillSolid(dc, Rect{cx - half - 1, y + 1 + row, cx - half, y + 2 + row},
                          RGB(0x60, 0x50, 0x00));
                FillSolid(dc, Rect{cx + half, y + 1 + row, cx + half + 1, y + 2 + row},
                          RGB(0x60, 0x50, 0x00));
            }
            FillSolid(dc, Rect{x + 1, y + 31, x + 31, y + 32}, RGB(0x60, 0x50, 0x00));
            FillSolid(dc, Rect{x + 15, y + 10, x + 18, y + 23}, colour::BLACK);
            FillSolid(dc, Rect{x + 15, y + 25, x + 18, y + 28}, colour::BLACK);
            break;
        }
        default:
            break;
    }
}

}  // namespace

struct BoxInfo {
    struct Button {
        std::u16string label;
        int result;
        Rect rect;
    };
    std::u16string caption;
    std::u16string text;
    UINT flags = 0;
    std::vector<Button> buttons;
    Rect textRect{};     // the visible part of the text
    int textHeight = 0;  // all of it
    int scroll = 0;      // pixels of text above the visible part
    int pressed = -1;
    bool dragging = false;
    int dragY = 0, dragScroll = 0;
    bool done = false;
    int result = 0;
};

namespace {

void PressResult(BoxInfo* st, int result) {
    if (st->done) return;
    st->done = true;
    st->result = result;
}

constexpr int BOX_LINE = 15;  // one line of text: a press of Up or Down

int MaxScroll(const BoxInfo* st) {
    return std::max(0, st->textHeight - (st->textRect.bottom - st->textRect.top));
}

void ScrollBoxTo(HWND window, BoxInfo* st, int scroll) {
    scroll = std::clamp(scroll, 0, MaxScroll(st));
    if (scroll == st->scroll) return;
    st->scroll = scroll;
    InvalidateRect(window, nullptr, 0);
}

// The signs of a text taller than its box: a scroll bar beside it and a
// triangle above or below it where more text lies.
void DrawBoxScrollSigns(HDC dc, const BoxInfo* st) {
    const int max = MaxScroll(st);
    if (max == 0) return;
    const Rect& v = st->textRect;
    const int view = v.bottom - v.top;
    Rect track{v.right + 3, v.top, v.right + 7, v.bottom};
    FillSolid(dc, track, colour::TRACK);
    int thumb = std::max(12, view * view / st->textHeight);
    int top = v.top + (view - thumb) * st->scroll / max;
    FillSolid(dc, Rect{track.left, top, track.right, top + thumb}, colour::HIGHLIGHT);
    const int cx = (v.left + v.right) / 2;
    if (st->scroll > 0) Triangle(dc, cx, v.top - 7, false, colour::HIGHLIGHT);
    if (st->scroll < max) Triangle(dc, cx, v.bottom + 3, true, colour::HIGHLIGHT);
}

LRESULT BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxInfo* st = Extra<BoxInfo>(window);
    switch (message) {
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            for (const auto& b : st->buttons)
                if (b.result == id) PressResult(st, id);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN && !st->buttons.empty())
                PressResult(st, st->buttons.front().result);
            if (wParam == VK_ESCAPE && !st->buttons.empty())
                PressResult(st, st->buttons.back().result);
            if (wParam == VK_UP || wParam == VK_DOWN)
                ScrollBoxTo(window, st, st->scroll + (wParam == VK_DOWN ? BOX_LINE : -BOX_LINE));
            if (wParam == VK_LEFT || wParam == VK_RIGHT) {
                const int page =
                    std::max(BOX_LINE, st->textRect.bottom - st->textRect.top - BOX_LINE);
                ScrollBoxTo(window, st, st->scroll + (wParam == VK_RIGHT ? page : -page));
            }
            return 0;
        case WM_LBUTTONDOWN:
            st->pressed = -1;
            for (std::size_t i = 0; i < st->buttons.size(); ++i)
                if (Contains(st->buttons[i].rect, PointX(lParam), PointY(lParam)))
                    st->pressed = static_cast<int>(i);
            // Anywhere else the stylus drags the text.
            st->dragging = st->pressed < 0 && MaxScroll(st) > 0;
            st->dragY = PointY(lParam);
            st->dragScroll = st->scroll;
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (st->dragging)
                ScrollBoxTo(window, st, st->dragScroll - (PointY(lParam) - st->dragY));
            return 0;
        case WM_LBUTTONUP: {
            if (st->dragging)
                ScrollBoxTo(window, st, st->dragScroll - (PointY(lParam) - st->dragY));
            st->dragging = false;
            int pressed = st->pressed;
            st->pressed = -1;
            InvalidateRect(window, nullptr, 0);
            if (pressed >= 0 && Contains(st->buttons[static_cast<std::size_t>(pressed)].rect,
                                         PointX(lParam), PointY(lParam)))
                PressResult(st, st->buttons[static_cast<std::size_t>(pressed)].result);
            return 0;
        }
        case WM_PAINT:
            return PaintWith(window, [st](HDC dc, const Rect& r, const PaintStruct& ps) {
                FillSolid(dc, r, colour::WHITE);
                FillSolid(dc, Rect{0, 0, r.right, CAPTION}, colour::TITLE);
                DrawLabel(dc, st->caption, Rect{6, 0, r.right - 6, CAPTION},
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour::WHITE, true);
                FrameSolid(dc, r, colour::BORDER);
                DrawBoxIcon(dc, 8, CAPTION + 8, st->flags);
                // The whole text, moved up by the scroll offset and clipped to
                // its visible part.
                const Rect& v = st->textRect;
                Rect clip{std::max(v.left, ps.paint.left), std::max(v.top, ps.paint.top),
                          std::min(v.right, ps.paint.right), std::min(v.bottom, ps.paint.bottom)};
                if (clip.left < clip.right && clip.top < clip.bottom) {
                    gdi::SetDcClip(dc, &clip);
                    DrawLabel(dc, st->text,
                              Rect{v.left, v.top - st->scroll, v.right,
                                   v.top - st->scroll + st->textHeight},
                              DT_LEFT | DT_WORDBREAK, colour::BLACK);
                    gdi::SetDcClip(dc, &ps.paint);
                }
                DrawBoxScrollSigns(dc, st);
                for (std::size_t i = 0; i < st->buttons.size(); ++i)
                    DrawButton(dc, st->buttons[i].rect, st->buttons[i].label,
                               st->pressed == static_cast<int>(i));
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterMessageBoxClass() { RegisterSystemClass(BOX_CLASS, &BoxProc, nullptr); }

HWND TopMessageBox() {
    const auto& z = ZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it)
        if ((*it)->kind == Kind::MessageBox && !(*it)->destroying) return *it;
    return nullptr;
}

bool PressBoxButton(HWND box, const std::string& button) {
    BoxInfo* st = Extra<BoxInfo>(box);
    if (!st) return false;
    int want = button == "OK" ? IDOK : button == "Yes" ? IDYES : button == "No" ? IDNO : 0;
    for (const auto& b : st->buttons) {
        if (b.result == want) {
            // Through the queue, as a tap would come, so the box's loop wakes.
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(want), 0);
            return true;
        }
    }
    return false;
}

bool AnyModalOpen() {
    for (Window* w : ZOrder())
        if ((w->kind == Kind::MessageBox || w->kind == Kind::Popup || w->kind == Kind::Dialog) &&
            !w->destroying)
            return true;
    return false;
}

void SetBoxObserver(std::function<void(const std::u16string&, const std::u16string&, UINT)> opened,
                    std::function<void(int)> closed) {
    boxOpened = std::move(opened);
    boxClosed = std::move(closed);
}

void NotifyBoxOpened(const std::u16string& caption, const std::u16string& text, UINT flags) {
    if (boxOpened) boxOpened(caption, text, flags);
}

void NotifyBoxClosed(int result) {
    if (boxClosed) boxClosed(result);
}

}  // namespace hh::win

namespace hh {

using win::Live;

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT flags) {
    if (!win::DeviceRunning()) return 0;
    auto st = std::make_shared<win::BoxInfo>();
    st->caption = win::FromWide(caption);
    st->text = win::FromWide(text);
    st->flags = flags;
    if ((flags & 0x0F) == MB_YESNO) {
        st->buttons.push_back({u"Да", IDYES, {}});
        st->buttons.push_back({u"Нет", IDNO, {}});
    } else {
        st->buttons.push_back({u"OK", IDOK, {}});
    }
    // The box never grows beyond the work area: a taller text scrolls
    // inside it, with a scroll bar at its right, and the buttons stay below.
    Rect work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    int width = std::min(workWidth - 16, 224);
    bool icon = (flags & 0xF0) != 0;
    int textLeft = icon ? 48 : 10;
    int textWidth = width - textLeft - 10;
    int textHeight = std::max(win::TextHeightWrapped(st->text, textWidth), win::BOX_LINE);
    const int chrome = win::CAPTION + 8 + 12 + 24 + 8;
    int view = std::max(textHeight, icon ? 32 : 0);
    if (chrome + view > workHeight) {
        textWidth -= 8;  // room for the scroll bar
        textHeight = std::max(win::TextHeightWrapped(st->text, textWidth), win::BOX_LINE);
        view = std::max(win::BOX_LINE, workHeight - chrome);
    }
    int height = chrome + view;
    st->textHeight = textHeight;
    st->textRect = Rect{textLeft, win::CAPTION + 8, textLeft + textWidth,
                        win::CAPTION + 8 + std::min(textHeight, view)};
    int n = static_cast<int>(st->buttons.size());
    int bw = 64, gap = 12;
    int bx = (width - (n * bw + (n - 1) * gap)) / 2;
    for (auto& b : st->buttons) {
        b.rect = Rect{bx, height - 8 - 24, bx + bw, height - 8};
        bx += bw + gap;
    }
    // Centred on the screen, moved into the work area where it would leave it.
    const int sw = win::ScreenWidth(), sh = win::ScreenHeight();
    const int left =
        std::clamp((sw - width) / 2, work.left, std::max(work.left, work.right - width));
    const int top =
        std::clamp((sh - height) / 2, work.top, std::max(work.top, work.bottom - height));
    Rect rect{left, top, left + width, top + height};
    win::BoxInfo* raw = st.get();
    HWND box = win::CreatePlatformWindow(win::Kind::MessageBox, win::BOX_CLASS,
                                         caption ? caption : u"", rect, Live(owner), true, st);
    if (!box) return 0;
    win::NotifyBoxOpened(st->caption, st->text, flags);
    win::RunModalLoop(box, [raw] { return raw->done; });
    int result = raw->done ? raw->result : st->buttons.back().result;
    DestroyWindow(box);
    win::NotifyBoxClosed(result);
    return result;
}

}  // namespace hh
