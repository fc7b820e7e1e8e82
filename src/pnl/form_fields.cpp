#include "form_fields.h"

#include "state/settings.h"

namespace {

// Every character from 1 to 255 that a seal key may hold, and the terminator.
struct SealKeyCharacters {
    char text[256] = {};
    SealKeyCharacters() {
        int n = 0;
        for (int c = 1; c < 256; ++c) {
            if (seal_key_character_ok(static_cast<unsigned char>(c)))
                text[n++] = static_cast<char>(c);
        }
    }
};

const SealKeyCharacters table;

}  // namespace

const char* const form_fields::seal_key_characters = table.text;
