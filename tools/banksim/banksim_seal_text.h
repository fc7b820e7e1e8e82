// The seal text the bank expects of a file: 25 characters, "00", four digits, "00", four
// digits, "000000" and seven characters that identify the key and the character table.
//
// Every byte of the key and of the sealed fields enters as its normalised character:
// blanks, digits, capitals and the marks ! " % & ' ( ) * + , - . / : ; < = > ? _ stand for
// themselves, small letters become capitals, and everything else (national letters
// included) a blank. The key's first 16 characters are the authenticator's key (J, K) in
// hexadecimal; the key's check value under the zero key leads the message.
#pragma once

#include <string>

constexpr size_t SEAL_KEY_CHARS = 35;
constexpr size_t SEAL_TEXT_CHARS = 25;

// The character a byte is sealed as.
char seal_normalised(unsigned char byte);

// The seal of `fields` (the sealed fields one after the other) under the 35-character key.
// With `sealed_nothing` (no field rule applied) the digits are the fixed 1234 and 5678 of
// a seal over nothing.
std::string seal_text(const std::string& key, const std::string& fields, bool sealed_nothing);
