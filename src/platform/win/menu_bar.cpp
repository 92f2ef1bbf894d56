// The menu bar of SHCreateMenuBar along the bottom: text buttons from a
// menu-bar resource that open their popups upwards (a chosen item arrives at
// the bar's owner as a command), and the empty menu bar below a dialog.

#include <algorithm>

#include "platform/win/chrome.h"

namespace hh::win {
namespace {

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

LRESULT MenuBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
                TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN, wr.left + b.rect.left,
                                 wr.top, window, nullptr);
            } else {
                PostMessageW(GetParent(window), WM_COMMAND, b.command, 0);
            }
            if (MenuBarState* again = Extra<MenuBarState>(window)) {
                again->pressed = -1;
                InvalidateRect(window, nullptr, 0);
            }
            return 0;
        }
        case WM_PAINT:
            return PaintWith(window, [st](HDC dc, const Rect& r, const PaintStruct&) {
                FillSolid(dc, r, colour::BAR);
                FillSolid(dc, Rect{0, 0, r.right, 1}, colour::BAR_LINE);
                for (std::size_t i = 0; i < st->buttons.size(); ++i) {
                    const auto& b = st->buttons[i];
                    bool down = st->pressed == static_cast<int>(i);
                    if (down)
                        FillSolid(dc, Rect{b.rect.left, 1, b.rect.right, b.rect.bottom},
                                  colour::HIGHLIGHT);
                    DrawLabel(dc, b.text, b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                              down ? colour::WHITE : colour::BLACK, true);
                    FillSolid(dc, Rect{b.rect.right, 5, b.rect.right + 1, r.bottom - 5},
                              colour::BAR_LINE);
                }
            });
        case WM_DESTROY:
            if (st->menu) DestroyMenu(st->menu);
            st->menu = nullptr;
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

void RegisterMenuBarClass() { RegisterSystemClass(MENUBAR_CLASS, &MenuBarProc, nullptr); }

HWND CreateEmptyMenuBar(HWND owner) {
    int w = ScreenWidth(), h = ScreenHeight();
    HWND bar =
        CreatePlatformWindow(Kind::MenuBar, MENUBAR_CLASS, u"", Rect{0, h - BAR_HEIGHT, w, h},
                             owner, true, std::make_shared<MenuBarState>());
    // The input-panel button stays above it.
    if (Window* button = Live(FindWindowW(SIPBUTTON_CLASS, nullptr))) BringToTop(button);
    return bar;
}

}  // namespace hh::win

namespace hh {

using namespace win;

BOOL SHCreateMenuBar(MenuBarInfo* info) {
    if (!info || !DeviceRunning() || !Live(info->parent)) return 0;
    info->menuBar = nullptr;
    Module* module = ResolveModule(info->resourceInstance);
    const ResourceTable* res = module ? module->resources : nullptr;
    if (!res) return 0;
    const MenuBarTemplate* bar = nullptr;
    for (const auto& b : res->menuBars)
        if (b.id == info->toolBarId) bar = &b;
    if (!bar) return 0;
    auto st = std::make_shared<MenuBarState>();
    for (const auto& m : res->menus)
        if (m.id == bar->menuId) st->menu = MenuFromTemplate(m);
    int w = ScreenWidth(), h = ScreenHeight();
    // Each button is its text and 16 pixels; when the buttons would run
    // under the input-panel button at the right, they share the room left
    // of it with less padding each (at least 4 pixels).
    std::vector<std::u16string> texts;
    int textWidths = 0;
    for (const auto& b : bar->buttons) {
        WCHAR text[128] = {0};
        LoadStringW(info->resourceInstance, b.textStringId, text, 128);
        texts.emplace_back(text);
        textWidths += TextWidth(texts.back(), true);
    }
    int room = w;
    Rect sip{};
    if (GetWindowRect(FindWindowW(SIPBUTTON_CLASS, nullptr), &sip) && sip.left > 0) room = sip.left;
    const int n = static_cast<int>(texts.size());
    int padding = 16;
    if (n > 0 && textWidths + n * (padding + 1) > room)
        padding = std::max(4, (room - textWidths) / n - 1);
    int x = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& b = bar->buttons[i];
        int width = TextWidth(texts[i], true) + padding;
        st->buttons.push_back({texts[i], b.command, b.popupIndex, Rect{x, 1, x + width, BAR_HEIGHT}});
        x += width + 1;
    }
    HWND bar_window = CreatePlatformWindow(Kind::MenuBar, MENUBAR_CLASS, u"",
                                           Rect{0, h - BAR_HEIGHT, w, h}, info->parent, true, st);
    if (!bar_window) {
        if (st->menu) DestroyMenu(st->menu);
        return 0;
    }
    // The input panel and its button stay above the menu bar.
    if (Window* sip = Live(FindWindowW(SIP_CLASS, nullptr))) BringToTop(sip);
    if (Window* button = Live(FindWindowW(SIPBUTTON_CLASS, nullptr))) BringToTop(button);
    info->menuBar = bar_window;
    return 1;
}

}  // namespace hh
