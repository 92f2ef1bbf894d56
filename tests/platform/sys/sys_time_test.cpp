// The platform clock and the time services (virtual clock only; TZ=UTC).
#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "platform/system.h"

using namespace hh;

namespace {

std::int64_t Parse(const char* text) {
    std::int64_t micros = -1;
    EXPECT_TRUE(sys::ParseLocalDateTime(text, &micros)) << text;
    return micros;
}

std::uint64_t FileTimeOf(const SystemTime& t) {
    FileTime ft{};
    EXPECT_EQ(SystemTimeToFileTime(&t, &ft), 1);
    return (static_cast<std::uint64_t>(ft.high) << 32) | ft.low;
}

}  // namespace

TEST(Clock, ParserAcceptsOnlyTheExactShape) {
    EXPECT_EQ(Parse("1970-01-01T00:00:00"), 0);
    EXPECT_EQ(Parse("2026-01-01T10:00:00"), 1767261600LL * 1000000);
    EXPECT_EQ(Parse("2024-02-29T23:59:59"), 1709251199LL * 1000000);
    std::int64_t out = 0;
    for (const char* bad :
         {"2026-01-01 10:00:00", "2026-1-01T10:00:00", "2026-01-01T10:00", "2026-01-01T10:00:00Z",
          "2025-02-29T10:00:00", "2026-13-01T10:00:00", "2026-01-01T24:00:00",
          "2026-01-01T10:60:00", "", "abcd-ef-ghTij:kl:mn"}) {
        EXPECT_FALSE(sys::ParseLocalDateTime(bad, &out)) << bad;
    }
    EXPECT_FALSE(sys::ParseLocalDateTime(nullptr, &out));
}

TEST(Clock, VirtualClockDrivesLocalCalendarAndTickTime) {
    sys::UseVirtualClock(Parse("2026-03-14T09:26:53"));
    ASSERT_TRUE(sys::IsVirtualClock());
    const DWORD tick0 = GetTickCount();
    SystemTime t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 14);
    EXPECT_EQ(t.dayOfWeek, 6);  // a Saturday
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 26);
    EXPECT_EQ(t.second, 53);
    EXPECT_EQ(t.milliseconds, 0);
    EXPECT_EQ(GetCalendarTime(), 1773480413);  // TZ=UTC: local is calendar time

    sys::AdvanceVirtualClock(86400LL * 1000000 + 1500000);  // one day and 1.5 s
    GetLocalTime(&t);
    EXPECT_EQ(t.day, 15);
    EXPECT_EQ(t.dayOfWeek, 0);
    EXPECT_EQ(t.second, 54);
    EXPECT_EQ(t.milliseconds, 500);
    EXPECT_EQ(GetCalendarTime(), 1773480413 + 86401);
    EXPECT_EQ(GetTickCount() - tick0, 86401500u);
    sys::UseRealClock();
    EXPECT_FALSE(sys::IsVirtualClock());
}

TEST(FileTimeConversion, KnownValuesAndInvalidDates) {
    EXPECT_EQ(FileTimeOf({1601, 1, 1, 1, 0, 0, 0, 0}), 0u);
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    EXPECT_EQ(FileTimeOf({1970, 1, 4, 1, 0, 0, 0, 0}), 116444736000000000ull);
    EXPECT_EQ(FileTimeOf({2026, 1, 4, 1, 10, 0, 0, 250}),
              (11644473600ull + 1767261600ull) * 10000000ull + 2500000ull);
    FileTime ft{};
    const SystemTime bad[] = {{2025, 2, 0, 29, 0, 0, 0, 0},
                              {2026, 0, 0, 1, 0, 0, 0, 0},
                              {2026, 1, 0, 1, 24, 0, 0, 0},
                              {1600, 12, 0, 31, 0, 0, 0, 0},
                              {2026, 1, 0, 1, 0, 0, 0, 1000}};
    for (const SystemTime& t : bad) EXPECT_EQ(SystemTimeToFileTime(&t, &ft), 0);
}

TEST(Memory, ReportsAvailableMemory) {
    MemoryStatus status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.length, sizeof(MemoryStatus));
    EXPECT_GT(status.totalPhys, 0u);
    EXPECT_GT(status.availPhys, 0u);
    EXPECT_LE(status.availPhys, status.totalPhys);
}
