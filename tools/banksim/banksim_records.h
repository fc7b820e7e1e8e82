// The records the bank reads and writes: the program's logon, address, file end, end and
// logoff records, the bank's answers (its own logon record, address, file end and end,
// letter lines, reconciliation lines, logoff), and the program's turn of a send taken
// apart record by record. Every record begins with "%" and a kind number; data records
// never do. Offsets below count from 0.
#pragma once

#include <string>

constexpr int RECORD_BYTES = 80;        // logon, logoff, letter and reconciliation records
constexpr int RECORD_LENGTH_MAX = 256;  // data records, and the records padded to them
constexpr int LETTER_TEXT_BYTES = 76;   // text of a letter line, after "%004"

// The kind number of a record that begins with "%" and a digit (the digits after "%", at
// most three), or -1 for a data record.
int record_kind(const std::string& record);

// The seven-digit count at offset, or -1 when the record is too short for it or they are
// not all digits.
long record_count(const std::string& record, size_t offset);

// A logon record as the program sends it.
struct Logon {
    std::string customer;    // 4..13, trailing blanks removed
    std::string password;    // 14..19, exactly as sent (blank-padded)
    bool receiving = false;  // 20 is "1": a fetch or the mailbox, "0": a send
    std::string service;     // 21..23 up to a zero byte, trailing blanks removed
    bool mailbox = false;    // the service is "DIS" (letter case ignored)
    std::string date;        // 24..29, the reporting date yymmdd or blanks
    bool refetch = false;    // 31 is "1"
    std::string parameter;   // 42..51, the service parameter of a fetch
};

// Reads a logon record (at least 80 bytes, beginning "%001"). Returns 0, or -1 when the
// record is none (*logon unchanged).
int logon_parse(const std::string& record, Logon* logon);

// The program's turn of a send, taken apart.
struct SendTurn {
    Logon logon;
    std::string parameter;    // of the address record (4..13)
    long address_count = -1;  // of the address record (31..37), -1 when unreadable
    std::string data;         // the data records as they came, one after the other
    long data_records = 0;
    long file_end_count = -1;  // of the file end record
    long end_count = -1;       // of the end record
    Logon mailbox_logon;       // the mailbox logon that ends the turn
};

// Takes apart the turn of a send whose data records are record_length bytes long: logon
// (80 bytes), address, data records, file end and end (record_length bytes each, the
// control records cut or padded to that length), and the mailbox logon (80 bytes) that
// ends the turn. Returns 0, or -1 with *why telling what did not fit (*turn_out partly
// filled).
int send_turn_parse(const std::string& turn, int record_length, SendTurn* turn_out,
                    std::string* why);

// The text in code page 437: UTF-8 is read as such, a byte that starts no valid sequence
// is taken as a code page 437 byte already, a character that code page 437 lacks becomes
// "?".
std::string text_to_cp437(const std::string& text);

// The text in the bank's 7-bit character set: text_to_cp437, then the code page 437
// letters become their 7-bit characters and any other byte outside ASCII "$".
std::string text_to_7bit(const std::string& text);

// `record` cut or padded with blanks to length bytes.
std::string record_fit(std::string record, size_t length);

// The bank's records. Texts are given in the 7-bit set; numbers are written "%07ld".
// The bank's logon record that opens its answer to a fetch (80 bytes).
std::string record_bank_logon(const std::string& customer, const std::string& service,
                              const std::string& date);
// Address record: the service parameter at 4..13 and the count at 31..37, cut or padded
// to length.
std::string record_address(const std::string& parameter, long count, size_t length);
// File end (kind 22) or end (kind 2) record with the count at 4..10, cut or padded to
// length.
std::string record_counted(int kind, long count, size_t length);
// Logoff record (80 bytes).
std::string record_logoff();
// Letter line (80 bytes): "%004" and up to 76 bytes of text, blank-padded.
std::string record_letter(const std::string& text);
// Reconciliation line (80 bytes): "%005", the service at 4..6, the date yymmdd at 7..12,
// the count sent (as the customer gave it) at 14..20 and the count received at 21..27.
std::string record_reconciliation(const std::string& service, const std::string& date, long sent,
                                  long received);
