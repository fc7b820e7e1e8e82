// The tick counter and the time of day on the fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/bios.h"

namespace {

// 2026-12-20 00:00:00 UTC.
constexpr std::time_t MIDNIGHT = 1797724800;

class FakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { bios_real_clock(); }
};

TEST_F(FakeClock, TicksCountFromLocalMidnight) {
    struct Case {
        long seconds_after_midnight;
        long ticks;
    };
    const Case cases[] = {{0, 0}, {1, 18}, {3600, 65543}, {43200, 786520}, {86399, 1573021}};
    for (const Case& c : cases) {
        bios_fake_clock_set(MIDNIGHT + c.seconds_after_midnight);
        EXPECT_EQ(bios_ticks(), c.ticks) << c.seconds_after_midnight;
    }
    bios_fake_clock_set(MIDNIGHT + 86399, 999999);
    EXPECT_LT(bios_ticks(), TICKS_PER_DAY);
    bios_fake_clock_advance_us(1);
    EXPECT_EQ(bios_ticks(), 0);  // the counter wraps at midnight
}

TEST_F(FakeClock, SleepsAdvanceTheFakeClockAtLeastByTheirLength) {
    bios_fake_clock_set(MIDNIGHT + 100);
    const long start = bios_ticks();
    for (int i = 0; i < 1000; ++i) bios_sleep_ticks(1);
    EXPECT_EQ(bios_ticks() - start, 1000);
    const int64_t before = bios_now_us();
    bios_sleep_ms(250);
    EXPECT_EQ(bios_now_us() - before, 250000);
    bios_sleep_ticks(0);
    bios_sleep_ms(-5);
    EXPECT_EQ(bios_now_us() - before, 250000);
}

TEST_F(FakeClock, TimeOfDayAndDate) {
    bios_fake_clock_set(MIDNIGHT + 9 * 3600 + 5 * 60 + 7, 450000);
    EXPECT_EQ(bios_hundredths(), (9 * 3600 + 5 * 60 + 7) * 100 + 45);
    const BiosTime t = bios_local_time();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 20);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 7);
}

TEST_F(FakeClock, LocalMidnightFollowsTheTimeZone) {
    setenv("TZ", "CET-1", 1);
    tzset();
    bios_fake_clock_set(MIDNIGHT - 3600);  // 00:00 in CET
    EXPECT_EQ(bios_ticks(), 0);
    EXPECT_EQ(bios_local_time().day, 20);
}

TEST_F(FakeClock, TicksFollowASummerTimeChangeWithinTheDay) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 2026-03-29 01:59:59 UTC is 03:59:59 CEST; an hour earlier it was 01:59:59 CET, two
    // seconds before the clocks went forward at 02:00.
    constexpr std::time_t AFTER = 1774749599;
    bios_fake_clock_set(AFTER - 3602);
    const long before = bios_ticks();
    EXPECT_EQ(before, (1 * 3600 + 59 * 60 + 57) * 1573040L / 86400);
    for (int i = 0; i < 3; ++i) bios_sleep_ms(1000);  // across the change, on a cached offset
    EXPECT_EQ(bios_hundredths(), (3 * 3600 + 0 * 60 + 0) * 100L);
    bios_fake_clock_advance_us(3599LL * 1000000);
    EXPECT_EQ(bios_hundredths(), (3 * 3600 + 59 * 60 + 59) * 100L);
}

TEST(RealClock, SleepingWaitsInsteadOfSpinning) {
    const int64_t wall_start = bios_now_us();
    const std::clock_t cpu_start = std::clock();
    bios_sleep_ticks(2);
    const int64_t waited = bios_now_us() - wall_start;
    EXPECT_GE(waited, 109000);
    EXPECT_LT(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC, 0.05);
}

}  // namespace
