// The scrambling of the stored seal key: the settings file holds it scrambled, with the
// seal date as scrambling key.
#pragma once

enum ScrambleDirection { SCRAMBLE, UNSCRAMBLE };

constexpr int SCRAMBLE_KEY_LENGTH = 8;

// Scrambles or unscrambles text in place, character by character up to its terminator,
// with the 8-character key (a seal date such as "93-12-31"; characters past the key's
// terminator count as blanks). A text that begins with a blank or "_" is an unset key and
// stays unchanged. The length of the text never changes. Returns 0.
int scramble_text(char* text, const char* key, ScrambleDirection direction);

// True when the text, once scrambled with key, is still one line of a text file: no
// terminator, line feed, carriage return or Ctrl-Z among its scrambled characters. Holds
// for every text of seal_key_character_ok characters and every date the forms accept.
bool scrambled_text_fits_line(const char* text, const char* key);
