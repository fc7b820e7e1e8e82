#include "seal_key_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "seal.h"
#include "state/messages.h"

int check_digit_ok(const char* key) {
    const std::size_t n = std::strlen(key);
    if (n == 0) return -1;
    auto value = [](char c) { return static_cast<uint16_t>(static_cast<unsigned char>(c) - '0'); };
    uint16_t sum = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const uint16_t v = value(key[i]);
        if (i % 2 == 0) {
            sum = static_cast<uint16_t>(sum + 2 * v);
            if (v > 4) sum = static_cast<uint16_t>(sum - 9);
        } else {
            sum = static_cast<uint16_t>(sum + v);
        }
    }
    const uint16_t expected = static_cast<uint16_t>((10 - sum % 10) % 10);
    return value(key[n - 1]) == expected ? 0 : -1;
}

// Room for the 30 stored characters, the 5 of the completion and the check character.
constexpr std::size_t SEAL_KEY_TEXT_MAX = 36;

static bool filled(const char* field) {
    return field[0] != ' ' && field[0] != '\0';
}

static bool has_blank(const char* field) {
    return std::strchr(field, ' ') != nullptr;
}

static bool has_digit(const char* field) {
    return std::strpbrk(field, "0123456789") != nullptr;
}

static int refuse(const char* message) {
    show_message_and_wait(message);
    return -1;
}

int check_seal_key_texts(const SealKeyFields& f, bool* new_key) {
    const char* const badly_filled = "Felaktigt ifylld sigillnyckel!"_cp;
    const char* const bad_date = "Felaktigt datum för sigillnyckeln!"_cp;
    if (std::strcmp(f.stored_part, "******************************") == 0) {
        return filled(f.date) ? 0 : refuse(badly_filled);
    }
    if (filled(f.date) &&
        (has_blank(f.stored_part) || has_blank(f.completion) || !filled(f.check_character))) {
        return refuse(badly_filled);
    }
    if (filled(f.check_character)) {
        *new_key = true;
        // The whole key is a secret: it is put together in a buffer that is wiped after use.
        char key[SEAL_KEY_TEXT_MAX + 1];
        std::snprintf(key, sizeof key, "%s%s%s", f.stored_part, f.completion, f.check_character);
        const bool blank_inside = has_blank(key);
        const bool check_ok = check_digit_ok(key) == 0;
        seal_wipe(key, sizeof key);
        if (blank_inside) return refuse(badly_filled);
        if (!check_ok) return refuse("Felaktig checksiffra angiven för sigillnyckeln!"_cp);
        if (!filled(f.date)) return refuse(bad_date);
    }
    if (!has_digit(f.stored_part) && !has_digit(f.completion) && !filled(f.check_character)) {
        return 0;
    }
    return filled(f.date) ? 0 : refuse(bad_date);
}
