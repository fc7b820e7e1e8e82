// `sandrova check FILE`: what a send of FILE would do before it dials, without the line.
#pragma once

#include "cli_options.h"

// Runs the send's own preparation of options.argument in the home directory already
// found, with the settings loaded: the processing information, the seal key step (from
// options.seal_file; never asked on the terminal), the direction and the scan with its
// warnings. Then prints the records the send would send, the total amount for a file that
// carries amounts, and for a sealed file the seal it would carry, or that it needs the
// seal key to tell; with options.json its journal-shaped object on standard output. The
// home directory is held as a send holds it; the port is never opened, nothing is
// journaled, and the prepared file is removed (kept in test mode). Returns the exit status:
// 0 when the send would go ahead, 2 for a bad argument or seal file, else 10 + the group of
// the ErrorCode the send would fail with (14 for a home another program holds).
int cli_check(const CliOptions& options);
