// A transfer from the command line: send, fetch or mail, run through the same commands
// as the screen's F2, F3 and F6, dialled again after "Upptaget!" or "Inget svar!" when
// asked to.
#pragma once

#include "cli_options.h"

// Runs the transfer of options.command in the home directory already found, with the
// settings loaded. Returns the exit status: 0, 2 when a secret or a question cannot be
// had, else 10 + the group of the ErrorCode.
int cli_run_transfer(const CliOptions& options);
