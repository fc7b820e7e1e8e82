// The seal of an outgoing data file: the customer's seal key and the sealed fields of the
// file turned into a 25-character seal text by the message authenticator, through one
// entry with three operations.
//
// Every byte of the key and of the data is first normalised: blank, ! " % & ' ( ) * + , -
// . / 0-9 : ; < = > ? A-Z and _ stay, a-z become capitals, every other byte (the national
// letters included) becomes a blank.
#pragma once

#include <cstddef>

#include "maa.h"

// Operations of seal_module.
constexpr char SEAL_OPEN = 'E';
constexpr char SEAL_DATA = ' ';
constexpr char SEAL_CLOSE = 'C';

// Results of seal_module.
constexpr int SEAL_OK = 0;
constexpr int SEAL_UNKNOWN_OPERATION = 4;
constexpr int SEAL_WRONG_STATE = 5;  // open while not closed, close while closed
constexpr int SEAL_NO_DATA = 6;      // data while closed, or a close that gives the test seal

// The key text: the stored part of the seal key (30 characters) and the part typed at the
// send (5). Characters 1-8 and 9-16 are the authenticator's key words in hexadecimal.
constexpr int SEAL_KEY_LENGTH = 35;
constexpr int SEAL_MASK_LENGTH = 7;
constexpr int SEAL_TEXT_LENGTH = 25;  // written with a terminator: 26 bytes

// The module's states; a new session is closed.
enum SealState { SEAL_CLOSED = 0, SEAL_OPENED = 1, SEAL_RECEIVING = 2 };

constexpr int SEAL_IDENTIFICATION_LENGTH = 7;

// One seal session: the sealing of one outgoing file (the scan owns it), or one check of a
// key. It holds the authenticator's state under the key between the open and the close,
// so its owner wipes it (seal_wipe) once done. A value-initialised session is closed.
struct SealSession {
    SealState state = SEAL_CLOSED;
    char identification[SEAL_IDENTIFICATION_LENGTH + 1] = "";
    MaaState maa{};
};

// The one entry of the seal module, on `seal`; no other session is touched.
//
// SEAL_OPEN, buffer = the SEAL_KEY_LENGTH characters of the key text (length not used):
//   when closed, computes the identification text (check characters of the key and of the
//   normalisation table, then "171 "), starts the authenticator under the key and opens;
//   the key text's first 16 characters are overwritten with blanks and the module keeps
//   no copy of them. Returns 0. When not closed: blanks the buffer's first 8 characters,
//   closes the module and returns 5.
// SEAL_DATA, `length` bytes of field data in buffer: when opened or receiving, adds them to
//   the sealed message and returns 0; when closed returns 6 and stays closed.
// SEAL_CLOSE, buffer = a SEAL_MASK_LENGTH-character mask (at least 26 bytes of room): when
//   data came, writes the seal text "00dddd00dddd000000" + the identification text, each
//   character of the latter kept where the mask holds "x" and "0" elsewhere, a terminator
//   after it, closes and returns 0. When opened without data: writes the fixed test seal
//   (characters 3-6 "1234", 9-12 "5678"), closes and returns 6. When closed: returns 5,
//   buffer untouched.
// Any other operation: closes the module and returns 4.
int seal_module(SealSession& seal, char operation, int length, char* buffer);

// Overwrites n bytes with `fill` in a way the compiler cannot leave out, for key texts that
// are no longer needed.
void seal_wipe(void* bytes, std::size_t n, unsigned char fill = 0);
