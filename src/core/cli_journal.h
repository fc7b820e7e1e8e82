// `sandrova journal`: the journal of transfers as a readable table.
#pragma once

#include <string>

// Prints the entries of program_session.home_directory + journal.jsonl from the day `since`
// (yyyy-mm-dd,
// "" for all) on: one row each with the time, the face, the command, the file, the
// service, the records sent and received, the amount, the bank's count, the mailbox
// lines and the result with its message. Returns the exit status: 0 (also for a journal
// that does not exist yet), 13 when it cannot be read.
int cli_journal(const std::string& since);
