#include "ui/screen_host.h"

#include "platform/window.h"
#include "ui/panel.h"
#include "ui/widget.h"

void ScreenHost::SetWindow(hh::HWND window) {
    windowRef = std::make_unique<WindowRef>(WindowRef{window, this});
    if (panel != nullptr) panel->windowRef = windowRef.get();
}

void ScreenHost::SetPanel(Panel* newPanel) {
    needsLayout = true;
    panel = newPanel;
    if (panel != nullptr) panel->windowRef = windowRef.get();
}

void ScreenHost::Paint(hh::HDC dc) {
    if (panel == nullptr) return;
    panel->dc = dc;
    if (needsLayout) {
        panel->Layout(dc);
        needsLayout = false;
    }
    panel->Paint(dc);
}

std::int32_t ScreenHost::ClientWidth() const {
    if (windowRef == nullptr || windowRef->window == nullptr) return 0;
    return clientRect.right - clientRect.left + 1;
}

std::int32_t ScreenHost::ClientHeight() const {
    if (windowRef == nullptr || windowRef->window == nullptr) return 0;
    return clientRect.bottom - clientRect.top + 1;
}

namespace {

// Scroll step of an arrow key: up and left show what lies above.
bool ArrowDelta(hh::WPARAM key, std::int32_t* delta) {
    switch (key) {
        case hh::VK_UP:
            *delta = 10;
            return true;
        case hh::VK_DOWN:
            *delta = -10;
            return true;
        case hh::VK_LEFT:
            *delta = 100;
            return true;
        case hh::VK_RIGHT:
            *delta = -100;
            return true;
        default:
            return false;
    }
}

}  // namespace

void ScreenHost::HandleInput(hh::UINT& message, hh::WPARAM& wParam, hh::LPARAM& lParam) {
    if (panel == nullptr) return;
    InputMessage input{message, wParam, lParam};
    switch (message) {
        case hh::WM_KEYDOWN: {
            if (!arrowKeysScroll) {
                panel->Broadcast(&input);
                return;
            }
            std::int32_t delta = 0;
            if (!ArrowDelta(wParam, &delta)) return;
            if (panel->Scroll(delta) && windowRef != nullptr && windowRef->window != nullptr) {
                hh::InvalidateRect(windowRef->window, nullptr, 1);
            }
            message = 0;
            return;
        }
        case hh::WM_LBUTTONDOWN: {
            hh::Point point = StylusPoint(lParam);
            if (Widget* target = panel->HitTest(point)) target->OnPenDown(wParam, &point);
            return;
        }
        case hh::WM_LBUTTONUP:
            panel->Broadcast(&input);
            return;
        case hh::WM_SIZE:
            // Full screen starting or ending: the toolkit follows the window's
            // new height, and the page keeps within it.
            if (windowRef != nullptr && windowRef->window != nullptr &&
                hh::GetClientRect(windowRef->window, &clientRect) != 0) {
                panel->Scroll(0);
                if (panel->TotalHeight() < ClientHeight()) panel->y = 0;
            }
            return;
        default:
            return;
    }
}
