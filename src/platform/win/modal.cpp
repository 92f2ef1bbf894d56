// Modal windows with nested loops on the one thread: message boxes, popup
// menus and dialogs from templates.
//
// A box or dialog takes activation when it opens (its owner gets the activate
// message with WA_INACTIVE) and gives it back when it closes. While one is
// open it takes every key and the taps inside it; taps elsewhere are lost.
// A popup menu takes every tap and key while it is open and does not change
// activation; its choice is posted as WM_COMMAND to the owner given.

#include <algorithm>

#include "platform/gdi.h"
#include "platform/win/internal.h"

namespace hh::win {
namespace {

const char16_t* const BOX_CLASS = u"HHMessageBox";
const char16_t* const POPUP_CLASS = u"HHPopupMenu";
const char16_t* const DIALOG_CLASS = u"HHDialog";

constexpr int CAPTION = 22;
constexpr int DIALOG_CAPTION = 26;
constexpr int ITEM_HEIGHT = 20;
constexpr int SEPARATOR_HEIGHT = 7;
constexpr COLORREF CAPTION_BG = RGB(0x12, 0x2A, 0x6E);
constexpr COLORREF HIGHLIGHT = RGB(0x31, 0x6A, 0xC5);
constexpr COLORREF BORDER = RGB(0x40, 0x40, 0x40);
constexpr COLORREF FACE = RGB(0xF0, 0xF0, 0xF0);

std::function<void(const std::u16string&, const std::u16string&, UINT)> boxOpened;
std::function<void(int)> boxClosed;


void DrawButton(HDC dc, const Rect& r, const std::u16string& text, bool pressed) {
    FillSolid(dc, r, pressed ? HIGHLIGHT : FACE);
    FrameSolid(dc, r, BORDER);
    DrawLabel(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, pressed ? RGB(255, 255, 255) : RGB(0, 0, 0),
              true);
}

// --- Icons of the boxes -----------------------------------------------------

void Disc(HDC dc, int x, int y, int size, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, fill);
    HGDIOBJ oldBrush = SelectObject(dc, Obj(brush));
    HGDIOBJ oldPen = SelectObject(dc, Obj(pen));
    Ellipse(dc, x, y, x + size, y + size);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Obj(brush));
    DeleteObject(Obj(pen));
}

void DrawBoxIcon(HDC dc, int x, int y, UINT flags) {
    switch (flags & 0xF0) {
        case MB_ICONSTOP: {
            Disc(dc, x, y, 32, RGB(0xD0, 0x20, 0x20));
            // A white cross, three pixels thick.
            for (int i = 9; i <= 22; ++i) {
                FillSolid(dc, Rect{x + i - 1, y + i - 1, x + i + 2, y + i + 2}, RGB(255, 255, 255));
                FillSolid(dc, Rect{x + 31 - i - 1, y + i - 1, x + 31 - i + 2, y + i + 2}, RGB(255, 255, 255));
            }
            break;
        }
        case MB_ICONINFORMATION:
        case 0x20:
            Disc(dc, x, y, 32, RGB(0x20, 0x60, 0xD0));
            FillSolid(dc, Rect{x + 14, y + 6, x + 18, y + 10}, RGB(255, 255, 255));
            FillSolid(dc, Rect{x + 14, y + 13, x + 18, y + 26}, RGB(255, 255, 255));
            FillSolid(dc, Rect{x + 12, y + 13, x + 14, y + 15}, RGB(255, 255, 255));
            FillSolid(dc, Rect{x + 12, y + 24, x + 20, y + 26}, RGB(255, 255, 255));
            break;
        case MB_ICONEXCLAMATION: {
            // A yellow triangle with a dark rim, then "!".
            for (int row = 0; row < 30; ++row) {
                int half = row / 2 + 1;
                int cx = x + 16;
                FillSolid(dc, Rect{cx - half, y + 1 + row, cx + half, y + 2 + row}, RGB(0xF5, 0xC8, 0x10));
                FillSolid(dc, Rect{cx - half - 1, y + 1 + row, cx - half, y + 2 + row}, RGB(0x60, 0x50, 0x00));
                FillSolid(dc, Rect{cx + half, y + 1 + row, cx + half + 1, y + 2 + row}, RGB(0x60, 0x50, 0x00));
            }
            FillSolid(dc, Rect{x + 1, y + 31, x + 31, y + 32}, RGB(0x60, 0x50, 0x00));
            FillSolid(dc, Rect{x + 15, y + 10, x + 18, y + 23}, RGB(0, 0, 0));
            FillSolid(dc, Rect{x + 15, y + 25, x + 18, y + 28}, RGB(0, 0, 0));
            break;
        }
        default:
            break;
    }
}

