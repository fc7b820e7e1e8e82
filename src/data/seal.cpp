#include "seal.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "maa.h"

namespace {

using ByteTable = std::array<unsigned char, 256>;

// The characters that enter the authenticator as they are; a-z become capitals and every
// other byte a blank.
constexpr const char SEALED_AS_IS[] = " !\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_";

constexpr ByteTable make_normalisation() {
    ByteTable table{};
    for (std::size_t b = 0; b < 256; ++b) table[b] = ' ';
    for (const char* p = SEALED_AS_IS; *p; ++p) {
        table[static_cast<unsigned char>(*p)] = static_cast<unsigned char>(*p);
    }
    for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
    return table;
}

constexpr ByteTable NORMALISED = make_normalisation();

constexpr int IDENTIFICATION_LENGTH = SEAL_IDENTIFICATION_LENGTH;

unsigned char normalised(char c) {
    return NORMALISED[static_cast<unsigned char>(c)];
}

// A value 0..31 as one digit 0-9, A-V.
char base32_digit(std::uint32_t value) {
    return "0123456789ABCDEFGHIJKLMNOPQRSTUV"[value & 31];
}

// The authenticator under the all-zero key over n bytes, as one block without chaining.
std::uint32_t zero_key_check(MaaState& maa, const unsigned char* bytes, int n) {
    maa_prelude(maa, 0, 0);
    maa_reset(maa);
    std::memcpy(maa.buffer, bytes, static_cast<std::size_t>(n));
    return maa_block(maa, n / 4, 0, 0);
}

// Check value of the key text: its 35 normalised characters and the first once more.
std::uint32_t key_check(MaaState& maa, const char* key) {
    unsigned char bytes[SEAL_KEY_LENGTH + 1];
    for (int i = 0; i < SEAL_KEY_LENGTH; ++i) bytes[i] = normalised(key[i]);
    bytes[SEAL_KEY_LENGTH] = bytes[0];
    const std::uint32_t check = zero_key_check(maa, bytes, sizeof bytes);
    seal_wipe(bytes, sizeof bytes, 0);
    return check;
}

// One MAA key word from 8 hexadecimal characters of the key text.
std::uint32_t key_word(const char* hex) {
    char digits[9];
    std::memcpy(digits, hex, 8);
    digits[8] = '\0';
    const std::uint32_t word = hex_to_word(digits);
    seal_wipe(digits, sizeof digits, 0);
    return word;
}

int open(SealSession& seal, char* key) {
    if (seal.state != SEAL_CLOSED) {
        std::memset(key, ' ', 8);
        seal.state = SEAL_CLOSED;
        return SEAL_WRONG_STATE;
    }
    MaaState& maa = seal.maa;
    const std::uint32_t key_value = key_check(maa, key);
    // The table check also overwrites the key text's bytes in the authenticator's buffer.
    const std::uint32_t table_value = zero_key_check(maa, NORMALISED.data(), NORMALISED.size());
    char* id = seal.identification;
    std::memcpy(id, "   171 ", IDENTIFICATION_LENGTH + 1);
    id[0] = base32_digit(key_value >> 5);
    id[1] = base32_digit(key_value);
    id[2] = base32_digit(table_value);

    std::uint32_t j = key_word(key);
    std::uint32_t k = key_word(key + 8);
    seal_wipe(key, 16, ' ');
    maa_prelude(maa, j, k);
    seal_wipe(&j, sizeof j, 0);
    seal_wipe(&k, sizeof k, 0);
    maa_reset(maa);
    maa.count = 0;
    maa.block_number = 1;

    // The message begins with the key's check value in hexadecimal.
    const MaaHex check = word_to_hex(key_value);
    for (int i = 0; i < 8; ++i) maa_add_byte(maa, normalised(check.text[i]));
    seal.state = SEAL_OPENED;
    return SEAL_OK;
}

int add_data(SealSession& seal, int length, const char* data) {
    if (seal.state == SEAL_CLOSED) return SEAL_NO_DATA;
    for (int i = 0; i < length; ++i) maa_add_byte(seal.maa, normalised(data[i]));
    seal.state = SEAL_RECEIVING;
    return SEAL_OK;
}

// The eight decimal digits of a value: its decimal hex digits in order, then its letters
// A-F as 0-5.
void seal_digits(std::uint32_t value, char digits[8]) {
    const MaaHex hex = word_to_hex(value);
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (hex.text[i] <= '9') digits[n++] = hex.text[i];
    }
    for (int i = 0; i < 8; ++i) {
        if (hex.text[i] >= 'A') digits[n++] = static_cast<char>(hex.text[i] - 17);
    }
}

int close(SealSession& seal, char* buffer) {
    if (seal.state == SEAL_CLOSED) return SEAL_WRONG_STATE;
    char id[IDENTIFICATION_LENGTH + 1];
    for (int i = 0; i < IDENTIFICATION_LENGTH; ++i) {
        id[i] = buffer[i] == 'x' ? seal.identification[i] : '0';
    }
    id[IDENTIFICATION_LENGTH] = '\0';
    char d[8];
    seal_digits(maa_finish(seal.maa), d);
    const bool no_data = seal.state == SEAL_OPENED;
    if (no_data) std::memcpy(d, "12345678", 8);
    std::snprintf(buffer, SEAL_TEXT_LENGTH + 1, "00%.4s00%.4s000000%s", d, d + 4, id);
    seal.state = SEAL_CLOSED;
    return no_data ? SEAL_NO_DATA : SEAL_OK;
}

}  // namespace

// The stores go through a volatile pointer, so they are made even where the compiler sees
// no later read.
void seal_wipe(void* bytes, std::size_t n, unsigned char fill) {
    auto* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < n; ++i) p[i] = fill;
}

int seal_module(SealSession& seal, char operation, int length, char* buffer) {
    switch (operation) {
        case SEAL_OPEN:
            return open(seal, buffer);
        case SEAL_DATA:
            return add_data(seal, length, buffer);
        case SEAL_CLOSE:
            return close(seal, buffer);
        default:
            seal.state = SEAL_CLOSED;
            return SEAL_UNKNOWN_OPERATION;
    }
}
