// The exit statuses of the program, which a script can branch on, and the one table that
// explains them: `sandrova --help` prints it, and README.md and the manual page sandrova(1)
// hold the same rows (a test compares them).
#pragma once

#include <cstddef>
#include <string>

constexpr int EXIT_SCREEN = 1;           // the full-screen program cannot start
constexpr int EXIT_NOTHING_WAITING = 1;  // a fetch or mailbox fetch found nothing at the bank
constexpr int EXIT_USAGE = 2;            // a bad command line, secret file or missing terminal
constexpr int EXIT_STARTUP = 255;        // a start-up check failed
constexpr int EXIT_ERROR_BASE = 10;

// 10 + the group of an ErrorCode (10 operating system ... 16 synchronous link).
inline int exit_status_of(int code) {
    return EXIT_ERROR_BASE + code / 100;
}

// One exit status and what it means (ASCII, one sentence without its full stop).
struct ExitStatusRow {
    int status;
    const char* meaning;
};

// Every exit status, in increasing order. A new status is one more row here, and the same
// row in README.md and man/sandrova.1.
extern const ExitStatusRow EXIT_STATUSES[];
extern const std::size_t EXIT_STATUS_COUNT;

// The note below the table: how a stop signal ends (code page 437).
extern const char* const EXIT_STATUS_NOTE;

// The section "Exit status:" of --help (code page 437): the rows, their meanings folded
// to 80 columns, and the note.
std::string exit_status_help();
