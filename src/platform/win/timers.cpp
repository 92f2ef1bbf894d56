// Timers and the virtual clock's advance. Timer messages are not queued: a
// timer generates its message when it is due and nothing else is waiting,
// and its next due time is counted from that moment (no burst of missed
// ticks). A virtual clock moves forward timer by timer, so each fires in
// order and what follows from it is dispatched.

#include <algorithm>

#include "platform/sys/clock.h"

#include "platform/win/device.h"

namespace hh::win {

// Due timer with the earliest due time, or null.
Timer* EarliestTimer() {
    Timer* best = nullptr;
    for (auto& t : device->timers)
        if (!best || t.due < best->due) best = &t;
    return best;
}

std::int64_t NowMillis() { return sys::NowTickMillis(); }

std::int64_t NextTimerDue(bool* any) {
    Timer* t = device ? EarliestTimer() : nullptr;
    *any = t != nullptr;
    return t ? t->due : 0;
}

int MillisToNextTimer() {
    bool any = false;
    std::int64_t due = NextTimerDue(&any);
    if (!any) return -1;
    std::int64_t d = due - NowMillis();
    if (d < 0) d = 0;
    if (d > 0x3FFFFFFF) d = 0x3FFFFFFF;
    return static_cast<int>(d);
}

void RequestClockAdvance(std::int64_t micros) {
    if (!device || !device->config.virtualClock || micros <= 0) return;
    std::int64_t base = device->advancePending ? device->advanceTarget : sys::NowLocalMicros();
    device->advanceTarget = base + micros;
    device->advancePending = true;
}

bool StepClockAdvance() {
    if (!device || !device->advancePending) return false;
    std::int64_t now = sys::NowLocalMicros();
    bool any = false;
    std::int64_t due = NextTimerDue(&any);
    if (any) {
        std::int64_t dueLocal = now + (due - NowMillis()) * 1000;
        if (dueLocal <= device->advanceTarget) {
            if (dueLocal > now) sys::AdvanceVirtualClock(dueLocal - now);
            return true;
        }
    }
    if (device->advanceTarget > now) sys::AdvanceVirtualClock(device->advanceTarget - now);
    device->advancePending = false;
    return true;
}

}  // namespace hh::win

namespace hh {

using win::device;
using win::Live;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
    if (!device) return 0;
    if (window && !Live(window)) return 0;
    if (!window) {
        bool exists = std::any_of(device->timers.begin(), device->timers.end(),
                                  [&](const win::Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists || id == 0) id = ++device->nextTimerId;
    }
    std::int64_t due = win::NowMillis() + periodMs;
    for (auto& t : device->timers) {
        if (t.hwnd == window && t.id == id) {
            t.period = periodMs;
            t.callback = callback;
            t.due = due;
            return id ? id : 1;
        }
    }
    device->timers.push_back(win::Timer{window, id, periodMs, callback, due});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (!device) return 0;
    auto before = device->timers.size();
    device->timers.erase(
        std::remove_if(device->timers.begin(), device->timers.end(),
                       [&](const win::Timer& t) { return t.hwnd == window && t.id == id; }),
        device->timers.end());
    return device->timers.size() != before ? 1 : 0;
}

}  // namespace hh
