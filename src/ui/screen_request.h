// What a transfer started from the screen takes from it: the fields the user typed for it.
// The screen keeps them for its next transfer; the transfer works on its own copy.
#pragma once

#include "state/transfer_record.h"

// Copies the main screen's password and transfer file name, and the reporting date and
// refetch choice the last send or the fetch form left, into `request`.
void screen_request(TransferRequest* request);

// Wipes the secrets the screen keeps for its transfers, once it closes: the password field
// and the seal key window's fields, blank again.
void screen_forget_secrets();
