// The counts of the last scan and fetch, which the jobs set and the reports and the closing
// records read.
#pragma once

#include <cstdint>

// Records written by the last scan (the appended seal record included); 0 before the
// first scan of the run. 32 bits wide, so that files of more than 65535 records are
// counted right in the closing records.
extern std::uint32_t sent_record_count;

// The amounts of the last scan: kronor after modes "B" and "X", the sum as read in "S".
extern double amount_total;

// The number of data records copied by the last fetch. 32 bits: the bank announces up to
// seven digits.
extern std::uint32_t received_record_count;
