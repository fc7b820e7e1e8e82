// The transfer commands as both faces run them: each one journaled (journal.h) from its
// outcome, and with the secrets of the transfer kept out of the line trace.
#pragma once

#include "state/transfer_record.h"

// The Transfer of `command` started now by the face `via` ("screen" or "command"), with
// its files and journal in the home directory `home`.
Transfer transfer_start(TransferCommand command, const char* via, const char* home);

// Runs the command of `transfer` (run_transfer) and appends one journal line made from its
// outcome alone, whatever the result. Returns the command's result; a journal that cannot
// be written is reported (transfer.report) and changes nothing else.
int journaled_transfer(Transfer& transfer);
