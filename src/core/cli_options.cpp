/*
 * Turns the argument vector into a CliOptions by way of two tables, one of command words and one
 * of options with their setters. A first scan looks only for help and version; a second sorts the
 * words into command, arguments and options. Options are held back until every word is read,
 * because they may stand before the command that decides whether they are allowed. Only then do
 * their setters check and store the values, and the first failure ends the parse with its reason.
 */
#include "cli_options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/date_check.h"

namespace {

// The commands an option belongs to, as bits of CliCommand.
constexpr unsigned bit(CliCommand c) {
    // CLI_SEND is 1, CLI_FETCH 2 and CLI_MAIL 3, so TRANSFERS is 2 | 4 | 8 = 14. The screen, value
    // 0, has bit 1 and can therefore be tested like any other command.
    return 1u << c;
}
constexpr unsigned TRANSFERS = bit(CLI_SEND) | bit(CLI_FETCH) | bit(CLI_MAIL);
constexpr unsigned HOMED = TRANSFERS | bit(CLI_CHECK) | bit(CLI_LETTERS) | bit(CLI_JOURNAL) |
                           bit(CLI_SETTINGS) | bit(CLI_SCREEN);

// needs_argument makes a missing argument an error, takes_argument only permits one: letters may
// stand alone, send may not. settings has both false because its words are collected separately,
// without a limit here.
struct CommandWord {
    const char* word;
    CliCommand command;
    bool needs_argument;
    bool takes_argument;
};

// T and t are the words of the full-screen program in test mode.
const CommandWord COMMANDS[] = {
    {"send", CLI_SEND, true, true},        {"fetch", CLI_FETCH, true, true},
    {"mail", CLI_MAIL, false, false},      {"check", CLI_CHECK, true, true},
    {"letters", CLI_LETTERS, false, true}, {"journal", CLI_JOURNAL, false, false},
    {"init", CLI_INIT, true, true},        {"settings", CLI_SETTINGS, false, false},
    {"T", CLI_SCREEN, false, false},       {"t", CLI_SCREEN, false, false},
};

// A whole number within [low, high] from text; -1 when it is none.
long bounded_number(const std::string& text, long low, long high) {
    // Six digits at most keep strtol far from overflow and still leave room for 86400, the largest
    // limit in use. Signs and blanks fail the digit test, so -1 can't be a parsed value.
    if (text.empty() || text.size() > 6) return -1;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value < low || value > high ? -1 : value;
}

bool all_digits(const std::string& text, std::size_t count) {
    if (text.size() != count) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Stores an option's value; returns "" or why the value is refused.
using Setter = std::string (*)(CliOptions*, const std::string&);

// One option: whether a value must follow, the commands that accept it as a mask of bit(), and the
// setter that checks and stores it. The parser reads everything about an option from its row, so a
// new one needs no change there.
struct OptionRow {
    const char* name;
    bool takes_value;
    unsigned commands;
    Setter set;
};

const OptionRow OPTIONS[] = {
    {"--home", true, HOMED,
     [](CliOptions* o, const std::string& v) { return o->home = v, std::string(); }},
    {"--password-file", true, TRANSFERS,
     [](CliOptions* o, const std::string& v) { return o->password_file = v, std::string(); }},
    {"--seal-file", true, bit(CLI_SEND) | bit(CLI_CHECK),
     [](CliOptions* o, const std::string& v) { return o->seal_file = v, std::string(); }},
    {"--trace", true, TRANSFERS | bit(CLI_SCREEN),
     [](CliOptions* o, const std::string& v) { return o->trace = v, std::string(); }},
    {"--file", true, bit(CLI_SETTINGS),
     [](CliOptions* o, const std::string& v) { return o->file = v, std::string(); }},
    {"--test", false, TRANSFERS | bit(CLI_CHECK) | bit(CLI_SCREEN),
     [](CliOptions* o, const std::string&) { return o->test_mode = true, std::string(); }},
    {"--quiet", false, TRANSFERS | bit(CLI_CHECK),
     [](CliOptions* o, const std::string&) { return o->quiet = true, std::string(); }},
    {"--refetch", false, bit(CLI_FETCH),
     [](CliOptions* o, const std::string&) { return o->refetch = true, std::string(); }},
    {"--replace", false, bit(CLI_FETCH),
     [](CliOptions* o, const std::string&) { return o->replace = true, std::string(); }},
    {"--date", true, bit(CLI_FETCH),
     [](CliOptions* o, const std::string& v) {
         if (!all_digits(v, 6)) return std::string("--date wants YYMMDD");
         o->date = v;
         return std::string();
     }},
    {"--since", true, bit(CLI_JOURNAL),
     [](CliOptions* o, const std::string& v) {
         // The form's date check on yy-mm-dd, with the century of the date itself.
         if (v.size() != 10 || !all_digits(v.substr(0, 4) + v.substr(5, 2) + v.substr(8, 2), 8) ||
             v[4] != '-' || v[7] != '-' || check_report_date(v.c_str() + 2, v.c_str()) != 0) {
             // The length is tested first because substr throws when it starts past the end. For
             // 2024-03-05 the joined digits are 20240305, and the date check gets 24-03-05 along
             // with the full date.
             return "--since wants a date YYYY-MM-DD, not " + v;
         }
         o->since = v;
         return std::string();
     }},
    {"--wide", false, bit(CLI_JOURNAL),
     [](CliOptions* o, const std::string&) { return o->wide = true, std::string(); }},
    {"--json", false, TRANSFERS | bit(CLI_CHECK) | bit(CLI_JOURNAL),
     [](CliOptions* o, const std::string&) { return o->json = true, std::string(); }},
    {"--encoding", true, bit(CLI_SEND) | bit(CLI_CHECK),
     [](CliOptions* o, const std::string& v) {
         static const struct {
             const char* name;
             SourceEncoding encoding;
         } NAMES[] = {{"auto", SOURCE_AUTO}, {"cp437", SOURCE_CP437}, {"utf-8", SOURCE_UTF8}};
         for (const auto& n : NAMES) {
             // The comparison is exact, so UTF-8 in capitals is refused.
             if (v == n.name) return o->encoding = n.encoding, std::string();
         }
         return "--encoding wants auto, cp437 or utf-8, not " + v;
     }},
    {"--redial", true, TRANSFERS,
     [](CliOptions* o, const std::string& v) {
         const long n = bounded_number(v, 0, 99);
         if (n < 0) return std::string("--redial wants a number 0..99");
         o->redial = static_cast<int>(n);
         return std::string();
     }},
    {"--redial-wait", true, TRANSFERS,
     [](CliOptions* o, const std::string& v) {
         const long n = bounded_number(v, 0, 86400);
         if (n < 0) return std::string("--redial-wait wants seconds 0..86400");
         o->redial_wait = static_cast<int>(n);
         return std::string();
     }},
    {"--wait", true, TRANSFERS | bit(CLI_CHECK),
     [](CliOptions* o, const std::string& v) {
         const long n = bounded_number(v, 0, 86400);
         if (n < 0) return std::string("--wait wants seconds 0..86400");
         o->wait = static_cast<int>(n);
         return std::string();
     }},
};

const OptionRow* find_option(const std::string& name) {
    for (const OptionRow& row : OPTIONS) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

const CommandWord* find_command(const std::string& word) {
    for (const CommandWord& c : COMMANDS) {
        if (word == c.word) return &c;
    }
    return nullptr;
}

int fail(std::string* error, const std::string& why) {
    *error = why;
    return -1;
}

// An option read but not yet checked against the command.
struct Given {
    // Points into the constant OPTIONS table, so it stays valid when the vector of Given grows.
    const OptionRow* row;
    std::string value;
};

}  // namespace

int cli_parse(int argc, const char* const* argv, CliOptions* options, std::string* error) {
    *options = CliOptions{};
    // --help and --version win over everything before a "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        // Every word before "--" is looked at, even one that would be another option's value:
        // "--home --help" gives the help. Returning here also means that an unknown command or
        // option beside it is not reported.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options->command = CLI_HELP;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            options->command = CLI_VERSION;
            return 0;
        }
    }

