// Local time, file time, calendar time and the tick count, all from the
// platform clock.
#include <ctime>

#include "platform/sys/clock.h"
#include "platform/system.h"

namespace hh {

namespace {
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t DAYS_1601_TO_1970 = 134774;
}  // namespace

void GetLocalTime(SystemTime* out) {
    if (!out) return;
    std::int64_t days = 0, rest = 0;
    sys::SplitLocalMicros(sys::NowLocalMicros(), &days, &rest);
    int year = 0, month = 0, day = 0;
    sys::CivilFromDays(days, &year, &month, &day);
    out->year = static_cast<WORD>(year);
    out->month = static_cast<WORD>(month);
    // 1970-01-01 was a Thursday; 0 is Sunday.
    out->dayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    out->day = static_cast<WORD>(day);
    out->hour = static_cast<WORD>(rest / 3600000);
    out->minute = static_cast<WORD>(rest / 60000 % 60);
    out->second = static_cast<WORD>(rest / 1000 % 60);
    out->milliseconds = static_cast<WORD>(rest % 1000);
}

BOOL SystemTimeToFileTime(const SystemTime* time, FileTime* out) {
    if (!time || !out) return 0;
    if (!sys::ValidDateTime(time->year, time->month, time->day, time->hour, time->minute,
                            time->second) ||
        time->milliseconds > 999) {
        return 0;
    }
    const std::int64_t days =
        sys::DaysFromCivil(time->year, time->month, time->day) + DAYS_1601_TO_1970;
    const std::int64_t millis = ((days * 24 + time->hour) * 60 + time->minute) * 60000 +
                                time->second * 1000 + time->milliseconds;
    const std::uint64_t units = static_cast<std::uint64_t>(millis) * 10000;
    out->low = static_cast<DWORD>(units & 0xFFFFFFFFu);
    out->high = static_cast<DWORD>(units >> 32);
    return 1;
}

std::int64_t GetCalendarTime() {
    if (sys::IsVirtualClock()) return sys::CalendarSecondsOfLocal(sys::NowLocalMicros());
    return static_cast<std::int64_t>(std::time(nullptr));
}

DWORD GetTickCount() { return static_cast<DWORD>(sys::NowTickMillis()); }

}  // namespace hh
