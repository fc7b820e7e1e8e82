// The commands that exchange data with the bank or open the local mailbox: send, fetch,
// fetch mail and read mail. For a send or fetch they check the transfer file name, load
// the processing information of the file and the seal parameters of its service, ask for
// the seal key before a sealed send, check the direction of the service, and hand over to
// the job of the link the modem type selects.
#pragma once

#include <cstddef>
#include <string>

#include "state/transfer_record.h"

// Clears processing_info, keeps only the first word of `transfer_file_name` (the transfer
// file name, TRANSFER_FILE_NAME_LENGTH characters: changed in place, and shown in the
// screen's FILENAME field), and loads the file's entry of program_session.home_directory +
// "sandrova.par" and its service's seal parameters. Returns 0, or -1 with error_code 203
// (no file name: no file is opened) or 101 (no entry, no processing information file, no
// or a malformed seal parameter file). When the file has no entry and `problem` is given,
// *problem says so ("FAKTUR.DAT finns inte i sandrova.par"). A failure leaves
// processing_info cleared and perhaps partly loaded.
int prepare_transfer(char* transfer_file_name, std::string* problem);

// True when the first five characters of settings.modemtyp are those of
// "Synkron_Uppringning", letters compared without regard to case; every other value,
// blank included, selects the asynchronous link.
bool is_synchronous_link();

// One job: it writes what it did into the transfer's outcome; the transfer file name for a
// send or fetch, ignored by the mailbox jobs. Returns 0, or non-zero with error_code set.
using TransferJob = int (*)(Transfer& transfer, const char* transfer_file_name);

// The jobs of one command on the two links.
struct TransferJobRow {
    int command;  // CMD_SEND, CMD_FETCH or CMD_FETCH_MAIL
    TransferJob async_job;
    TransferJob sync_job;
};

constexpr std::size_t TRANSFER_JOB_ROWS = 3;

// The jobs of the real links.
extern const TransferJobRow TRANSFER_JOBS[TRANSFER_JOB_ROWS];

// What a send does before its job: prepare_transfer of the transfer's file name (the
// transfer's file, service and kind are then those prepared, also when it failed), the
// seal key prompt (error_code 201 when cancelled, 114 when the seal date has passed) and
// the direction "S" (else 101). Returns 0, or -1 with error_code set.
int prepare_send(Transfer& transfer);

// Send (501): prepare_send, then the send job with the transfer file name. Returns 0, the
// job's result unchanged, or -1 with error_code set.
int run_send(Transfer& transfer);

// Fetch (502): prepare_transfer as for a send, the direction "R" (else 101, and no prompt), then
// the fetch job. Returns 0, the job's result, or -1 with error_code set.
int run_fetch(Transfer& transfer);

// Fetch mail (507): sets the direction letter to "R" and leaves the rest of
// processing_info as the last send or fetch left it; neither the transfer file name nor
// the processing information file is looked at. Returns the mailbox job's result.
int run_fetch_mail(Transfer& transfer);

// Runs the command of `transfer` (run_send, run_fetch, run_fetch_mail or run_check) with its
// password and the stored seal key of the Settings kept out of the line trace, and leaves in
// its outcome the ErrorCode the command ended with and its message (none on success).
// Returns the command's result.
int run_transfer(Transfer& transfer);

// Check (the command line's): prepare_send and the send's scan, without its job; the
// prepared file is removed again (kept in test mode). The outcome then holds what the send
// would send: its records, the total amount for a kind whose send shows it, and the seal
// placed (computed with whatever completion of the seal key the transfer holds). Returns 0,
// or -1 with error_code set.
int run_check(Transfer& transfer);

// Read mail (508): the mailbox menu, then the chosen file shown and perhaps deleted.
// Returns 0, or -1 with error_code set by the letter viewer. Never uses the link.
int run_read_mail();
