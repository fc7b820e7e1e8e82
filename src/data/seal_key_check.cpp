#include "seal_key_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/date_check.h"
#include "platform/cp437.h"
#include "seal.h"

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

static const char* const BADLY_FILLED = "Felaktigt ifylld sigillnyckel!"_cp;
static const char* const BAD_DATE = "Felaktigt datum för sigillnyckeln!"_cp;

// The rules for the fields as they stand, before the mask is looked at.
static const char* key_fields_refusal(const SealKeyFields& f, bool* new_key) {
    if (std::strcmp(f.stored_part, "******************************") == 0) {
        return filled(f.date) ? nullptr : BADLY_FILLED;
    }
    if (filled(f.date) &&
        (has_blank(f.stored_part) || has_blank(f.completion) || !filled(f.check_character))) {
        return BADLY_FILLED;
    }
    if (filled(f.check_character)) {
        *new_key = true;
        // The whole key is a secret: it is put together in a buffer that is wiped after use.
        char key[SEAL_KEY_TEXT_MAX + 1];
        std::snprintf(key, sizeof key, "%s%s%s", f.stored_part, f.completion, f.check_character);
        const bool blank_inside = has_blank(key);
        const bool check_ok = check_digit_ok(key) == 0;
        seal_wipe(key, sizeof key);
        if (blank_inside) return BADLY_FILLED;
        if (!check_ok) return "Felaktig checksiffra angiven för sigillnyckeln!"_cp;
        if (!filled(f.date)) return BAD_DATE;
    }
    if (!has_digit(f.stored_part) && !has_digit(f.completion) && !filled(f.check_character)) {
        return nullptr;
    }
    return filled(f.date) ? nullptr : BAD_DATE;
}

const char* seal_key_fields_refusal(const SealKeyFields& f, bool* new_key) {
    const char* refusal = key_fields_refusal(f, new_key);
    // Typing over part of the masked key would otherwise store the mask with the new part.
    if (!refusal && *new_key && std::strchr(f.stored_part, '*')) refusal = BADLY_FILLED;
    return refusal;
}

const char* seal_date_refusal(const char* date, const char* sysdate) {
    const bool blank = date[std::strspn(date, " ")] == '\0';
    return blank || check_report_date(date, sysdate) == 0 ? nullptr : BAD_DATE;
}
