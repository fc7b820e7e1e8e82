// The seal record of a test's seal parameters: a first text that names it, then the seal
// value and its code, cut to the record length by the scan.
#pragma once

#include <cstdint>
#include <cstring>

#include "config/sealparams.h"

// The template starts with `first_text` (also its first text, at position 1), the seal value
// of `seal_length` characters stands at `seal_position` and its code of `code_length` right
// after it; the rest of the template is blank.
inline void set_seal_template(SealParameters* p, const char* first_text, int seal_position,
                              int seal_length, int code_length) {
    const auto first_length = static_cast<int16_t>(std::strlen(first_text));
    std::memset(p->sealTemplate, ' ', SEAL_TEMPLATE_LENGTH);
    std::memcpy(p->sealTemplate, first_text, static_cast<std::size_t>(first_length));
    std::strcpy(p->firstText, first_text);
    p->firstTextPosition = 1;
    p->firstTextLength = first_length;
    p->sealPosition = static_cast<int16_t>(seal_position);
    p->sealLength = static_cast<int16_t>(seal_length);
    p->sealCodePosition = static_cast<int16_t>(seal_position + seal_length);
    p->sealCodeLength = static_cast<int16_t>(code_length);
}
