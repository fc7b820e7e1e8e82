// The transfer commands as both faces run them: each one journaled (journal.h) and with
// the secrets of the transfer kept out of the line trace.
#pragma once

// Who runs the transfers: "screen" (the default) or "command", and where a journal that
// cannot be written is reported (nullptr: the output window).
void transfer_journal_set_via(const char* via, void (*report)(const char* text));

// The attempt number the next journal lines carry (1 unless the command line dials again
// after "Upptaget!" or "Inget svar!").
void transfer_journal_set_attempt(int attempt);

// run_send, run_fetch and run_fetch_mail with one journal line each, appended whatever
// the result. Return the command's result; a journal that cannot be written is reported
// and changes nothing else.
int journaled_send();
int journaled_fetch();
int journaled_fetch_mail();
