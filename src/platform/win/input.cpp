// Input from the backends: the stylus, keys, the wheel (as the Up and Down
// keys) and the desktop window's close button, queued for the window that
// takes them. While a modal window is open it takes every key; a popup
// takes every tap, a box or dialog the taps inside it.

#include <algorithm>

#include "platform/win/device.h"

namespace hh::win {

namespace {
HWND PenTarget(int x, int y) {
    HWND modal = TopModal();
    if (modal) {
        Window* m = Live(modal);
        // A popup takes every tap (a tap outside closes it); a box or dialog
        // takes taps inside it and the rest are lost.
        if (m->kind == Kind::Popup || Contains(m->rect, x, y)) return modal;
        return nullptr;
    }
    return HitTest(x, y);
}

LPARAM ClientPoint(HWND target, int x, int y) {
    Window* w = Live(target);
    return MAKELPARAM(x - w->rect.left, y - w->rect.top);
}
}  // namespace

void InputPenDown(int x, int y) {
    if (!device) return;
    HWND target = PenTarget(x, y);
    device->pen = target;
    if (!target) return;
    Window* w = Live(target);
    if (!TopModal() && Activatable(w) && device->active != target) Activate(target);
    Enqueue(target, WM_LBUTTONDOWN, 1, ClientPoint(target, x, y));
}

void InputPenMove(int x, int y) {
    if (!device) return;
    Window* w = Live(device->pen);
    // Only the platform's own windows follow the stylus (a box scrolls its
    // text); the program is told of downs and ups only.
    if (!w || w->kind == Kind::Program) return;
    LPARAM lp = ClientPoint(w, x, y);
    // One pending move is enough: a newer one replaces it.
    if (!device->posted.empty() && device->posted.back().message == WM_MOUSEMOVE &&
        device->posted.back().hwnd == w) {
        device->posted.back().lParam = lp;
        return;
    }
    Enqueue(w, WM_MOUSEMOVE, 1, lp);
}

void InputWheel(int x, int y, int notches) {
    if (!device || notches == 0) return;
    HWND target = PenTarget(x, y);
    Window* w = Live(target);
    if (!w || w->kind == Kind::Popup) target = TopModal() ? TopModal() : target;
    if (!Live(target)) return;
    UINT vk = notches > 0 ? VK_UP : VK_DOWN;
    int n = std::min(notches > 0 ? notches : -notches, 10);
    for (int i = 0; i < n; ++i) {
        Enqueue(target, WM_KEYDOWN, vk, 1);
        Enqueue(target, WM_KEYUP, vk, static_cast<LPARAM>(1 | 0xC0000000u));
    }
}

void InputPenUp(int x, int y) {
    if (!device) return;
    HWND target = Live(device->pen) ? device->pen : PenTarget(x, y);
    device->pen = nullptr;
    if (!target) return;
    Enqueue(target, WM_LBUTTONUP, 0, ClientPoint(target, x, y));
}

void InputKey(UINT virtualKey, bool down, bool ctrl) {
    if (!device) return;
    HWND target = TopModal();
    if (!target && virtualKey == VK_APP1 && Live(device->appKeyWindow))
        target = device->appKeyWindow;
    if (!target) target = device->active;
    if (!Live(target)) return;
    LPARAM lp = 1 | (ctrl ? KEY_CTRL_FLAG : 0);
    if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
    Enqueue(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, lp);
}

void InputCloseMain() {
    if (!device) return;
    if (Live(device->main)) PostMessageW(device->main, WM_CLOSE, 0, 0);
}

namespace {
class Sink final : public backend::InputSink {
public:
    void PenDown(int x, int y) override { InputPenDown(x, y); }
    void PenMove(int x, int y) override { InputPenMove(x, y); }
    void PenUp(int x, int y) override { InputPenUp(x, y); }
    void Key(unsigned virtualKey, bool down, bool ctrl) override {
        InputKey(virtualKey, down, ctrl);
    }
    void Wheel(int x, int y, int notches) override { InputWheel(x, y, notches); }
    void CloseRequested() override { InputCloseMain(); }
    void FocusChanged(bool focused) override { SetDeviceFocus(focused); }
    void Exposed() override {
        if (!device) return;
        if (device->backend && device->backend->Scale() > 0)
            SetDeviceScale(device->backend->Scale());
        device->presented.clear();
        MarkScreenDirty();
    }
    void ShownWithdrawn() override { EndLoan(nullptr, true); }
};
}  // namespace

backend::InputSink* DeviceInput() {
    static Sink sink;
    return &sink;
}

}  // namespace hh::win
