// Conversion between code page 437 and the 7-bit Swedish variant of ISO 646 in which the
// bank's data service works: byte buffers in place, and whole files byte for byte.
//
// In the 7-bit set the positions of @ [ \ ] ^ ` { | } ~ carry É Ä Ö Å Ü é ä ö å ü.
#pragma once

// Converts count bytes of buffer in place to the 7-bit set: the ten Swedish letters become
// their 7-bit characters, every other byte of 0x80 or more becomes "$", the rest stay.
// Returns count.
int to_7bit_bytes(char* buffer, int count);

// Converts count bytes of buffer in place from the 7-bit set: the ten 7-bit characters
// become the Swedish letters of code page 437, every other byte stays. Returns count.
int from_7bit_bytes(char* buffer, int count);

// Converts the file `source` into `destination` byte for byte: every byte becomes one byte,
// so line ends, lone line feeds and Ctrl-Z stay where they stand, and the output has the
// size of the source. When the two paths name the same file (letter case ignored) the
// conversion runs in place through konvfil.tmp in the source's directory; otherwise the
// source is deleted once the destination is written.
// Returns 0; -1 when writing the output failed, -2 when reading the source failed (the
// source is untouched after either); -3 when the source or the output cannot be opened;
// -5 when deleting the source or renaming the output failed (the converted data then stay
// in the output, konvfil.tmp for an in-place conversion); CONVERSION_STOPPED when the
// cancel key or a stop signal came (looked at before every piece read; the source is
// untouched).
constexpr int CONVERSION_STOPPED = -7;
int convert_to_7bit(const char* source, const char* destination);
int convert_from_7bit(const char* source, const char* destination);

// The last step of a file conversion: deletes `source` and, when in_place, renames
// `written` to the source's name. Returns 0, or -1 when the delete or the rename failed.
int finish_conversion(const char* source, const char* written, bool in_place);
