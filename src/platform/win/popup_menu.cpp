// Popup menus (TrackPopupMenuEx) in a nested loop: a popup takes every tap
// and key while it is open and does not change activation; a tap outside
// closes it; its choice is posted as a command to the owner given.

#include <algorithm>

#include "platform/win/chrome.h"

namespace hh::win {
namespace {

constexpr int ITEM_HEIGHT = 20;
constexpr int SEPARATOR_HEIGHT = 7;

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

LRESULT PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
        case WM_PAINT:
            return PaintWith(window, [st](HDC dc, const Rect& r, const PaintStruct&) {
                FillSolid(dc, r, colour::WHITE);
                FrameSolid(dc, r, colour::BORDER);
                for (std::size_t i = 0; i < st->rows.size(); ++i) {
                    const Menu::Item& item = st->menu->items[i];
                    const Rect& row = st->rows[i];
                    if (item.flags & MF_SEPARATOR) {
                        int mid = (row.top + row.bottom) / 2;
                        FillSolid(dc, Rect{row.left + 4, mid, row.right - 4, mid + 1},
                                  colour::SEPARATOR);
                        continue;
                    }
                    bool hot = st->hot == static_cast<int>(i);
                    if (hot) FillSolid(dc, row, colour::HIGHLIGHT);
                    COLORREF ink = (item.flags & MF_GRAYED) ? colour::GRAYED
                                   : hot                    ? colour::WHITE
                                                            : colour::BLACK;
                    DrawLabel(dc, item.text, Rect{row.left + 8, row.top, row.right - 4, row.bottom},
                              DT_LEFT | DT_VCENTER | DT_SINGLELINE, ink);
                }
            });
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterPopupMenuClass() { RegisterSystemClass(POPUP_CLASS, &PopupProc, nullptr); }

}  // namespace hh::win

namespace hh {

using win::Live;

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
                                           Rect{left, upper, left + width, upper + height},
                                           Live(owner), true, st);
    if (!popup) return 0;
    win::RunModalLoop(popup, [raw] { return raw->done; });
    UINT chosen = raw->done ? raw->chosen : 0;
    DestroyWindow(popup);
    if (chosen && Live(owner)) PostMessageW(owner, WM_COMMAND, chosen, 0);
    return 1;
}

}  // namespace hh
