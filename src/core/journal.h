// The journal of transfers: journal.jsonl in the home directory, one JSON object a line
// for every transfer from the screen or the command line, successful or not. A line is
// appended with a single write and synced, so that a crash leaves whole lines behind, and
// the line after a torn one starts a line of its own; the file is kept private (mode 0600,
// never through a symbolic link). It never holds the password or any part of the seal key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char JOURNAL_FILE[] = "journal.jsonl";

// One transfer. Texts are code page 437 as the program keeps them; the line is UTF-8.
struct JournalEntry {
    std::string time;  // ISO 8601 with the UTC offset, at the start
    double duration_s;
    const char* via;      // "screen" or "command"
    const char* command;  // "send", "fetch" or "mail"
    std::string file;     // the transfer file name as typed ("" for the mailbox)
    std::string service;
    std::string kind;
    int attempt;  // 1, or the number of the dial after "Upptaget!" or "Inget svar!"
    std::uint32_t records_sent;
    std::uint32_t records_received;
    bool amount_shown;  // amount is the total amount line's figure
    double amount;
    std::string seal;  // the seal text placed in the file, "" when unsealed
    long bank_count;   // the count of the bank's closing record, -1 when none came
    std::uint32_t letters;
    bool nothing_waiting;               // a fetch or mailbox fetch that found nothing at the bank
    std::vector<std::string> warnings;  // the transfer's warnings, as the output window showed them
    int result;                         // the ErrorCode, 0 on success
    std::string message;                // the message of the ErrorCode, "" on success
};

// The UTF-8 form of a code page 437 text.
std::string utf8_of_cp437(const std::string& text);

// `text` as a JSON string, quotes included (control characters escaped).
std::string json_string(const std::string& utf8);

// The journal line of `entry`: one JSON object and a line feed.
std::string journal_line(const JournalEntry& entry);

// Appends the line of `entry` to JOURNAL_FILE in the home directory `home` (ending in a
// slash). Returns 0, or -1 with errno (private_file_problem tells it).
int journal_append(const std::string& home, const JournalEntry& entry);
