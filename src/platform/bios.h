// The PC's clock services: the timer tick counter and the time of day.
//
// The tick counter counts 1573040 ticks a day (about 18.2 a second) from local midnight
// and wraps to 0 at midnight. Tests swap in a fake clock that stands still until they set
// or advance it, so that time-outs and waits take no real time. Waits sleep; nothing spins.
#pragma once

#include <cstdint>
#include <ctime>

constexpr long TICKS_PER_DAY = 1573040;

// Local date and time, broken down.
struct BiosTime {
    int year;    // e.g. 2026
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..59
};

// Ticks since local midnight, 0 .. TICKS_PER_DAY - 1. The time zone's offset is looked up
// once a minute (and when a clock is set), not at every call: a change of TZ in the
// environment counts from the next minute.
long bios_ticks();

// Time of day in hundredths of a second since local midnight.
long bios_hundredths();

// The current local date and time.
BiosTime bios_local_time();

// Sleeps for the given number of ticks (none for 0 or less). On the fake clock the
// clock advances instead.
void bios_sleep_ticks(long ticks);

// Sleeps for the given number of milliseconds; on the fake clock the clock advances.
void bios_sleep_ms(long ms);

// Microseconds since the epoch, from the active clock. Deadlines of waits that block in
// poll() are computed from it.
int64_t bios_now_us();

// Replaces the system clock by a fake clock that reads `epoch_seconds` (a time_t) plus
// `us` microseconds and only moves when advanced or slept on.
void bios_fake_clock_set(std::time_t epoch_seconds, long us = 0);

// Moves the fake clock forward.
void bios_fake_clock_advance_us(int64_t us);

// Back to the system clock.
void bios_real_clock();

// True while the fake clock is active.
bool bios_clock_is_fake();
