// Filling the fixed-width text fields of the Settings and of a transfer's request as the
// forms leave them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

// Copies `text` into the field, padded with blanks to its width (cut to it when longer).
template <std::size_t N>
void set_field(char (&field)[N], const char* text) {
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}
