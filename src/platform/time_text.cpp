/*
 * Formats the local time and its UTC offset from one broken-down time, so the two agree across
 * daylight saving changes.
 */
#include "time_text.h"

#include <cstdio>
#include <ctime>

std::string iso8601_local(int64_t epoch_us) {
    const std::time_t seconds = static_cast<std::time_t>(epoch_us / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    const long magnitude = offset < 0 ? -offset : offset;
    char zone[16];
    // The sign is written apart from the magnitude: -90 minutes gives -01:30.
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 60 % 100,
                  magnitude % 60);
    return std::string(date) + zone;
}
