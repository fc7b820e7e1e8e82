// A transfer from the command line: send, fetch or mail, run through the same commands
// as the screen's F2, F3 and F6, dialled again after "Upptaget!" or "Inget svar!" when
// asked to.
#pragma once

#include "cli_options.h"
#include "state/transfer_record.h"

// Runs the transfer of options.command in the home directory already found, with the
// settings loaded. Returns the exit status: 0, 2 when a secret or a question cannot be
// had, else 10 + the group of the ErrorCode.
int cli_run_transfer(const CliOptions& options);

// The fields of the transfer as F2 and the fetch form leave them: the file name of
// `request` (at most 47 characters), a send (or its check) dated with the day the program
// started, a fetch with the date asked for (blanks for none); the mailbox fetch finds them
// as F6 does right after the start. Returns 0, or -1 after telling why on standard error.
int cli_set_transfer_fields(const CliOptions& options, TransferRequest* request);
