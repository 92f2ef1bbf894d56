// The platform clock: real by default, virtual on request.
#include "platform/sys/clock.h"

#include <ctime>
#include <mutex>

namespace hh::sys {
namespace {

std::mutex clockMutex;
bool virtualMode = false;
std::int64_t virtualNow = 0;    // local micros of the virtual clock
std::int64_t virtualStart = 0;  // local micros when the virtual clock started
std::int64_t tickAtSwitch = 0;  // tick count when the virtual clock started

std::int64_t MonotonicMillis() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t RealLocalMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t seconds = ts.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    return (static_cast<std::int64_t>(seconds) + local.tm_gmtoff) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
    // Proleptic Gregorian calendar, eras of 400 years.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, int* year, int* month, int* day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

int DaysInMonth(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

bool ValidDateTime(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1601 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 59;
}

void SplitLocalMicros(std::int64_t localEpochMicros, std::int64_t* days,
                      std::int64_t* millisOfDay) {
    std::int64_t millis = localEpochMicros / 1000;
    if (localEpochMicros % 1000 < 0) --millis;
    *days = millis / 86400000;
    *millisOfDay = millis % 86400000;
    if (*millisOfDay < 0) {
        *millisOfDay += 86400000;
        --*days;
    }
}

void UseVirtualClock(std::int64_t localEpochMicros) {
    const std::int64_t tick = NowTickMillis();
    std::lock_guard<std::mutex> lock(clockMutex);
    tickAtSwitch = tick;
    virtualMode = true;
    virtualNow = localEpochMicros;
    virtualStart = localEpochMicros;
}

void UseRealClock() {
    std::lock_guard<std::mutex> lock(clockMutex);
    virtualMode = false;
}

void AdvanceVirtualClock(std::int64_t micros) {
    std::lock_guard<std::mutex> lock(clockMutex);
    if (virtualMode && micros > 0) virtualNow += micros;
}

bool IsVirtualClock() {
    std::lock_guard<std::mutex> lock(clockMutex);
    return virtualMode;
}

std::int64_t NowLocalMicros() {
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (virtualMode) return virtualNow;
    }
    return RealLocalMicros();
}

std::int64_t NowTickMillis() {
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        if (virtualMode) return tickAtSwitch + (virtualNow - virtualStart) / 1000;
    }
    return MonotonicMillis();
}

std::int64_t CalendarSecondsOfLocal(std::int64_t localEpochMicros) {
    std::int64_t days = 0, millis = 0;
    SplitLocalMicros(localEpochMicros, &days, &millis);
    const std::int64_t rest = millis / 1000;
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = static_cast<int>(rest / 3600);
    local.tm_min = static_cast<int>(rest / 60 % 60);
    local.tm_sec = static_cast<int>(rest % 60);
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&local));
}

bool ParseLocalDateTime(const char* text, std::int64_t* localEpochMicros) {
    if (!text) return false;
    // Fixed shape: digits at every place but the separators.
    static const char shape[] = "dddd-dd-ddTdd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        const char c = text[i];
        if (shape[i] == 'd') {
            if (c < '0' || c > '9') return false;
        } else if (c != shape[i]) {
            return false;
        }
    }
    if (text[19] != '\0') return false;
    auto number = [text](int at, int digits) {
        int v = 0;
        for (int i = 0; i < digits; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!ValidDateTime(year, month, day, hour, minute, second)) return false;
    const std::int64_t seconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    *localEpochMicros = seconds * 1000000;
    return true;
}

}  // namespace hh::sys
