#include "seal_key_gate.h"

#include <cstdio>
#include <cstring>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "seal.h"
#include "seal_key_check.h"
#include "state/settings.h"
#include "state/transfer_record.h"

bool seal_needed() {
    const unsigned char kind =
        config_upper(static_cast<unsigned char>(processing_info.kindLetter[0]));
    return kind == 'S' || kind == 'X';
}

bool seal_date_passed(const char* today) {
    return std::strncmp(today, settings.sigilldatum, SEAL_DATE_LENGTH) > 0;
}

int typed_seal_key_ok(const char* completion, const char* check) {
    char key[sizeof settings.sigillnyckel + sizeof SealKeySource::completion +
             sizeof SealKeySource::check];
    std::snprintf(key, sizeof key, "%s%.5s%.1s", settings.sigillnyckel, completion, check);
    const bool right = check_digit_ok(key) == 0;
    seal_wipe(key, sizeof key);
    return right ? 0 : -1;
}
