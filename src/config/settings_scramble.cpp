#include "settings_scramble.h"

#include <cstring>
#include <string>

#include "state/settings.h"

// Added to each character with the key character at the same position modulo 8. With
// key characters of a date (blank, digits, "-"), every character from blank to 0xA6 comes
// out in 61h..FFh at position 0 (neither blank nor "_", so it still reads as a set key)
// and in 1Bh..FFh at the other positions (up to 0xEB), clear of 0, 0Ah, 0Dh and 1Ah.
static constexpr unsigned char POSITION_TABLE[SCRAMBLE_KEY_LENGTH] = {0x20, 0xDB, 0xDB, 0xDB,
                                                                      0xDB, 0xDB, 0xDB, 0xDB};

bool seal_key_character_ok(unsigned char c) {
    return c >= 0x20 && c <= 0xA6;
}

// The key as 8 characters, blanks standing in for what a short key lacks.
static void key_characters(const char* key, unsigned char out[SCRAMBLE_KEY_LENGTH]) {
    bool ended = false;
    for (int k = 0; k < SCRAMBLE_KEY_LENGTH; ++k) {
        ended = ended || key[k] == '\0';
        out[k] = ended ? ' ' : static_cast<unsigned char>(key[k]);
    }
}

int scramble_text(char* text, const char* key, ScrambleDirection direction) {
    if (text[0] == ' ' || text[0] == '_') return 0;
    unsigned char k[SCRAMBLE_KEY_LENGTH];
    key_characters(key, k);
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned shift = k[i % SCRAMBLE_KEY_LENGTH] + POSITION_TABLE[i % SCRAMBLE_KEY_LENGTH];
        const auto c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(direction == SCRAMBLE ? c + shift : c - shift);
    }
    return 0;
}

bool scrambled_text_fits_line(const char* text, const char* key) {
    std::string copy = text;
    scramble_text(copy.data(), key, SCRAMBLE);
    for (const char c : copy)
        if (c == '\0' || c == '\n' || c == '\r' || c == '\x1a') return false;
    return true;
}
