// The message queue and loop, sent and posted messages, modal loops.
//
// Retrieval order of GetMessageW (and of PeekNext): posted messages and input
// in the order they were queued; the quit message once the queue is empty;
// paint for the topmost visible window with an invalid region; then the
// earliest due timer. So a busy handler leaves timer ticks waiting until the
// queue has drained.
//
// GetMessageW takes every message of the thread: its window and range
// filters are not used (the program asks for none).

#include <algorithm>

#include "platform/system.h"

#include "platform/win/device.h"

namespace hh::win {

// Appends a message to the queue, stamped with the tick count.
void Enqueue(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = target;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = static_cast<DWORD>(NowMillis());
    device->posted.push_back(m);
}

bool PeekNext(MSG* msg) {
    if (!device) return false;
    *msg = MSG{};
    if (!device->posted.empty()) {
        *msg = device->posted.front();
        device->posted.pop_front();
        return true;
    }
    if (device->quitPending) {
        device->quitPending = false;
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(device->quitCode);
        return true;
    }
    for (auto it = device->z.rbegin(); it != device->z.rend(); ++it) {
        Window* w = *it;
        if (w->visible && w->hasUpdate && !w->destroying) {
            msg->hwnd = w;
            msg->message = WM_PAINT;
            return true;
        }
    }
    Timer* t = EarliestTimer();
    std::int64_t now = NowMillis();
    if (t && t->due <= now) {
        msg->hwnd = t->hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t->id;
        msg->lParam = reinterpret_cast<LPARAM>(t->callback);
        msg->time = static_cast<DWORD>(now);
        t->due = now + std::max<UINT>(t->period, 1);
        return true;
    }
    return false;
}

void PushModal(HWND window) { device->modal.push_back(window); }

void PopModal(HWND window) {
    auto it = std::find(device->modal.rbegin(), device->modal.rend(), window);
    if (it != device->modal.rend()) device->modal.erase(std::next(it).base());
}

HWND TopModal() {
    if (!device) return nullptr;
    for (auto it = device->modal.rbegin(); it != device->modal.rend(); ++it)
        if (Live(*it)) return *it;
    return nullptr;
}

bool RunModalLoop(HWND window, const std::function<bool()>& done) {
    PushModal(window);
    bool ok = true;
    while (!done() && Live(window)) {
        MSG m;
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            ok = false;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    PopModal(window);
    return ok;
}

}  // namespace hh::win

namespace hh {

using win::device;
using win::Live;

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            PaintStruct ps{};
            if (BeginPaint(window, &ps)) EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        default:
            return 0;
    }
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(window);
    if (!w || !w->proc || w->kind == win::Kind::Remote) return 0;
    WNDPROC proc = w->proc;
    return proc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!device) return 0;
    if (window && (!Live(window) || Live(window)->kind == win::Kind::Remote)) return 0;
    win::Enqueue(window, message, wParam, lParam);
    return 1;
}

void PostQuitMessage(int exitCode) {
    if (!device) return;
    device->quitPending = true;
    device->quitCode = exitCode;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
    MSG local{};
    if (!msg) msg = &local;
    if (!device) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        return 0;
    }
    for (;;) {
        if (win::TakeTerminationRequest()) win::InputCloseMain();
        win::HandleInstanceRequests();
        if (win::PeekNext(msg)) return msg->message != WM_QUIT;
        win::PresentIfDirty();
        if (win::StepClockAdvance()) continue;
        if (device->idle) {
            device->idle();
            continue;
        }
        if (device->config.virtualClock)
            win::Fatal(
                "the message loop waits for input, but nothing can give it "
                "(virtual clock without a script)");
        device->backend->Wait(win::MillisToNextTimer());
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || !device) return 0;
    UINT vk = static_cast<UINT>(msg->wParam);
    bool ctrl = (msg->lParam & win::KEY_CTRL_FLAG) != 0;
    WCHAR ch = 0;
    if (vk >= '0' && vk <= '9' && !ctrl) ch = static_cast<WCHAR>(vk);
    else if (vk >= 'A' && vk <= 'Z')
        ch = ctrl ? static_cast<WCHAR>(vk - 'A' + 1) : static_cast<WCHAR>(vk - 'A' + 'a');
    else if (vk == VK_RETURN) ch = 13;
    else if (vk == VK_ESCAPE) ch = 27;
    if (!ch) return 0;
    MSG m = *msg;
    m.message = WM_CHAR;
    m.wParam = ch;
    device->posted.push_front(m);
    return 1;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !device) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        for (auto& t : device->timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.callback &&
                reinterpret_cast<LPARAM>(t.callback) == msg->lParam) {
                TIMERPROC cb = t.callback;
                cb(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // namespace hh
