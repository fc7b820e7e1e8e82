#include "bios.h"

#include <cerrno>
#include <ctime>

static constexpr int64_t DAY_US = 86400LL * 1000000;
static constexpr int64_t MINUTE_US = 60LL * 1000000;

static struct {
    bool fake = false;
    int64_t fake_now_us = 0;
    // The local time's offset from UTC, as the time zone gives it for the minute that
    // starts at offset_from_us: a zone's offset changes only at the turn of a minute, so
    // the tick count needs no time-zone conversion within it.
    int64_t offset_from_us = 1;  // none yet: no minute starts at an odd microsecond
    int64_t offset_us = 0;
} clock_state;

int64_t bios_now_us() {
    if (clock_state.fake) return clock_state.fake_now_us;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

static int64_t floor_to(int64_t value, int64_t step) {
    const int64_t rest = value % step;
    return rest < 0 ? value - rest - step : value - rest;
}

// Microseconds since local midnight of the active clock.
static int64_t us_since_midnight() {
    const int64_t now = bios_now_us();
    const int64_t minute = floor_to(now, MINUTE_US);
    if (minute != clock_state.offset_from_us) {
        const std::time_t seconds = static_cast<std::time_t>(minute / 1000000);
        std::tm local{};
        localtime_r(&seconds, &local);
        clock_state.offset_us = static_cast<int64_t>(local.tm_gmtoff) * 1000000;
        clock_state.offset_from_us = minute;
    }
    const int64_t local_us = now + clock_state.offset_us;
    return local_us - floor_to(local_us, DAY_US);
}

long bios_ticks() {
    const int64_t us = us_since_midnight();
    const long ticks = static_cast<long>(us * TICKS_PER_DAY / (86400LL * 1000000));
    return ticks < TICKS_PER_DAY ? ticks : TICKS_PER_DAY - 1;
}

long bios_hundredths() {
    return static_cast<long>(us_since_midnight() / 10000);
}

BiosTime bios_local_time() {
    const std::time_t seconds = static_cast<std::time_t>(bios_now_us() / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return BiosTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Sleeps for us microseconds on the real clock, or advances the fake one.
static void sleep_us(int64_t us) {
    if (us <= 0) return;
    if (clock_state.fake) {
        clock_state.fake_now_us += us;
        return;
    }
    timespec left{static_cast<std::time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void bios_sleep_ms(long ms) {
    sleep_us(static_cast<int64_t>(ms) * 1000);
}

void bios_sleep_ticks(long ticks) {
    // Rounded up, so that the tick counter has moved on by at least `ticks` afterwards.
    sleep_us((static_cast<int64_t>(ticks) * DAY_US + TICKS_PER_DAY - 1) / TICKS_PER_DAY);
}

void bios_fake_clock_set(std::time_t epoch_seconds, long us) {
    clock_state.fake = true;
    clock_state.fake_now_us = static_cast<int64_t>(epoch_seconds) * 1000000 + us;
    clock_state.offset_from_us = 1;  // the time zone may have changed with the clock
}

void bios_fake_clock_advance_us(int64_t us) {
    clock_state.fake_now_us += us;
}

void bios_real_clock() {
    clock_state.fake = false;
    clock_state.offset_from_us = 1;
}

bool bios_clock_is_fake() {
    return clock_state.fake;
}
