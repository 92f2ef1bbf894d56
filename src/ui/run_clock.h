// The clock of the run on screen: when it started and whether it ticks. The
// engine starts and stops it; the question header reads it when painted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// The current local time as a file time: 100-nanosecond units since
// 1 January 1601.
std::uint64_t GetNowFileTime();

constexpr std::int64_t FILE_TIME_UNITS_PER_SECOND = 10000000;

struct RunClock {
    std::uint64_t startTime = 0;  // file time of the start; 0 before the first run
    bool running = false;         // the one-second tick repaints and checks only while set

    void Restart() { startTime = GetNowFileTime(); }
    // Whole seconds since the start (negative when the clock was set back).
    std::int64_t ElapsedSeconds() const;
};

// The time elapsed since the clock's start, "HH:MM:SS" (hours not reduced
// modulo 24), into buffer (capacity in UTF-16 units, zero-terminated).
void FormatElapsed(const RunClock& clock, hh::WCHAR* buffer, std::size_t capacity);
// The same for a given elapsed time in 100-nanosecond units.
void FormatElapsedTime(std::int64_t elapsed, hh::WCHAR* buffer, std::size_t capacity);
