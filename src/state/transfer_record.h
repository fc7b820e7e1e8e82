// One transfer as a value. The command that starts a transfer (a key of the screen, a word
// of the command line) makes one Transfer and passes it by reference to the job; the job
// and its steps write into it what they did, and what the transfer ends with is its
// outcome. The journal line, the command line's exit status and its report are made from
// the outcome alone: nothing a transfer did is read back from state an earlier step or
// an earlier transfer left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error_codes.h"

constexpr int TRANSFER_FILE_NAME_LENGTH = 47;
constexpr int TRANSFER_PASSWORD_LENGTH = 6;

// check: a send's preparation and scan without the line, never journaled.
enum class TransferCommand { send, fetch, mail, check };

// How the data file to send is read: auto takes a file that is valid UTF-8 with multi-byte
// sequences for UTF-8 and every other file for code page 437; the others are the user's
// word for it.
enum SourceEncoding { SOURCE_AUTO, SOURCE_CP437, SOURCE_UTF8 };

// What one transfer did. A field stays at its default unless the transfer got that far.
struct TransferOutcome {
    // The data records the bank took: the count of the file end record sent, once the bank
    // answered the file (the count line "... poster har överförts till Betalverk !" was
    // shown). 0 for a send that never reached the line (busy, a port failure, a cancel
    // during the dial), that broke off before its file end, or that the bank logged off.
    std::uint32_t records_sent = 0;
    // The data records a fetch wrote, counted as they are written; 0 when it failed. 32
    // bits: the bank announces up to seven digits.
    std::uint32_t records_received = 0;
    // The total amount of the file sent, when the total amount line was shown.
    bool amount_shown = false;
    double amount = 0.0;
    // The seal placed in the file sent, "" when none was sent.
    std::string seal;
    // The count of the bank's closing record (the file end of a fetch or of the mailbox
    // answer), -1 when none came.
    long bank_count = -1;
    // Lines stored in the local mailbox.
    std::uint32_t letters = 0;
    // The warnings of the transfer, as the output window showed them (code page 437): a
    // closing count that disagrees, lines of the wrong length, ... A warning never fails a
    // transfer.
    std::vector<std::string> warnings;
    // The ErrorCode the transfer ended with (0 on success) and its composed message ("" on
    // success).
    ErrorCode error = ERROR_NONE;
    std::string message;
};

struct TransferJobRow;

// What the scan of the data file to send found.
struct ScanTotals {
    // Records written (the appended seal record included); 32 bits, so that files of more
    // than 65535 records are counted right in the closing records.
    std::uint32_t records = 0;
    // The amounts: kronor after modes "B" and "X", the sum as read in "S".
    double amount = 0.0;
    std::string seal;  // the seal placed in the file, "" when unsealed
};

// The count line of the file sent ("... poster har överförts till Betalverk !"), held
// until the bank's answer shows that it took the file.
struct SentCountLine {
    std::string text;
    std::uint32_t count = 0;
    bool pending = false;
};

// How the seal key of a sealed send is had: read from a seal file before the transfer
// began or asked when the send needs it; `checked` once it has passed its checks (a dial
// again asks no more). The completion and check character complete the stored key of the
// Settings (blank-padded code page 437).
struct SealKeySource {
    bool from_file = false;
    bool checked = false;
    bool ask = true;  // without a file it is asked on the terminal; false: left out (a check)
    char completion[5 + 1] = "     ";
    char check[1 + 1] = " ";
};

// What the face that starts a transfer gives it as the user typed it: the fields of the
// screen or the words and secret files of the command line (blank-padded code page 437,
// each terminated). The face keeps its own copy for its next transfer.
struct TransferRequest {
    // The password of the logon records: hidden in the line trace, never written to a
    // file, and wiped by the face once the transfer has ended.
    char password[TRANSFER_PASSWORD_LENGTH + 1] = "      ";
    // The transfer file name as typed (TRANSFER_FILE_NAME_LENGTH characters); its first word
    // is the file sent or fetched once the command has prepared it.
    char file_name[TRANSFER_FILE_NAME_LENGTH + 1] =
        "                                               ";
    // The reporting date of the logon: "yy-mm-dd" as the fetch form holds it before the
    // fetch, "yymmdd" as a send or fetch hands it on ("  -  -  " until one has), and the
    // refetch choice, "Nej" or "Ja " (blank until then).
    char reporting_date[8 + 1] = "  -  -  ";
    char refetch_choice[3 + 1] = "   ";
};

struct Transfer {
    TransferCommand command = TransferCommand::send;
    const char* via = "screen";  // the face that started it: "screen" or "command"
    int attempt = 1;             // 1, or the number of the dial after "Upptaget!"/"Inget svar!"
    std::int64_t start_us = 0;   // when the command started it (bios_now_us)
    std::int64_t end_us = 0;     // when it ended (transfer_end)
    std::string home;            // the home directory (ending in a slash) of its journal
    // What it exchanged, once the command has prepared it: the transfer file name as typed
    // (its first word; "" for the mailbox), the service and the processing kind.
    std::string file;
    std::string service;
    std::string kind;
    SourceEncoding encoding = SOURCE_AUTO;  // how a send reads its data file
    // Where a journal that cannot be written is reported; nullptr: the output window.
    void (*report)(const char* text) = nullptr;
    // The jobs it runs (TRANSFER_JOB_ROWS rows of core/transfer.h), nullptr for the real
    // links' (tests stand in for them).
    const TransferJobRow* jobs = nullptr;
    TransferRequest request;
    SealKeySource seal_key;
    ScanTotals scan;
    SentCountLine sent_count;
    TransferOutcome outcome;
};

// True when a fetch or mailbox fetch ended well with nothing stored: nothing was waiting at
// the bank (no records, no letter lines).
bool transfer_found_nothing(const Transfer& transfer);

// Adds `text` (code page 437) to the transfer's warnings and shows it as a warning: in
// the output window, and through the face's warning channel (the command line's standard
// error).
void transfer_warn(Transfer& transfer, const char* text);