// --- Message boxes ----------------------------------------------------------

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

int MaxScroll(const BoxInfo* st) { return std::max(0, st->textHeight - (st->textRect.bottom - st->textRect.top)); }

void ScrollBoxTo(HWND window, BoxInfo* st, int scroll) {
    scroll = std::clamp(scroll, 0, MaxScroll(st));
    if (scroll == st->scroll) return;
    st->scroll = scroll;
    InvalidateRect(window, nullptr, 0);
}

// A small solid triangle pointing up or down, centred on (cx, y..y+4).
void Triangle(HDC dc, int cx, int y, bool down, COLORREF color) {
    for (int row = 0; row < 5; ++row) {
        int half = down ? 4 - row : row;
        FillSolid(dc, Rect{cx - half, y + row, cx + half + 1, y + row + 1}, color);
    }
}

// The signs of a text taller than its box: a scroll bar beside it and a
// triangle above or below it where more text lies.
void DrawBoxScrollSigns(HDC dc, const BoxInfo* st) {
    const int max = MaxScroll(st);
    if (max == 0) return;
    const Rect& v = st->textRect;
    const int view = v.bottom - v.top;
    Rect track{v.right + 3, v.top, v.right + 7, v.bottom};
    FillSolid(dc, track, RGB(0xE0, 0xE0, 0xE0));
    int thumb = std::max(12, view * view / st->textHeight);
    int top = v.top + (view - thumb) * st->scroll / max;
    FillSolid(dc, Rect{track.left, top, track.right, top + thumb}, HIGHLIGHT);
    const int cx = (v.left + v.right) / 2;
    if (st->scroll > 0) Triangle(dc, cx, v.top - 7, false, HIGHLIGHT);
    if (st->scroll < max) Triangle(dc, cx, v.bottom + 3, true, HIGHLIGHT);
}

LRESULT CALLBACK_Box(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxInfo* st = Extra<BoxInfo>(window);
    switch (message) {
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            for (const auto& b : st->buttons)
                if (b.result == id) PressResult(st, id);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN && !st->buttons.empty()) PressResult(st, st->buttons.front().result);
            if (wParam == VK_ESCAPE && !st->buttons.empty()) PressResult(st, st->buttons.back().result);
            if (wParam == VK_UP || wParam == VK_DOWN)
                ScrollBoxTo(window, st, st->scroll + (wParam == VK_DOWN ? BOX_LINE : -BOX_LINE));
            if (wParam == VK_LEFT || wParam == VK_RIGHT) {
                const int page = std::max(BOX_LINE, st->textRect.bottom - st->textRect.top - BOX_LINE);
                ScrollBoxTo(window, st, st->scroll + (wParam == VK_RIGHT ? page : -page));
            }
            return 0;
        case WM_LBUTTONDOWN:
            st->pressed = -1;
            for (std::size_t i = 0; i < st->buttons.size(); ++i)
                if (Contains(st->buttons[i].rect, PointX(lParam), PointY(lParam))) st->pressed = static_cast<int>(i);
            // Anywhere else the stylus drags the text.
            st->dragging = st->pressed < 0 && MaxScroll(st) > 0;
            st->dragY = PointY(lParam);
            st->dragScroll = st->scroll;
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (st->dragging) ScrollBoxTo(window, st, st->dragScroll - (PointY(lParam) - st->dragY));
            return 0;
        case WM_LBUTTONUP: {
            if (st->dragging) ScrollBoxTo(window, st, st->dragScroll - (PointY(lParam) - st->dragY));
            st->dragging = false;
            int pressed = st->pressed;
            st->pressed = -1;
            InvalidateRect(window, nullptr, 0);
            if (pressed >= 0 && Contains(st->buttons[static_cast<std::size_t>(pressed)].rect, PointX(lParam), PointY(lParam)))
                PressResult(st, st->buttons[static_cast<std::size_t>(pressed)].result);
            return 0;
        }
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, RGB(255, 255, 255));
            FillSolid(dc, Rect{0, 0, r.right, CAPTION}, CAPTION_BG);
            DrawLabel(dc, st->caption, Rect{6, 0, r.right - 6, CAPTION}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                      RGB(255, 255, 255), true);
            FrameSolid(dc, r, BORDER);
            DrawBoxIcon(dc, 8, CAPTION + 8, st->flags);
            // The whole text, moved up by the scroll offset and clipped to
            // its visible part.
            const Rect& v = st->textRect;
            Rect clip{std::max(v.left, ps.paint.left), std::max(v.top, ps.paint.top),
                      std::min(v.right, ps.paint.right), std::min(v.bottom, ps.paint.bottom)};
            if (clip.left < clip.right && clip.top < clip.bottom) {
                gdi::SetDcClip(dc, &clip);
                DrawLabel(dc, st->text, Rect{v.left, v.top - st->scroll, v.right, v.top - st->scroll + st->textHeight},
                          DT_LEFT | DT_WORDBREAK, RGB(0, 0, 0));
                gdi::SetDcClip(dc, &ps.paint);
            }
            DrawBoxScrollSigns(dc, st);
            for (std::size_t i = 0; i < st->buttons.size(); ++i)
                DrawButton(dc, st->buttons[i].rect, st->buttons[i].label, st->pressed == static_cast<int>(i));
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// --- Popup menus --------------------------------------------------------------

