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

// nullptr when the fields are acceptable, otherwise the message that tells why (code page
// 437). *new_key is set when a complete new key was typed (the check character filled),
// and left alone otherwise. A new key that still holds an asterisk of the mask in its
// stored part is refused.
const char* seal_key_fields_refusal(const SealKeyFields& fields, bool* new_key);

// nullptr when the last valid date "yy-mm-dd" is blank or a real date (the century of
// `sysdate`, "yyyy-mm-dd", deciding leap years), otherwise the message that tells why.
const char* seal_date_refusal(const char* date, const char* sysdate);
