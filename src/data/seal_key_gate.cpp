#include "seal_key_gate.h"

#include <cstdio>
#include <cstring>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "seal.h"
#include "seal_key_check.h"
#include "state/settings.h"

bool seal_needed() {
    const unsigned char kind =
        config_upper(static_cast<unsigned char>(processing_info.kindLetter[0]));
    return kind == 'S' || kind == 'X';
}

bool seal_date_passed(const char* today) {
    return std::strncmp(today, settings.sigilldatum, SEAL_DATE_LENGTH) > 0;
}

int typed_seal_key_ok() {
    char key[sizeof settings.sigillnyckel + sizeof settings.seal_key_completion +
             sizeof settings.seal_key_check];
    std::snprintf(key, sizeof key, "%s%s%s", settings.sigillnyckel, settings.seal_key_completion,
                  settings.seal_key_check);
    const bool right = check_digit_ok(key) == 0;
    seal_wipe(key, sizeof key);
    return right ? 0 : -1;
}