struct PopupState {
    HMENU menu = nullptr;
    std::vector<Rect> rows;  // one per item
    int hot = -1;
    bool done = false;
    UINT chosen = 0;
};

bool Selectable(const Menu::Item& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_POPUP)) && !item.popup;
}

int PopupItemAt(PopupState* st, int x, int y) {
    for (std::size_t i = 0; i < st->rows.size(); ++i)
        if (Contains(st->rows[i], x, y)) return static_cast<int>(i);
    return -1;
}

void MoveHot(PopupState* st, int step) {
    int n = static_cast<int>(st->menu->items.size());
    if (n == 0) return;
    int i = st->hot;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable(st->menu->items[static_cast<std::size_t>(i)])) {
            st->hot = i;
            return;
        }
    }
}

void Choose(PopupState* st, int index) {
    if (index < 0 || index >= static_cast<int>(st->menu->items.size())) return;
    const Menu::Item& item = st->menu->items[static_cast<std::size_t>(index)];
    if (!Selectable(item)) return;
    st->chosen = item.id;
    st->done = true;
}

LRESULT CALLBACK_Popup(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PopupState* st = Extra<PopupState>(window);
    switch (message) {
        case WM_LBUTTONDOWN: {
            Rect r{};
            GetClientRect(window, &r);
            int x = PointX(lParam), y = PointY(lParam);
            if (!Contains(r, x, y)) {
                st->done = true;  // a tap outside closes the menu
                return 0;
            }
            int i = PopupItemAt(st, x, y);
            st->hot = i >= 0 && Selectable(st->menu->items[static_cast<std::size_t>(i)]) ? i : -1;
            InvalidateRect(window, nullptr, 0);
            return 0;
        }
        case WM_LBUTTONUP: {
            int i = PopupItemAt(st, PointX(lParam), PointY(lParam));
            if (i >= 0 && i == st->hot) Choose(st, i);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wParam) {
                case VK_UP:
                    MoveHot(st, -1);
                    break;
                case VK_DOWN:
                    MoveHot(st, 1);
                    break;
                case VK_RETURN:
                    Choose(st, st->hot);
                    break;
                case VK_ESCAPE:
                    st->done = true;
                    break;
                default:
                    break;
            }
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, RGB(255, 255, 255));
            FrameSolid(dc, r, BORDER);
            for (std::size_t i = 0; i < st->rows.size(); ++i) {
                const Menu::Item& item = st->menu->items[i];
                const Rect& row = st->rows[i];
                if (item.flags & MF_SEPARATOR) {
                    int mid = (row.top + row.bottom) / 2;
                    FillSolid(dc, Rect{row.left + 4, mid, row.right - 4, mid + 1}, RGB(0xA0, 0xA0, 0xA0));
                    continue;
                }
                bool hot = st->hot == static_cast<int>(i);
                if (hot) FillSolid(dc, row, HIGHLIGHT);
                COLORREF ink = (item.flags & MF_GRAYED) ? RGB(0x90, 0x90, 0x90)
                               : hot                   ? RGB(255, 255, 255)
                                                       : RGB(0, 0, 0);
                DrawLabel(dc, item.text, Rect{row.left + 8, row.top, row.right - 4, row.bottom},
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
            }
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// --- Dialogs ------------------------------------------------------------------

struct DialogState {
    struct Control {
        DialogControl source;
        Rect rect;  // client coordinates
        HICON icon = nullptr;
        HBITMAP bitmap = nullptr;
    };
    DLGPROC proc = nullptr;
    std::u16string caption;
    std::vector<Control> controls;
    bool doneButton = false;
    HWND emptyMenuBar = nullptr;  // owned by the dialog window
    int pressed = -1;  // control index, or -2 for the OK button of the title bar
    bool done = false;
    LRESULT result = 0;
};

// Dialog units: four horizontal units are six pixels, eight vertical units
// one line of text (15 pixels).
int DuX(int du) { return (du * 3 + 1) / 2; }
int DuY(int du) { return (du * 15 + 4) / 8; }

Rect DoneButtonRect(HWND window) {
    Rect r{};
    GetClientRect(window, &r);
    return Rect{r.right - 40, 3, r.right - 4, DIALOG_CAPTION - 3};
}

int DialogHit(HWND window, DialogState* st, int x, int y) {
    if (st->doneButton && Contains(DoneButtonRect(window), x, y)) return -2;
    for (std::size_t i = 0; i < st->controls.size(); ++i)
        if (st->controls[i].source.kind == DialogControlKind::Button && Contains(st->controls[i].rect, x, y))
            return static_cast<int>(i);
    return -1;
}

LRESULT CALLBACK_Dialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto keep = Live(window) ? Live(window)->extra : nullptr;  // the state outlives this call
    DialogState* st = static_cast<DialogState*>(keep.get());
    if (!st) return 0;
    if (st->proc && message != WM_CREATE && st->proc(window, message, wParam, lParam)) return 1;
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) SendMessageW(window, WM_COMMAND, IDOK, 0);
            if (wParam == VK_ESCAPE) SendMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            // Not handled by the dialog's procedure: it ends as cancelled.
            EndDialog(window, IDCANCEL);
            return 0;
        case WM_LBUTTONDOWN:
            st->pressed = DialogHit(window, st, PointX(lParam), PointY(lParam));
            InvalidateRect(window, nullptr, 0);
            return 0;
        case WM_LBUTTONUP: {
            int pressed = st->pressed;
            st->pressed = -1;
            InvalidateRect(window, nullptr, 0);
            if (pressed != -1 && pressed == DialogHit(window, st, PointX(lParam), PointY(lParam))) {
                UINT id = pressed == -2 ? IDOK : st->controls[static_cast<std::size_t>(pressed)].source.id;
                SendMessageW(window, WM_COMMAND, id, 0);
            }
            return 0;
        }
        case WM_PAINT: {
            PaintStruct ps{};
            HDC dc = BeginPaint(window, &ps);
            if (!dc) return 0;
            Rect r{};
            GetClientRect(window, &r);
            FillSolid(dc, r, RGB(255, 255, 255));
            FillSolid(dc, Rect{0, DIALOG_CAPTION - 1, r.right, DIALOG_CAPTION}, RGB(0, 0, 0));
            DrawLabel(dc, st->caption, Rect{8, 0, r.right - 48, DIALOG_CAPTION - 1},
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE, RGB(0x12, 0x2A, 0x6E), true);
            if (st->doneButton) DrawButton(dc, DoneButtonRect(window), u"OK", st->pressed == -2);
            for (std::size_t i = 0; i < st->controls.size(); ++i) {
                const auto& c = st->controls[i];
                switch (c.source.kind) {
                    case DialogControlKind::Icon:
                        if (c.icon) DrawIcon(dc, c.rect.left, c.rect.top, c.icon);
                        break;
                    case DialogControlKind::Static:
                        DrawLabel(dc, FromWide(c.source.text), c.rect, DT_LEFT | DT_WORDBREAK, RGB(0, 0, 0));
                        break;
                    case DialogControlKind::Picture:
                        if (c.bitmap) {
                            HDC mem = CreateCompatibleDC(dc);
                            HGDIOBJ old = SelectObject(mem, Obj(c.bitmap));
                            BitBlt(dc, c.rect.left, c.rect.top, c.rect.right - c.rect.left,
                                   c.rect.bottom - c.rect.top, mem, 0, 0, SRCCOPY);
                            SelectObject(mem, old);
                            DeleteDC(mem);
                        }
                        break;
                    case DialogControlKind::Button:
                        DrawButton(dc, c.rect, FromWide(c.source.text), st->pressed == static_cast<int>(i));
                        break;
                }
            }
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterModalClasses() {
    RegisterSystemClass(BOX_CLASS, &CALLBACK_Box, nullptr);
    RegisterSystemClass(POPUP_CLASS, &CALLBACK_Popup, nullptr);
    RegisterSystemClass(DIALOG_CLASS, &CALLBACK_Dialog, nullptr);
}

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
        if ((w->kind == Kind::MessageBox || w->kind == Kind::Popup || w->kind == Kind::Dialog) && !w->destroying)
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
    const int left = std::clamp((sw - width) / 2, work.left, std::max(work.left, work.right - width));
    const int top = std::clamp((sh - height) / 2, work.top, std::max(work.top, work.bottom - height));
    Rect rect{left, top, left + width, top + height};
    win::BoxInfo* raw = st.get();
    HWND box = win::CreatePlatformWindow(win::Kind::MessageBox, win::BOX_CLASS, caption ? caption : u"", rect,
                                         Live(owner), true, st);
    if (!box) return 0;
    win::NotifyBoxOpened(st->caption, st->text, flags);
    win::RunModalLoop(box, [raw] { return raw->done; });
    int result = raw->done ? raw->result : st->buttons.back().result;
    DestroyWindow(box);
    win::NotifyBoxClosed(result);
    return result;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
    if (!win::DeviceRunning() || !win::IsLiveMenu(menu) || menu->items.empty()) return 0;
    auto st = std::make_shared<win::PopupState>();
    st->menu = menu;
    int width = 80;
    for (const auto& item : menu->items)
        if (!(item.flags & MF_SEPARATOR)) width = std::max(width, win::TextWidth(item.text) + 28);
    int sw = win::ScreenWidth(), sh = win::ScreenHeight();
    width = std::min(width, sw);
    int top = 1;
    for (const auto& item : menu->items) {
        int h = (item.flags & MF_SEPARATOR) ? win::SEPARATOR_HEIGHT : win::ITEM_HEIGHT;
        st->rows.push_back(Rect{1, top, width - 1, top + h});
        top += h;
    }
    int height = std::min(top + 1, sh);
    int left = x, upper = (flags & TPM_BOTTOMALIGN) ? y - height : y;
    left = std::clamp(left, 0, std::max(sw - width, 0));
    upper = std::clamp(upper, 0, std::max(sh - height, 0));
    win::PopupState* raw = st.get();
    HWND popup = win::CreatePlatformWindow(win::Kind::Popup, win::POPUP_CLASS, u"",
                                           Rect{left, upper, left + width, upper + height}, Live(owner), true, st);
    if (!popup) return 0;
    win::RunModalLoop(popup, [raw] { return raw->done; });
    UINT chosen = raw->done ? raw->chosen : 0;
    DestroyWindow(popup);
    if (chosen && Live(owner)) PostMessageW(owner, WM_COMMAND, chosen, 0);
    return 1;
}

LRESULT DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param) {
    if (!win::DeviceRunning() || !dialogTemplate) return -1;
    auto st = std::make_shared<win::DialogState>();
    st->proc = proc;
    st->caption = win::FromWide(dialogTemplate->caption);
    for (const auto& c : dialogTemplate->controls) {
        win::DialogState::Control ctl;
        ctl.source = c;
        int top = win::DIALOG_CAPTION;
        ctl.rect = Rect{win::DuX(c.x), top + win::DuY(c.y), win::DuX(c.x + c.cx), top + win::DuY(c.y + c.cy)};
        if (c.kind == DialogControlKind::Icon && c.resourceId) ctl.icon = LoadIconW(instance, c.resourceId);
        if (c.kind == DialogControlKind::Picture && c.resourceId) ctl.bitmap = LoadBitmapW(instance, c.resourceId);
        st->controls.push_back(ctl);
    }
    int sw = win::ScreenWidth(), sh = win::ScreenHeight();
    int width = std::min(win::DuX(dialogTemplate->cx), sw);
    int height = std::min(win::DuY(dialogTemplate->cy) + win::DIALOG_CAPTION, sh);
    Rect work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int left = work.left + std::max(0, (work.right - work.left - width) / 2);
    int top = work.top + std::max(0, (work.bottom - work.top - height) / 2);
    if (top + height > sh) top = std::max(0, sh - height);
    win::DialogState* raw = st.get();
    HWND dialog = win::CreatePlatformWindow(win::Kind::Dialog, win::DIALOG_CLASS, dialogTemplate->caption,
                                            Rect{left, top, left + width, top + height}, Live(owner), false, st);
    if (!dialog) return -1;
    if (proc) proc(dialog, WM_INITDIALOG, 0, param);
    if (Live(dialog) && !raw->done) {
        ShowWindow(dialog, SW_SHOW);
        win::RunModalLoop(dialog, [raw] { return raw->done; });
    }
    LRESULT result = raw->done ? raw->result : IDCANCEL;
    if (Live(dialog)) DestroyWindow(dialog);
    for (auto& c : raw->controls)
        if (c.bitmap) DeleteObject(win::Obj(c.bitmap));
    return result;
}

