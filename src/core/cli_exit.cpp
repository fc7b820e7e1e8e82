#include "cli_exit.h"

#include <cstdio>

#include "platform/cp437.h"

const ExitStatusRow EXIT_STATUSES[] = {
    {0, "success"},
    {EXIT_NOTHING_WAITING,
     "fetch or mail: nothing was waiting at the bank (nothing stored, nothing wrong); the "
     "full-screen program: it cannot start, not a terminal or a TERM that is unknown or cannot "
     "move the cursor"},
    {EXIT_USAGE,
     "usage: a bad command, option or argument; a password or seal file that cannot be read, "
     "that others may read, whose first line is blank or that holds bytes other than printable "
     "characters (a NUL, a byte order mark, UTF-16); a question with no terminal to ask on "
     "(the password, the seal key, the manual dial)"},
    {10, "group 0, operating system (codes 1..99)"},
    {11,
     "group 1, supervision (1xx): processing information, records, the bank's refusal (e.g. "
     "111 \"Avloggningspost mottagen!\" for a wrong password), 113 the fetched file exists"},
    {12, "group 2, screen (2xx): 201 cancelled (also a seal key refused), 203 no file name"},
    {13, "group 3, disk (3xx)"},
    {14,
     "group 4, connection (4xx): 401 busy, 402 no answer, 404 no carrier, 406 port, 408 the "
     "home directory in use; retry later"},
    {15, "group 5, transport (5xx): the line protocol"},
    {16, "group 6, the synchronous program (6xx)"},
    {EXIT_STARTUP, "a start-up check failed: no home directory, too little disk space"},
};
const std::size_t EXIT_STATUS_COUNT = sizeof EXIT_STATUSES / sizeof EXIT_STATUSES[0];

const char* const EXIT_STATUS_NOTE =
    "A stop signal (SIGINT, SIGTERM, SIGHUP) cancels as Esc does: the status is that of the "
    "\"Avbrott begärt!\" that ends the transfer: 14 while dialling, 15 on the line, 11 at the "
    "dial prompt, in the scan of the data file and while the synchronous program runs."_cp;

namespace {

constexpr std::size_t HELP_WIDTH = 80;

// `text` folded at blanks into lines of at most HELP_WIDTH columns, each after `indent`
// blanks; the first line goes after `first`, which is as wide as the indent.
std::string folded(const std::string& first, std::size_t indent, const std::string& text) {
    std::string out = first;
    std::size_t column = first.size();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - at;
        const bool line_start = column == indent;
        if (!line_start && column + 1 + length > HELP_WIDTH) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!line_start) {
            out += ' ';
            ++column;
        }
        out.append(text, at, length);
        column += length;
        at = end + 1;
    }
    return out + "\n";
}

}  // namespace

std::string exit_status_help() {
    std::string out = "Exit status:\n";
    for (std::size_t i = 0; i < EXIT_STATUS_COUNT; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%5d  ", EXIT_STATUSES[i].status);
        out += folded(number, 7, EXIT_STATUSES[i].meaning);
    }
    return out + folded("", 0, EXIT_STATUS_NOTE);
}
