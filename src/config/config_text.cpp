#include "config_text.h"

#include <algorithm>

// Lower- and upper-case forms of the accented letters of code page 437.
struct LetterPair {
    unsigned char lower;
    unsigned char upper;
};
static constexpr LetterPair ACCENTED_LETTERS[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

unsigned char config_upper(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    for (const LetterPair& pair : ACCENTED_LETTERS)
        if (c == pair.lower) return pair.upper;
    return c;
}

bool config_equal_n(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (config_upper(ca) != config_upper(cb)) return false;
        if (ca == '\0') return true;
    }
    return true;
}

bool config_has_prefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        const auto ct = static_cast<unsigned char>(*text);
        if (config_upper(ct) != config_upper(static_cast<unsigned char>(*prefix))) return false;
    }
    return true;
}

int16_t config_number(const char* text, std::size_t length) {
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 100000L);
    if (negative) value = -value;
    return static_cast<int16_t>(std::clamp(value, long{INT16_MIN}, long{INT16_MAX}));
}

void config_copy_cut(char* dest, const char* text, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && text[i]; ++i) dest[i] = text[i];
    dest[i] = '\0';
}
