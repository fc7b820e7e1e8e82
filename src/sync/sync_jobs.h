// The three transfers over the synchronous link. Each job writes the logon and closing
// records as files and the command file for the external 3780 communication program,
// writes sync.bat, asks the user to dial the bank, runs sync.bat through the command
// interpreter and reads the program's answer file message.tmp line by line: results go
// to the output window and the mailbox. Every job ends with remove_temp_files, on every
// path; sync.bat, the command file and synctran.log stay.
#pragma once

#include "data/answer_letters.h"
#include "data/fetched_file.h"
#include "state/transfer_record.h"

// What a synchronous job keeps about its transfer besides the Transfer itself: made by the
// job when the transfer starts (sync_send, sync_fetch, sync_mailbox), passed to its steps,
// gone when the job returns. A new record has agreed to nothing and keeps no letters.
struct SyncJob {
    Transfer& transfer;
    FetchOutcome fetch{};     // how far a fetch got: the replacement agreed, the file delivered
    AnswerLetters letters{};  // the letter lines of message.tmp read so far
};

// Scans the transfer file into sandr1.tmp, joins it with the address, file end, end and
// mailbox logon records into sendfile.tmp, and transmits it between the logon and logoff
// records. Returns 0, or -1 with error_code set: the scanner's, 101 (settings), 303 (a
// file of the job cannot be written), 307 (no such program, and, with a line in the output
// window that names it, a directory of sync.bat that does not exist or a program that
// cannot be found or started), 303 (a redirected file of sync.bat cannot be opened, named
// in the output window too), 106 (cancelled at the dial prompt), 1 (the batch file or the
// command interpreter could not be run), 601..612 (the program's exit status), 308 (no
// message.tmp), or those of evaluate_result_line.
int sync_send(Transfer& transfer, const char* transfer_file_name);

// Asks before replacing an existing destination (113 when refused; the file is then
// untouched), fetches the bank's file into rcvfile.tmp, copies its data records without
// the control records into sandr2.tmp and puts that in the place of the destination, then
// reads message.tmp. The destination is replaced whole or not at all: after any failure,
// and when the file holds no records, it is as it was and the output window says that
// nothing was fetched; a file the program left that cannot be kept is reported as
// delivered by the bank (300 + |status| of the copy, 301 when it cannot take the
// destination's place, 303 for a destination that may not be written). Errors as
// sync_send, and 101 for a record length outside 1..255, checked before anything else.
int sync_fetch(Transfer& transfer, const char* transfer_file_name);

// Fetches the mailbox: letters and reconciliation lines of message.tmp go to the local
// mailbox. Sets the outcome's records_received to 0 first: no data records come with a
// mailbox.
// Errors as sync_send, without the scanner's.
int sync_mailbox(Transfer& transfer);

// The common tail of the jobs, once the record and command files are written: sync.bat,
// the dial prompt, the program run and its status, for a fetch (destination not nullptr)
// the copy of rcvfile.tmp to the destination, and the evaluation of message.tmp.
// Returns 0, or -1 with error_code set. Leaves the temporary files for the job to remove.
int run_sync_program(SyncJob& job, const char* destination);

// Evaluates one line of message.tmp, as read by read_record_line:
//   "%001", "%002", "%020": nothing;
//   "%003": a logoff: error_code 111, after writing the letter lines read before it in
//           the same answer file (the job's letters) to the output window (they tell why);
//   "%004": a letter line, the text from position 4 (at most 76 characters, without its
//           line end), stored in the mailbox as "brev" (12 lines a file);
//   "%005": a reconciliation line stored as "avst" (11 lines a file); a warning of the
//           transfer when its sent and received counts differ;
//   "%022": the summary: records sent (then the outcome's records sent and seal) or
//           received, the mailbox items (the outcome's bank count), and after a send of
//           kind B or S the total amount (also stored as "avst", 12 lines a file);
//   other codes error_code 109; a line not beginning with "%" error_code 105.
// Returns 0 to go on, or -1 with error_code set (300 + |status| when the mailbox cannot
// be written). The line is not changed. The outcome counts the mailbox lines stored.
int evaluate_result_line(SyncJob& job, const char* line);
