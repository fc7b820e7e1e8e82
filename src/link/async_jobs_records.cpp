// Reading the kind and the count of the bank's records.
#include "async_jobs_steps.h"
#include "state/messages.h"

int job_fail(ErrorCode code) {
    error_code = code;
    return -1;
}

// Whether each kind number 0..22 is one the jobs know.
static constexpr bool KNOWN_KIND[23] = {
    false, true,  true,  true,  true,  true,  false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, true,  false, true,
};

static bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

int record_kind(const uint8_t* record, int length) {
    int kind = 0;
    int i = 1;
    for (; i < length && i <= 3 && is_digit(record[i]); ++i) kind = kind * 10 + (record[i] - '0');
    if (i == 1) return 0;  // no digit
    return kind < 23 && KNOWN_KIND[kind] ? kind : 0;
}

long record_count(const uint8_t* record) {
    constexpr int OFFSET = 4;
    constexpr int WIDTH = 7;
    int i = OFFSET;
    while (i < OFFSET + WIDTH && record[i] == ' ') ++i;
    long count = 0;
    for (; i < OFFSET + WIDTH && is_digit(record[i]); ++i) count = count * 10 + (record[i] - '0');
    return count;
}
