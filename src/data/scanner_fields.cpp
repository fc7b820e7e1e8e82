// The fields of a record as the scanner reads them: amounts, sealed fields, and records
// written as lines for the synchronous link.
#include <algorithm>
#include <cstring>

#include "config/config_text.h"
#include "scanner.h"
#include "seal.h"
#include "state/settings.h"

namespace {

constexpr int AMOUNT_MAX = 19;
constexpr int SYNC_LINE = 80;

// Copies `length` bytes (at most `room` - 1) from window[index] into out and terminates
// them; bytes outside the window are zero bytes. Returns the length of the text copied,
// up to its first zero byte.
int copy_field(const unsigned char* window, int index, int length, char* out, int room) {
    const int count = std::clamp(length, 0, room - 1);
    int text_length = count;
    for (int i = 0; i < count; ++i) {
        const long at = static_cast<long>(index) + i;
        out[i] = at >= 0 && at < SCAN_WINDOW_SIZE ? static_cast<char>(window[at]) : '\0';
        if (out[i] == '\0' && text_length == count) text_length = i;
    }
    out[count] = '\0';
    return text_length;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double parse_amount(const unsigned char* window, int index, int length) {
    char field[AMOUNT_MAX + 1];
    const int n = copy_field(window, index, length, field, sizeof field);
    const char* p = field;
    while (*p == ' ' || *p == '\t') ++p;
    double sign = 1.0;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1.0 : 1.0;
    double value = 0.0;
    for (; is_digit(*p); ++p) value = value * 10.0 + (*p - '0');
    if (*p == '.') {
        double scale = 1.0;
        for (++p; is_digit(*p); ++p) value += (*p - '0') * (scale /= 10.0);
    }
    if (n > 0 && field[n - 1] == '-') sign = -sign;
    return sign * value;
}

int seal_field(const unsigned char* window, int index, int length) {
    char field[SCAN_WINDOW_SIZE + 1];
    const int n = copy_field(window, index, length, field, sizeof field);
    return seal_module(SEAL_DATA, n, field);
}

int write_sync_record(ScanOutput* out, const unsigned char* bytes, int length) {
    const bool separator = config_upper(settings.synkron_postseparator[0]) == 'J';
    for (int start = 0; start < length; start += SYNC_LINE) {
        char line[SYNC_LINE + 2];
        const int part = std::min(SYNC_LINE, length - start);
        std::memcpy(line, bytes + start, part);
        std::memset(line + part, ' ', SYNC_LINE - part);
        std::memcpy(line + SYNC_LINE, "\r\n", 2);
        const std::size_t size = separator ? SYNC_LINE + 2 : SYNC_LINE;
        if (scan_write(out, reinterpret_cast<const unsigned char*>(line), size) != 0) return -1;
    }
    return 0;
}
