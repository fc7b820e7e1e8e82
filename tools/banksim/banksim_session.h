// The bank's data service for one call: what it makes of each turn of the program and
// what it answers.
//
// - A logon from an unknown customer, with a wrong password, for a service the customer
//   does not have, or a turn that does not have the form of a send, a fetch or a mailbox
//   fetch, is refused: a letter line telling why, then the logoff record.
// - A send (logon, address, data records, file end, end, mailbox logon) is stored as it
//   came; the bank checks the counts of the address, file end and end records against the
//   records received, and the seal when the service is sealed and the bank has the
//   customer's seal key. Its findings become a letter and a reconciliation line in the
//   customer's mailbox, and the answer is the mailbox.
// - A fetch gets the bank's logon record, the address record, the records of the prepared
//   file chosen by service and reporting date (the oldest one not yet fetched; with
//   refetch also one already fetched), the file end record, and then the address record
//   of the next file when more are waiting, else the end record. With nothing to fetch
//   the file has no records.
// - A mailbox fetch gets every waiting letter line and reconciliation line, a count
//   record (kind 22) and the end record.
// - The logoff gets no answer.
// What was served counts as delivered (letters moved aside, the fetched file marked) only
// once the program has acknowledged the bank's whole turn.
//
// The bank expects nothing more of a call once the program has logged off, and once its
// answer to a fetch or its refusal (which ends with the bank's own logoff) has been
// acknowledged: the program sends no logoff after those. `finished` then says so.
#pragma once

#include <string>
#include <vector>

#include "banksim_config.h"
#include "platform/bios.h"

struct BankSession {
    const BankConfig* config = nullptr;
    std::string root;                          // the data folder
    const CustomerConfig* customer = nullptr;  // logged on in this call
    std::vector<std::string> serving_mail;     // mailbox files in the answer on its way
    std::string serving_file;                  // prepared file in the answer on its way
    bool logged_off = false;
    bool finishing = false;  // the answer on its way is the last of the call
    bool finished = false;   // the bank expects nothing more of this call
    int turns = 0;
};

// A new call for the bank of `config` with its data folder `root`.
void session_start(BankSession* session, const BankConfig* config, const std::string& root);

// The program's turn. Returns 1 with the bank's answer in *answer, or 0 when the bank
// does not answer (after the logoff).
int session_turn(BankSession* session, const std::string& turn, const BiosTime& when,
                 std::string* answer);

// The program has acknowledged the bank's last answer to its end: what it served is
// delivered.
void session_delivered(BankSession* session);

// The call has ended; an answer not acknowledged stays undelivered.
void session_end(BankSession* session);
