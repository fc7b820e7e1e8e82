// The settings file: a text file of key lines, each followed by its value line (eight
// rows for "menyfiler"). Loading it, and saving one group of it while the two other
// groups keep what the file holds.
#pragma once

#include "platform/dos.h"
#include "state/settings.h"

// Longest line the readers take at once.
constexpr int SETTINGS_LINE_MAX = 99;

// Reads program_session.home_directory + file_name into s: each of the 15 keys found (letters
// compared without regard to case; a line that begins with a key is that key) gives its field the
// next line, cut to the field's width; a later occurrence wins; missing keys leave their
// fields alone; a value the end of the file cuts off leaves its field empty. Sets
// s->sigilldatum to "  -  -  " first, and unscrambles s->sigillnyckel with the seal date
// when the file has a "sigilldatum" key. Returns 0, or -1 with error_code 303 when the
// file cannot be opened (then only the seal date has changed).
int load_settings(const char* file_name, Settings* s);

// Rewrite program_session.home_directory + file_name with the 15 keys in their order: the values of
// one group from s, those of the two other groups exactly as the file holds them (empty when
// missing). The user save writes the seal key scrambled with s->sigilldatum; s stays as it
// is. The new file replaces the old one only once it is written whole, with the old
// file's permissions. Returns 0, or -1 with error_code 303 when the file cannot be read,
// is read-only, cannot be written whole, or (user save) holds a seal key that would not
// stay one line once scrambled; the file then keeps its contents byte for byte.
int save_communication_settings(const char* file_name, Settings* s);
int save_user_settings(const char* file_name, Settings* s);
int save_sync_settings(const char* file_name, Settings* s);

// Reads characters from file into buf until a line feed (consumed, not stored), the end
// of the file, or n - 1 characters stored, and terminates them; the rest of a longer line
// is left for the next call. Returns the number of characters stored, or -1 when the end
// of the file was met (the text before it is stored all the same). n must be at least 2
// for the read to move on; below 1 nothing is read or stored and the result is -1.
int read_settings_line(char* buf, int n, DosFile* file);