BOOL EndDialog(HWND dialog, LRESULT result) {
    Window* w = Live(dialog);
    if (!w || w->kind != win::Kind::Dialog) return 0;
    auto* st = static_cast<win::DialogState*>(w->extra.get());
    if (!st->done) {
        st->done = true;
        st->result = result;
    }
    return 1;
}

BOOL SHInitDialog(ShInitDlgInfo* info) {
    if (!info) return 0;
    Window* w = Live(info->dialog);
    if (!w || w->kind != win::Kind::Dialog) return 0;
    if (!(info->mask & SHIDIM_FLAGS)) return 1;
    auto* st = static_cast<win::DialogState*>(w->extra.get());
    DWORD f = info->flags;
    if (f & SHIDIF_DONEBUTTON) st->doneButton = true;
    int sw = win::ScreenWidth(), sh = win::ScreenHeight();
    int top = win::TaskBarVisible() ? win::BAR_HEIGHT : 0;
    // An empty menu bar lies below the dialog, which leaves room for it.
    const bool emptyMenu = (f & SHIDIF_EMPTYMENU) != 0;
    const int menu = emptyMenu ? win::BAR_HEIGHT : 0;
    if (f & SHIDIF_FULLSCREENNOMENUBAR)
        MoveWindow(info->dialog, 0, top, sw, sh - top, 0);
    else if (f & SHIDIF_SIZEDLGFULLSCREEN)
        MoveWindow(info->dialog, 0, top, sw, sh - top - menu, 0);
    else if (f & SHIDIF_SIZEDLG)
        MoveWindow(info->dialog, 0, top, sw, sh - top - win::BAR_HEIGHT, 0);
    if (emptyMenu && !st->emptyMenuBar) st->emptyMenuBar = win::CreateEmptyMenuBar(info->dialog);
    if (f & SHIDIF_SIPDOWN) ShowWindow(FindWindowW(win::SIP_CLASS, nullptr), SW_HIDE);
    InvalidateRect(info->dialog, nullptr, 1);
    return 1;
}

}  // namespace hh