    std::vector<Given> given;
    const CommandWord* command = nullptr;
    bool have_argument = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!options_ended && word == "--") {
            options_ended = true;
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            // Only the first '=' splits, so --file=a=b has the value a=b. Without one, equals is
            // npos and substr takes the whole word as the name.
            const std::size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const OptionRow* row = find_option(name);
            if (!row) return fail(error, "unknown option " + name);
            std::string value;
            if (equals != std::string::npos) {
                // Even an empty value is refused for a switch, as in --quiet=.
                if (!row->takes_value) return fail(error, name + " takes no value");
                value = word.substr(equals + 1);
            } else if (row->takes_value) {
                if (i + 1 >= argc) return fail(error, name + " needs a value");
                // The next word is taken whatever it looks like: "--trace --quiet" traces to a
                // file named --quiet, and a "--" here is a value that does not end the options.
                value = argv[++i];
            }
            // Refusing empty values lets "" in a text field of CliOptions mean that the option was
            // not given.
            if (row->takes_value && value.empty()) return fail(error, name + " needs a value");
            given.push_back(Given{row, value});
        } else if (!command) {
            // The first word that is no option must be the command, also after "--". A lone "-"
            // counts as such a word.
            command = find_command(word);
            if (!command) return fail(error, "unknown command " + word);
            options->command = command->command;
            // Only T and t map to CLI_SCREEN, so naming the screen always means test mode. The
            // setters run later, so this can't undo a --test.
            options->test_mode = command->command == CLI_SCREEN;
        } else if (command->command == CLI_SETTINGS) {
            // The words are kept in order and uncounted, since their number depends on the
            // settings verb.
            options->words.push_back(word);
        } else if (command->takes_argument && !have_argument) {
            options->argument = word;
            have_argument = true;
        } else {
            return fail(error, "too many arguments: " + word);
        }
    }
    if (command && command->needs_argument && !have_argument) {
        return fail(error, std::string(command->word) + " needs " +
                               (command->command == CLI_INIT ? "a directory" : "a file name"));
    }
    for (const Given& g : given) {
        // With no command word, options->command is still CLI_SCREEN, so --trace is accepted and
        // --quiet refused.
        if ((g.row->commands & bit(options->command)) == 0) {
            return fail(error, std::string(g.row->name) + " is not an option of " +
                                   (command && command->command != CLI_SCREEN ? command->word
                                                                              : "the screen"));
        }
        // Setters run in the order given, so a repeated option keeps its last value: "--wait 5
        // --wait 10" leaves 10. Each value is still checked, and a bad earlier one fails the
        // parse.
        const std::string why = g.row->set(options, g.value);
        if (!why.empty()) return fail(error, why);
    }
    return 0;
}
