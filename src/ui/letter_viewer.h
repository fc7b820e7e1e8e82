// The letter viewer: a letter or reconciliation report of the local mailbox chosen from
// the mailbox menu, shown in the output window and deleted when the user confirms twice.
#pragma once

// Room for a chosen name: twelve characters and the terminator, and one spare.
constexpr int MAILBOX_NAME_BUFFER = 14;

// Lists the mailbox in the menu MBOXMENU (reports from the top line, newest first;
// letters from the bottom line up, newest last) and lets the user choose a line; a click
// outside the menu gives the mouse-outside notice and function keys are ignored. Returns 0
// with the chosen name in `name`; otherwise -1 with error_code: 300 + |status| when the
// mailbox cannot be listed (306 when it is empty), 202 when no line holds a name, 201 for
// Esc, 204 for a blank line (name then unchanged). The menu is taken away again.
int choose_mailbox_file(char name[MAILBOX_NAME_BUFFER]);

// Shows the mailbox file `name` in the output window in pieces of at most 77 characters,
// asks "Skall brevet raderas från brevlådan ? (J/N)" and, after J, "Bekräfta radering med
// J ?"; a second J deletes the file. Any other key keeps it. The output window is blank
// again afterwards. Returns 0, or -1 with error_code 304 (no such file), 104 (it cannot
// be opened) or 305 (it could not be deleted).
int show_mailbox_file(const char* name);
