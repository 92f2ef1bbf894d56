#include "ui/run_clock.h"

#include "platform/system.h"

std::uint64_t GetNowFileTime() {
    hh::SystemTime now{};
    hh::GetLocalTime(&now);
    hh::FileTime fileTime{};
    if (!hh::SystemTimeToFileTime(&now, &fileTime)) return 0;
    return (static_cast<std::uint64_t>(fileTime.high) << 32) | fileTime.low;
}

std::int64_t RunClock::ElapsedSeconds() const {
    const auto elapsed = static_cast<std::int64_t>(GetNowFileTime() - startTime);
    return elapsed / FILE_TIME_UNITS_PER_SECOND;
}

void FormatElapsed(const RunClock& clock, hh::WCHAR* buffer, std::size_t capacity) {
    const auto elapsed = static_cast<std::int64_t>(GetNowFileTime() - clock.startTime);
    FormatElapsedTime(elapsed, buffer, capacity);
}

void FormatElapsedTime(std::int64_t elapsed, hh::WCHAR* buffer, std::size_t capacity) {
    const std::int64_t seconds = elapsed / FILE_TIME_UNITS_PER_SECOND;
    const std::int64_t minutes = seconds / 60;
    const std::int32_t hours = static_cast<std::int32_t>(minutes / 60);
    hh::FormatW(buffer, capacity, u"%02d:%02d:%02d", hours,
                static_cast<int>(minutes - static_cast<std::int64_t>(hours) * 60),
                static_cast<int>(seconds % 60));
}
