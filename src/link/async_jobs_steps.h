// The steps the asynchronous jobs are made of: sending the logon and closing records and
// the data file, and reading and judging the bank's records.
//
// Every step returns 0, or -1 after setting error_code (the line's failures as
// 500 + |line_error|, set by the record operations of the line). The bank's records begin
// with "%" and a kind number of at most three digits; the closing records carry a count
// of seven digits at offset 4.
#pragma once

#include <cstdint>

#include "link_session.h"
#include "state/error_codes.h"
#include "state/transfer_record.h"

// Longest record the jobs send or receive.
constexpr int JOB_RECORD_MAX = 256;

// Stores `code` in error_code; returns -1.
int job_fail(ErrorCode code);

// --- Reading the bank's records ------------------------------------------------------------

// The kind number of a record (the digits after its first byte, at most three): 1..5, 20
// or 22, or 0 when it is none of the kinds the jobs know (0, 6..19, 21, above 22, or no
// digit at all). Reads at most 4 bytes and never beyond `length`.
int record_kind(const uint8_t* record, int length);

// The count of a closing record: the number in the seven bytes at offset 4 (leading blanks
// skipped, up to the first byte that is not a digit). The record holds at least 11 bytes.
long record_count(const uint8_t* record);

// --- Our records -----------------------------------------------------------------------------

// Sends the logon record (80 bytes) for `name`: "DIS" for the mailbox, any other name for
// the service of the ProcessingInfo. Ends our turn when the record asks the bank to answer
// (position 21 is '1': the mailbox logon and every fetch logon). -1 with error_code 101
// when the ProcessingInfo's direction cannot make a logon.
int send_logon(LinkSession& session, const char* name);

// Send the address (kind 20), file end (kind 22, with the scan's record count) and end (kind 2)
// records, record_length (1..256) bytes each: blank-padded beyond the 80 bytes of the
// record, cut to a shorter record length. send_count_record also composes the line of the
// count it sent followed by " poster har överförts till Betalverk !" into the transfer,
// where it waits for the bank's answer (report_sent_count). A length outside 1..256 gives
// error_code 112 and sends nothing.
int send_file_header(LinkSession& session, int record_length);
int send_count_record(LinkSession& session, int record_length);
int send_end_record(LinkSession& session, int record_length);

// The count line of send_count_record: report_sent_count writes it to the output window,
// once (before the first line of the bank's answer, or when the job ends without one), and
// only then are its count and the scan's seal the outcome's records sent and seal;
// drop_sent_count forgets it, for an answer in which the bank logged off instead of
// taking the file.
void report_sent_count(Transfer& transfer);
void drop_sent_count(Transfer& transfer);

// Sends the logoff record (80 bytes) and ends our turn.
int send_logoff(LinkSession& session);

// Sends the file at `path` as untranslated bytes. -1 with error_code 104 when it cannot
// be opened.
int send_data_file(LinkSession& session, const char* path);

// --- The bank's answers to a fetch ---------------------------------------------------------

// Receives `length` (1..256) bytes and checks that they are a whole record of kind
// `wanted`. error_code: 105 when fewer bytes came or the first is not '%', 109 for a kind
// the jobs do not know, 107 for another known kind, 112 for a length outside 1..256. When
// the bank answers with letter lines (kind 4: it refuses the session), these letter lines
// are read up to its logoff (kept in the session's letters) and written to the output
// window before the failure (107).
int expect_status(LinkSession& session, int wanted, int length);

// Creates (or empties) the file at `path` and receives the data records of record_length
// bytes into it, each followed by CR LF unless the ProcessingInfo's kind letter is 'T',
// until the status record that ends them, which goes to status (record_length bytes).
// Sets the outcome's records_received to the records written, 0 on failure. error_code: 104 when
// the file cannot be created, 103 when it cannot be written whole, else the line's.
int receive_data_file(LinkSession& session, const char* path, int record_length, uint8_t* status);

// Checks the status record that ended a fetched file: a kind 22 whose count (written
// followed by " poster har överförts från Betalverk !" to the output window, and kept as
// the outcome's bank count) equals the outcome's records_received. error_code: 105 when it does not
// begin with '%', 108 when the counts differ, 107 for another known kind, 109 for an
// unknown one.
int check_closing(Transfer& transfer, const uint8_t* status);

// Reads the rest of the bank's turn after a fetched file, record by record: kinds 2, 3
// and 22 are passed over; a kind 20 announces a further file ("Ytterligare fil finns att
// hämta." in the output window) and ends the step. The end of the turn (a record cut
// short) ends it too; so does a failing read, since the file has already come whole.
// error_code: 105 when a record does not begin with '%', 107 for kinds 1, 4 and 5, 109 for
// an unknown kind.
int check_more_files(LinkSession& session, int record_length);

// --- The mailbox -----------------------------------------------------------------------------

// Stores one 80-byte record of the bank's mailbox answer, whose kind is record_kind's:
// a letter line (kind 4) and a reconciliation line (kind 5) go to the local mailbox,
// converted from the 7-bit set; a file end (kind 22) has its count written to the output
// window and, after a send of an amount-carrying file, the total amount line too, which is
// also stored, after the held count line of a send (report_sent_count). Kinds 1, 2 and 20
// are passed over. record is converted in place for kinds 4 and 5. A logoff (kind 3) ends
// the session: the letter lines of this answer (the session's letters) are written to the
// output window, and the count line of a send is dropped. The outcome counts the lines
// stored, and keeps the file end's count and the amount shown. error_code: 111 for a
// logoff, 109 for an unknown kind, 300 + |result| when the mailbox cannot store a line.
int store_mailbox_record(LinkSession& session, uint8_t* record, int kind);

// Receives the bank's mailbox answer, 80-byte records up to the end of its turn, and
// stores each. The answer must end with an end record (kind 2). error_code: 108 when the
// turn ended without one (also when nothing came, and even when letters were stored), 105
// when a record does not begin with '%', the line's own code when a read failed, and
// those of store_mailbox_record.
int receive_mailbox(LinkSession& session);
