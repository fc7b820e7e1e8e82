// `sandrova journal`: the journal of transfers as a readable table, or as its JSON lines.
#pragma once

#include "cli_options.h"

// Prints the entries of home_directory + journal.jsonl from the day options.since
// (yyyy-mm-dd, "" for all) on. As a table: one row each with the time, the face, the
// command, the file (its base name, its whole path with options.wide; never cut), the
// service, the records sent and received, the amount, the bank's count, the mailbox lines
// and the result with its message. With options.json: the journal's lines as they stand,
// one JSON object a line. A torn last line is passed over; other damaged lines too, with a
// count on standard error. Returns the exit status: 0 (also for a journal that does not
// exist yet), 13 when it cannot be read.
int cli_journal(const CliOptions& options);
