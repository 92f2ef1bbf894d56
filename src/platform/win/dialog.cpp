// Modal dialogs from templates, run in a nested loop, and SHInitDialog. A
// dialog takes activation when it opens and gives it back when it closes;
// Return and the OK button of its title bar send it the command 1 (OK),
// Escape the close message. With the flag 0x20 an empty menu bar lies below
// it.

#include <algorithm>

#include "platform/win/chrome.h"

namespace hh::win {
namespace {

constexpr int DIALOG_CAPTION = 26;

struct DialogState {
    struct Control {
        DialogControl source;
        Rect rect;  // client coordinates
        HICON icon = nullptr;
        HBITMAP bitmap = nullptr;
        std::u16string text;  // static text or caption, replaceable
        int low = 0, high = 100, position = 0;  // progress
    };
    DLGPROC proc = nullptr;
    std::u16string caption;
    std::vector<Control> controls;
    bool doneButton = false;
    HWND emptyMenuBar = nullptr;  // owned by the dialog window
    int pressed = -1;             // control index, or -2 for the OK button of the title bar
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
        if (st->controls[i].source.kind == DialogControlKind::Button &&
            Contains(st->controls[i].rect, x, y))
            return static_cast<int>(i);
    return -1;
}

LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
                UINT id = pressed == -2 ? IDOK
                                        : st->controls[static_cast<std::size_t>(pressed)].source.id;
                SendMessageW(window, WM_COMMAND, id, 0);
            }
            return 0;
        }
        case WM_PAINT:
            return PaintWith(window, [window, st](HDC dc, const Rect& r, const PaintStruct&) {
                FillSolid(dc, r, colour::WHITE);
                FillSolid(dc, Rect{0, DIALOG_CAPTION - 1, r.right, DIALOG_CAPTION}, colour::BLACK);
                DrawLabel(dc, st->caption, Rect{8, 0, r.right - 48, DIALOG_CAPTION - 1},
                          DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour::TITLE, true);
                if (st->doneButton)
                    DrawButton(dc, DoneButtonRect(window), u"OK", st->pressed == -2);
                for (std::size_t i = 0; i < st->controls.size(); ++i) {
                    const auto& c = st->controls[i];
                    switch (c.source.kind) {
                        case DialogControlKind::Icon:
                            if (c.icon) DrawIcon(dc, c.rect.left, c.rect.top, c.icon);
                            break;
                        case DialogControlKind::Static:
                            DrawLabel(dc, c.text, c.rect, DT_LEFT | DT_WORDBREAK, colour::BLACK);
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
                            DrawButton(dc, c.rect, c.text, st->pressed == static_cast<int>(i));
                            break;
                        case DialogControlKind::Progress: {
                            const Rect& b = c.rect;
                            FillSolid(dc, b, colour::BLACK);
                            FillSolid(dc, Rect{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1},
                                      colour::WHITE);
                            const long long span = std::max(1, c.high - c.low);
                            const long long at = std::clamp(c.position, c.low, c.high) - c.low;
                            const int inner = b.right - b.left - 4;
                            const int filled = int(inner * at / span);
                            if (filled > 0)
                                FillSolid(dc, Rect{b.left + 2, b.top + 2, b.left + 2 + filled,
                                                   b.bottom - 2},
                                          RGB(0x20, 0x60, 0xD0));
                            break;
                        }
                    }
                }
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterDialogClass() { RegisterSystemClass(DIALOG_CLASS, &DialogProc, nullptr); }

}  // namespace hh::win

namespace hh {

using win::Live;

LRESULT DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dialogTemplate,
                                HWND owner, DLGPROC proc, LPARAM param) {
    if (!win::DeviceRunning() || !dialogTemplate) return -1;
    auto st = std::make_shared<win::DialogState>();
    st->proc = proc;
    st->caption = win::FromWide(dialogTemplate->caption);
    for (const auto& c : dialogTemplate->controls) {
        win::DialogState::Control ctl;
        ctl.source = c;
        ctl.text = win::FromWide(c.text);
        int top = win::DIALOG_CAPTION;
        ctl.rect = Rect{win::DuX(c.x), top + win::DuY(c.y), win::DuX(c.x + c.cx),
                        top + win::DuY(c.y + c.cy)};
        if (c.kind == DialogControlKind::Icon && c.resourceId)
            ctl.icon = LoadIconW(instance, c.resourceId);
        if (c.kind == DialogControlKind::Picture && c.resourceId)
            ctl.bitmap = LoadBitmapW(instance, c.resourceId);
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
    HWND dialog = win::CreatePlatformWindow(
        win::Kind::Dialog, win::DIALOG_CLASS, dialogTemplate->caption,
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

namespace {

win::DialogState::Control* ControlOf(HWND dialog, int id) {
    Window* w = Live(dialog);
    if (!w || w->kind != win::Kind::Dialog) return nullptr;
    auto* st = static_cast<win::DialogState*>(w->extra.get());
    for (auto& c : st->controls)
        if (static_cast<int>(c.source.id) == id) return &c;
    return nullptr;
}

}  // namespace

BOOL SetDlgItemTextW(HWND dialog, int id, const WCHAR* text) {
    auto* c = ControlOf(dialog, id);
    if (!c || (c->source.kind != DialogControlKind::Static &&
               c->source.kind != DialogControlKind::Button))
        return 0;
    c->text = win::FromWide(text);
    InvalidateRect(dialog, nullptr, 0);
    return 1;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* c = ControlOf(dialog, id);
    if (!c || c->source.kind != DialogControlKind::Progress) return 0;
    if (message == PBM_SETRANGE32) {
        c->low = static_cast<int>(wParam);
        c->high = static_cast<int>(lParam);
    } else if (message == PBM_SETPOS) {
        if (c->position == static_cast<int>(wParam)) return 1;
        c->position = static_cast<int>(wParam);
    } else {
        return 0;
    }
    InvalidateRect(dialog, nullptr, 0);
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
    if (f & SHIDIF_FULLSCREENNOMENUBAR) MoveWindow(info->dialog, 0, top, sw, sh - top, 0);
    else if (f & SHIDIF_SIZEDLGFULLSCREEN) MoveWindow(info->dialog, 0, top, sw, sh - top - menu, 0);
    else if (f & SHIDIF_SIZEDLG)
        MoveWindow(info->dialog, 0, top, sw, sh - top - win::BAR_HEIGHT, 0);
    if (emptyMenu && !st->emptyMenuBar) st->emptyMenuBar = win::CreateEmptyMenuBar(info->dialog);
    if (f & SHIDIF_SIPDOWN) ShowWindow(FindWindowW(win::SIP_CLASS, nullptr), SW_HIDE);
    InvalidateRect(info->dialog, nullptr, 1);
    return 1;
}

}  // namespace hh
