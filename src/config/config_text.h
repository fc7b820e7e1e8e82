// Text helpers shared by the readers of the configuration files: letter case, prefixes
// and decimal numbers as those files use them.
#pragma once

#include <cstddef>
#include <cstdint>

// The upper-case form of a code page 437 character: ASCII letters and the accented
// letters that have both forms in the code page (å Å, ä Ä, ö Ö, é É ...); any other
// character is returned unchanged.
unsigned char config_upper(unsigned char c);

// True when the first n characters of a and b are equal without regard to letter case;
// the comparison ends early, with true, where both have their terminator.
bool config_equal_n(const char* a, const char* b, std::size_t n);

// True when text begins with prefix, letters compared without regard to case.
bool config_has_prefix(const char* text, const char* prefix);

// The decimal number at the start of text[0..length): an optional sign, then digits; 0
// when there are no digits. Values beyond the 16-bit range are held at its limits.
int16_t config_number(const char* text, std::size_t length);

// Copies the first n characters of text (fewer when it ends sooner) to dest and
// terminates them there; dest has room for n + 1.
void config_copy_cut(char* dest, const char* text, std::size_t n);
