// Checks of a typed seal key: the check character, and the consistency of the seal key
// fields of the user settings form.
#pragma once

// 0 when the last character of `key` is the right check character for the others, -1
// otherwise (a modulus-10 check with weights 2 and 1 from the left, in 16-bit arithmetic).
int check_digit_ok(const char* key);

// The seal key fields of the user settings form: the stored part (30 characters, or 30
// asterisks for a stored key shown masked), the completion (5), the check character (1)
// and the last valid date (8).
struct SealKeyFields {
    const char* stored_part;
    const char* completion;
    const char* check_character;
    const char* date;
};

// 0 when the fields are acceptable; otherwise shows the reason with
// show_message_and_wait and returns -1. *new_key is set when a complete new key was typed
// (the check character filled), and left alone otherwise.
int check_seal_key_texts(const SealKeyFields& fields, bool* new_key);
