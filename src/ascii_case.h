// Comparisons that ignore the case of the letters A-Z, the way the program compares names,
// kind letters, service codes and key words. Bytes outside A-Z and a-z compare as they are.
#pragma once

#include <cstddef>

// The capital of an ASCII letter; every other byte unchanged.
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the first n characters of a and b (the whole texts when n is left out) agree
// without regard to letter case; a terminator in both ends the comparison early. Reads
// neither text beyond its terminator.
constexpr bool equal_ignoring_case(const char* a, const char* b,
                                   std::size_t n = static_cast<std::size_t>(-1)) {
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}
