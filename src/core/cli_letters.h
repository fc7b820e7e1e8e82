// The local mailbox from the command line: the list the F5 menu shows, or one letter or
// report printed. Nothing is deleted.
#pragma once

#include <string>

// With an empty name: lists the mailbox as the F5 menu does (reports from the top,
// newest first, then the letters). With a name (brev.NNN or avst.NNN): prints that file
// in the terminal's character set. Returns the exit status: 0, 2 for a name that is no
// mailbox file's, 13 when the mailbox is empty or unreadable or the file is missing.
int cli_letters(const std::string& name);
