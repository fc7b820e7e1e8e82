// The fields of a record as the scanner reads them: amounts, sealed fields, and records
// written as lines for the synchronous link.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "config/config_text.h"
#include "scanner.h"
#include "seal.h"
#include "state/settings.h"

namespace {

constexpr int AMOUNT_MAX = 19;
constexpr int SYNC_LINE = 80;

// The field at window[index], `length` bytes (at most `limit`), as a text: its bytes up to
// the first zero byte, bytes outside the window counting as zero bytes. A field within the
// window is read where it stands; one that reaches outside is copied into `room` (limit
// bytes). Stores the text's length in *text_length.
const char* field_text(const unsigned char* window, int index, int length, int limit, char* room,
                       int* text_length) {
    const int count = std::clamp(length, 0, limit);
    const char* text = room;
    if (index >= 0 && index <= SCAN_WINDOW_SIZE - count) {
        text = reinterpret_cast<const char*>(window) + index;
    } else {
        for (int i = 0; i < count; ++i) {
            const long at = static_cast<long>(index) + i;
            room[i] = at >= 0 && at < SCAN_WINDOW_SIZE ? static_cast<char>(window[at]) : '\0';
        }
    }
    const void* zero = std::memchr(text, '\0', static_cast<std::size_t>(count));
    *text_length = zero ? static_cast<int>(static_cast<const char*>(zero) - text) : count;
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number of the eight characters at p when all of them are digits, worked out on one
// 64-bit word (the first digit in its lowest byte); false otherwise, or on a machine that
// stores words the other way round.
bool eight_digits(const char* p, std::uint64_t* value) {
    if constexpr (std::endian::native != std::endian::little) return false;
    constexpr std::uint64_t NIBBLES = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t ZEROS = 0x3030303030303030u;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // Each byte 0x30..0x39: its high nibble is 3, and still 3 after adding 6.
    if ((word & NIBBLES) != ZEROS || ((word + 0x0606060606060606u) & NIBBLES) != ZEROS) {
        return false;
    }
    word = (word & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;               // pairs of digits
    word = (word & 0x00FF00FF00FF00FFu) * 6553601 >> 16;           // groups of four
    *value = (word & 0x0000FFFF0000FFFFu) * 42949672960001 >> 32;  // all eight
    return true;
}

}  // namespace

double parse_amount(const unsigned char* window, int index, int length) {
    char room[AMOUNT_MAX];
    int n = 0;
    const char* p = field_text(window, index, length, AMOUNT_MAX, room, &n);
    const char* const end = p + n;
    const bool minus_last = n > 0 && end[-1] == '-';
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    double sign = 1.0;
    if (p < end && (*p == '+' || *p == '-')) sign = *p++ == '-' ? -1.0 : 1.0;
    // At most 19 digits: their integer fits 64 bits and becomes a double once.
    std::uint64_t digits = 0;
    for (std::uint64_t eight; end - p >= 8 && eight_digits(p, &eight); p += 8) {
        digits = digits * 100000000 + eight;
    }
    for (; p < end && is_digit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    double value = static_cast<double>(digits);
    if (p < end && *p == '.') {
        double scale = 1.0;
        for (++p; p < end && is_digit(*p); ++p) value += (*p - '0') * (scale /= 10.0);
    }
    if (minus_last) sign = -sign;
    return sign * value;
}

int seal_field(const unsigned char* window, int index, int length) {
    char room[SCAN_WINDOW_SIZE];
    int n = 0;
    const char* text = field_text(window, index, length, SCAN_WINDOW_SIZE, room, &n);
    // The seal module only reads the data it is handed.
    return seal_module(SEAL_DATA, n, const_cast<char*>(text));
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
