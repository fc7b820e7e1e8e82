// The seal text: normalisation, check values, the authenticator over the fields, digits.
#include "banksim_seal_text.h"

#include <cstdint>
#include <cstring>

#include "banksim_maa.h"

namespace {

constexpr const char* KEPT = " !\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr const char* HEX = "0123456789ABCDEF";
constexpr const char* BASE32 = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

std::string normalised(const std::string& text) {
    std::string out;
    for (const char c : text) out += seal_normalised(static_cast<unsigned char>(c));
    return out;
}

// Pairs of key characters as bytes, most significant first: a digit counts its value and
// any other character its code less 55 (so "A".."F" count 10..15).
uint32_t key_word(const std::string& text) {
    uint32_t word = 0;
    for (size_t i = 0; i < 8; i += 2) {
        const auto digit = [](unsigned char c) { return c >= '0' && c <= '9' ? c - '0' : c - 55; };
        const int byte = digit(static_cast<unsigned char>(text[i])) * 16 +
                         digit(static_cast<unsigned char>(text[i + 1]));
        word = word << 8 | static_cast<uint8_t>(byte);
    }
    return word;
}

std::string hex_of(uint32_t word) {
    std::string text;
    for (int shift = 28; shift >= 0; shift -= 4) text += HEX[(word >> shift) & 0xF];
    return text;
}

// The identification: two characters of the key's check value, one of the table's, "171 ".
std::string identification(uint32_t key_check) {
    std::string table;
    for (int byte = 0; byte < 256; ++byte)
        table += seal_normalised(static_cast<unsigned char>(byte));
    const uint32_t table_check = bank_maa_block(0, 0, table);
    return std::string{BASE32[(key_check >> 5) & 31], BASE32[key_check & 31],
                       BASE32[table_check & 31]} +
           "171 ";
}

// The eight decimal digits of a value: its hexadecimal digits 0-9 in order, then its
// letters A-F in order as 0-5.
std::string digits_of(uint32_t value) {
    const std::string hex = hex_of(value);
    std::string digits;
    for (const char c : hex)
        if (c <= '9') digits += c;
    for (const char c : hex)
        if (c >= 'A') digits += static_cast<char>(c - 'A' + '0');
    return digits;
}

}  // namespace

char seal_normalised(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
    if (byte != 0 && std::strchr(KEPT, byte)) return static_cast<char>(byte);
    return ' ';
}

std::string seal_text(const std::string& key, const std::string& fields, bool sealed_nothing) {
    const std::string key_chars = normalised(key);
    const uint32_t key_check = bank_maa_block(0, 0, key_chars + key_chars[0]);
    const uint32_t value = bank_maa_message(key_word(key.substr(0, 8)), key_word(key.substr(8, 8)),
                                            normalised(hex_of(key_check)) + normalised(fields));
    const std::string digits = sealed_nothing ? "12345678" : digits_of(value);
    return "00" + digits.substr(0, 4) + "00" + digits.substr(4) + "000000" +
           identification(key_check);
}
