// The transfer commands as both faces run them: each one journaled (journal.h) from its
// outcome, and with the secrets of the transfer kept out of the line trace.
#pragma once

#include <string>

#include "state/transfer_record.h"

// The Transfer of `command` started now by the face `via` ("screen" or "command"), with
// its files and journal in the home directory `home`.
Transfer transfer_start(TransferCommand command, const char* via, const char* home);

// Runs the command of `transfer` (run_transfer) and appends one journal line made from its
// outcome alone, whatever the result. Returns the command's result; a journal that cannot
// be written is reported (transfer.report) and changes nothing else.
int journaled_transfer(Transfer& transfer);

// Ends `transfer` now: its end time. The outcome is the one its run left.
void transfer_end(Transfer& transfer);

// Wipes the seal key's completion and check character: blank again.
void transfer_forget_seal_key(SealKeySource* key);

// Wipes the secrets that a face keeps for its transfers, or that a transfer holds once it
// has ended: the password and the seal key (as transfer_forget_seal_key).
void transfer_forget_secrets(TransferRequest* request, SealKeySource* key);

// The journal line of an ended transfer (one JSON object and a line feed), as the journal
// holds it; for the command line's --json.
std::string transfer_json_line(const Transfer& transfer);
