// The date and time as the journal writes and reads them.
#pragma once

#include <cstdint>
#include <string>

// The local date and time of `epoch_us` (microseconds since the epoch, as bios_now_us
// gives them) in ISO 8601 with the UTC offset: "2026-03-01T22:05:09+01:00".
std::string iso8601_local(int64_t epoch_us);
