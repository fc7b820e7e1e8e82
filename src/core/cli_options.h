// The command line of the program: a command word with its argument and options, or none
// for the full-screen program.
#pragma once

#include <string>
#include <vector>

#include "state/transfer_record.h"

enum CliCommand {
    CLI_SCREEN,  // no command: the full-screen program
    CLI_SEND,
    CLI_FETCH,
    CLI_MAIL,
    CLI_CHECK,  // a send's preparation without the line
    CLI_LETTERS,
    CLI_JOURNAL,
    CLI_INIT,
    CLI_SETTINGS,
    CLI_HELP,
    CLI_VERSION,
};

struct CliOptions {
    CliCommand command = CLI_SCREEN;
    std::string argument;            // FILE of send and fetch, NAME of letters, DIR of init
    std::vector<std::string> words;  // settings: what follows the command word
    std::string file;                // settings seal-key: the file of the key
    bool test_mode = false;
    std::string home;
    std::string password_file;
    std::string seal_file;
    std::string trace;
    std::string date;   // fetch: yymmdd, "" for none
    std::string since;  // journal: yyyy-mm-dd, "" for all
    bool refetch = false;
    bool replace = false;
    bool quiet = false;
    bool json = false;  // standard output: one JSON object (journal: one a line)
    bool wide = false;  // journal: the file's whole path
    SourceEncoding encoding = SOURCE_AUTO;
    int redial = 0;
    int redial_wait = 60;
    int wait = 0;  // seconds a transfer waits for another program to leave the home
};

// Reads the arguments after the program's name: the command word, its argument and
// options (--name VALUE or --name=VALUE), in any order; "--" ends the options. The word
// T or t (alone) is the full-screen program in test mode, as no word is the full-screen
// program; any other word must be a command. --help and --version before a "--" win over
// everything else. Returns 0 with *options filled, or -1 with a one-line reason in *error.
int cli_parse(int argc, const char* const* argv, CliOptions* options, std::string* error);

// The one-line usage, and the help text up to its exit statuses (exit_status_help).
extern const char CLI_USAGE[];
extern const char* const CLI_HELP_TEXT;  // code page 437
