// The forms that come before a transfer: the fetch form "Hämta Data" and the seal key
// window "Sända Data", with the seal key checks they and the user settings form use. The
// settings forms themselves are those of usrinst1.h.
#pragma once

#include "data/seal_key_check.h"
#include "state/transfer_record.h"
#include "usrinst1.h"

// The fetch form: sets its reporting date (REDDATE) to the blank date "  -  -  " and its
// refetch choice (REGET) to "Nej", lets the user edit them and confirm. Returns 0 when the
// user confirmed with a valid (or the blank) date, which the reporting date then holds as
// "yy-mm-dd"; 1 when the form was left with Esc, the right mouse button or AVBRYT. An
// invalid date never leaves the form: "Felaktigt datum! Tryck valfri tangent." is shown
// and editing goes on.
int fetch_form();

// Results of seal_prompt besides 0.
constexpr int SEAL_PROMPT_CANCELLED = 1;
constexpr int SEAL_DATE_PASSED = 14;

// Before a send: 0 when the file needs no seal (processing_info.kindLetter is neither S
// nor X, either case); SEAL_DATE_PASSED, before any window, when today's date yy-mm-dd
// of the title line is later than settings.sigilldatum (a blank seal date always is);
// otherwise the window "Sända Data" asks for the seal key completion and check character
// (the window keeps them from the last send) until the stored key with them passes
// check_digit_ok (0: they are copied into `key`) or the user cancels
// (SEAL_PROMPT_CANCELLED). Sets no error_code.
int seal_prompt(SealKeySource& key);

// The seal key fields of the settings form of `code` on confirming: 0 when they are
// acceptable (always for the forms other than CMD_SAVE_USER), -1 after showing why with
// show_message_and_wait. *new_key is set when a complete new key was typed (its check
// character filled in). A new key that still holds the mask's asterisks is refused.
int check_seal_key_fields(int code, bool* new_key);

// The seal key fields of the user settings form as they stand.
SealKeyFields user_form_seal_key_fields();
