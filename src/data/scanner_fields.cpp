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

// The `count` bytes of the field at window[index]: where they stand when the field lies
// within the window, else copied into `room` with the bytes outside the window as zero
// bytes.
const char* field_bytes(const unsigned char* window, int index, int count, char* room) {
    if (index >= 0 && index <= SCAN_WINDOW_SIZE - count) {
        return reinterpret_cast<const char*>(window) + index;
    }
    for (int i = 0; i < count; ++i) {
        const long at = static_cast<long>(index) + i;
        room[i] = at >= 0 && at < SCAN_WINDOW_SIZE ? static_cast<char>(window[at]) : '\0';
    }
    return room;
}

// The length of a field's text: its bytes up to the first zero byte, at most count; the
// bytes before `from` are known to be no zero bytes.
int text_length(const char* text, int count, int from = 0) {
    const void* zero = std::memchr(text + from, '\0', static_cast<std::size_t>(count - from));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - text) : count;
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
    const int count = std::clamp(length, 0, AMOUNT_MAX);
    char room[AMOUNT_MAX];
    const char* const field = field_bytes(window, index, count, room);
    const char* p = field;
    const char* const end = field + count;
    // A zero byte ends the field's text; it stops the number like any other non-digit.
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
    // The text's last character; a number that filled the field has no zero byte in it.
    const int n = text_length(field, count, static_cast<int>(p - field));
    if (n > 0 && field[n - 1] == '-') sign = -sign;
    return sign * value;
}

int seal_field(SealSession& seal, const unsigned char* window, int index, int length) {
    const int count = std::clamp(length, 0, SCAN_WINDOW_SIZE);
    char room[SCAN_WINDOW_SIZE];
    const char* const field = field_bytes(window, index, count, room);
    // The seal module only reads the data it is handed.
    return seal_module(seal, SEAL_DATA, text_length(field, count), const_cast<char*>(field));
}

int write_sync_record(ScanOutput* out, const unsigned char* bytes, int length) {
    const bool separator =
        config_upper(static_cast<unsigned char>(settings.synkron_postseparator[0])) == 'J';
    for (int start = 0; start < length; start += SYNC_LINE) {
        char line[SYNC_LINE + 2];
        const int part = std::min(SYNC_LINE, length - start);
        std::memcpy(line, bytes + start, static_cast<std::size_t>(part));
        std::memset(line + part, ' ', static_cast<std::size_t>(SYNC_LINE - part));
        std::memcpy(line + SYNC_LINE, "\r\n", 2);
        const std::size_t size = separator ? SYNC_LINE + 2 : SYNC_LINE;
        if (scan_write(out, reinterpret_cast<const unsigned char*>(line), size) != 0) return -1;
    }
    return 0;
}
