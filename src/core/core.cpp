/*
 * Takes a run of the program from its command line to its exit status. sandrova_main parses the
 * options, settles help, version and init at once, and otherwise needs a home directory, from
 * --home, SANDROVA_HOME or a search, before it checks the disk and enters the screen or a single
 * command. The screen's loop looks up each chosen code in COMMAND_TABLE, where transfers and saves
 * of settings run under the home directory's lock. Both ways share program_session and settings,
 * so the home directory, start time and blank settings must be in place first.
 */
#include "core.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli_check.h"
#include "cli_exit.h"
#include "cli_face.h"
#include "cli_init.h"
#include "cli_journal.h"
#include "cli_letters.h"
#include "cli_options.h"
#include "cli_settings.h"
#include "cli_transfer.h"
#include "config/settings_file.h"
#include "data/mailbox.h"
#include "home_guard.h"
#include "journal.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/private_file.h"
#include "platform/stop_signals.h"
#include "state/line_trace.h"
#include "state/messages.h"
#include "state/settings.h"
#include "transfer.h"
#include "transfer_journal.h"
#include "ui/main_screen.h"
#include "ui/screen_request.h"
#include "ui/usrmenu.h"

static constexpr char PROCESSING_INFO_FILE[] = "sandrova.par";
static constexpr char SETTINGS_FILE[] = "sandrova.cfg";
static constexpr unsigned long MINIMUM_FREE_CLUSTERS = 5;

// Sets the digits of major and minor side by side and multiplies a number under 100 by ten, to
// reach the scale of the tests against 200 and 300: 3 and 30 give 330, while 5 and 0 give "50" and
// so 500.
int os_version_number(int major, int minor) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d%d", major, minor);
    const int number = std::atoi(digits);
    return number < 100 ? number * 10 : number;
}

int get_os_version() {
    int major = 0;
    int minor = 0;
    dos_get_version(&major, &minor);
    return os_version_number(major, minor);
}

// Stores `directory` (with a "/" appended unless it ends in one) into result when it
// holds a normal file `marker` (sandrova.par unless told). Returns true on a hit.
static bool try_home_candidate(std::string directory, char* result,
                               const char* marker = PROCESSING_INFO_FILE) {
    // An empty name, such as the middle element of the PATH "/a::/b", must not reach back(), which
    // is undefined on an empty string.
    if (directory.empty()) return false;
    if (directory.back() != '/') directory += '/';
    // Measured with the slash included, so result needs room for HOME_DIRECTORY_MAX characters and
    // the ending zero byte. It is written on a hit alone, which lets callers try one candidate
    // after another on the same buffer.
    if (directory.size() > HOME_DIRECTORY_MAX) return false;
    DosFindData found;
    if (dos_find_first((directory + marker).c_str(), DOS_ATTR_NORMAL, &found) != 0) {
        return false;
    }
    std::strcpy(result, directory.c_str());
    return true;
}

// The first hit wins: the program's own directory from version 300 on, then the current one, then
// PATH from left to right. On -1 result is as the caller left it.
int find_home_directory(const char* program_path, char* result) {
    if (get_os_version() >= 300) {
        const DosPathParts own = dos_split_path(program_path);
        if (try_home_candidate(own.drive + own.directory, result)) return 0;
    }
    std::string current;
    if (dos_current_directory(&current) == 0 && try_home_candidate(current, result)) return 0;

    // PATH elements are separated by ":" here; every one is tried, the last one too.
    const char* path = dos_getenv("PATH");
    if (!path) return -1;
    for (const char* element = path;;) {
        const char* end = std::strchr(element, ':');
        const std::string directory(
            element, end ? static_cast<std::size_t>(end - element) : std::strlen(element));
        if (try_home_candidate(directory, result)) return 0;
        // For "/a:/b" the second round finds no ":", takes "/b" by its length and stops here.
        if (!end) break;
        element = end + 1;
    }
    return -1;
}

// A disk whose free clusters cannot be read counts as too full. The minimum itself is enough: of
// 5, 4 free clusters fail and 5 pass.
int check_free_space(const char* directory, unsigned long minimum) {
    unsigned long clusters = 0;
    if (dos_free_clusters(directory, &clusters) != 0) return -1;
    return clusters < minimum ? -1 : 0;
}

int install_critical_error_handler() {
    return dos_install_fail_handler();
}

int restore_critical_error_handler() {
    return dos_restore_fail_handler();
}

// A transfer from a key of the screen.
template <TransferCommand command>
static int screen_transfer() {
    Transfer transfer = transfer_start(command, "screen", program_session.home_directory);
    screen_request(&transfer.request);
    // The result is kept aside so that the secrets in this copy are forgotten after a failed
    // transfer as well as a good one.
    const int result = journaled_transfer(transfer);
    transfer_forget_secrets(&transfer.request, &transfer.seal_key);  // the screen keeps its own
    return result;
}

// The transfers and the saves of the settings hold the home directory's lock.
const CommandEntry COMMAND_TABLE[] = {
    {CMD_SEND, [] { return home_guard_run(screen_transfer<TransferCommand::send>); }},
    {CMD_FETCH, [] { return home_guard_run(screen_transfer<TransferCommand::fetch>); }},
    {CMD_FILE_MENU, choose_menu_file},
    {CMD_SAVE_COMMUNICATION,
     [] {
         // Locking belongs to the table entry, not to command_loop: a new entry that writes in the
         // home directory must wrap its work in home_guard_run itself, as here.
         return home_guard_run(
             [] { return save_communication_settings(SETTINGS_FILE, &settings); });
     }},
    {CMD_SAVE_USER,
     [] { return home_guard_run([] { return save_user_settings(SETTINGS_FILE, &settings); }); }},
    {CMD_SAVE_SYNC,
     [] { return home_guard_run([] { return save_sync_settings(SETTINGS_FILE, &settings); }); }},
    {CMD_FETCH_MAIL, [] { return home_guard_run(screen_transfer<TransferCommand::mail>); }},
    {CMD_READ_MAIL, run_read_mail},
};
const std::size_t COMMAND_TABLE_SIZE = sizeof COMMAND_TABLE / sizeof COMMAND_TABLE[0];

// Runs the first entry with the code. The message shown comes from error_code, not from the
// result, so a command must set error_code before it returns nonzero. A code without an entry does
// nothing and gives 0.
int run_command(int code, const CommandEntry* table, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (table[i].code != code) continue;
        const int result = table[i].run();
        if (result != 0) show_error(error_code);
        return result;
    }
    return 0;
}

int command_loop(int (*choose)(), const CommandEntry* table, std::size_t size) {
    // A stop signal ends the loop once the command it came in has ended through its own
    // clean-up.
    for (bool quit = false; !quit;) {
        const int code = choose();
        // A signal that came while the user was choosing wins over the choice: the chosen command
        // is not started.
        if (code == CMD_QUIT || stop_signal_received() != 0) {
            quit = true;
        } else {
            run_command(code, table, size);
            quit = stop_signal_received() != 0;
        }
    }
    return 0;
}

// Writes a start-up message to standard error in the terminal's character set.
static void print_startup_message(const char* text) {
    std::fputs(cp437::to_locale(text).c_str(), stderr);
    std::fflush(stderr);
}

int find_given_home(const char* directory, char* result) {
    return try_home_candidate(directory, result) ? 0 : -1;
}

// The file besides sandrova.par that makes a given directory the home of a command that
// only reads it, or nullptr.
static const char* reader_marker(CliCommand command) {
    switch (command) {
        case CLI_JOURNAL:
            return JOURNAL_FILE;
        case CLI_LETTERS:
            return MAILBOX_INDEX_FILE;
        default:
            return nullptr;
    }
}

// The home directory: --home, else SANDROVA_HOME, else the search. 0, or -1 after the
// message.
static int find_program_home(const CliOptions& options, int argc, const char* const* argv) {
    // An empty SANDROVA_HOME counts as unset and leads to the search. A directory that is given
    // but does not fit ends in -1 without a search, so the program does not start in another one
    // than was asked for.
    const char* given = !options.home.empty() ? options.home.c_str() : dos_getenv("SANDROVA_HOME");
    if (given && *given) {
        // The added 1 stands for the slash that try_home_candidate may append. Checking here gives
        // a long path its own message instead of the one for a missing file.
        if (std::strlen(given) + 1 > HOME_DIRECTORY_MAX) {
            std::fprintf(stderr,
                         "sandrova: %s: the path of the home directory is too long (at most %zu "
                         "characters)\n",
                         given, HOME_DIRECTORY_MAX - 1);
            return -1;
        }
        const char* marker = reader_marker(options.command);
        if (find_given_home(given, program_session.home_directory) == 0 ||
            (marker && try_home_candidate(given, program_session.home_directory, marker))) {
            return 0;
        }
        print_startup_message(
            "Programmet hittar ej Sandrova-katalogen eller nödvändiga filer!\n"_cp);
        if (marker) {
            std::fprintf(stderr, "sandrova: %s holds neither sandrova.par nor %s\n", given, marker);
        } else {
            std::fprintf(stderr, "sandrova: %s holds no sandrova.par\n", given);
        }
        return -1;
    }
    std::string program_path;
    if (dos_program_path(&program_path) != 0) program_path = argc > 0 ? argv[0] : "";
    if (find_home_directory(program_path.c_str(), program_session.home_directory) == 0) return 0;
    print_startup_message("Programmet hittar ej Sandrova-katalogen eller nödvändiga filer!\n"_cp);
    return -1;
}

// The full-screen program with its command loop; the line trace when asked for.
static int run_screen(const CliOptions& options) {
    // --trace goes before SANDROVA_TRACE, and an empty value means no trace. A trace that cannot
    // be opened is reported and the screen starts anyway, unlike cli_run_transfer, which then ends
    // with EXIT_USAGE.
    const char* trace =
        !options.trace.empty() ? options.trace.c_str() : dos_getenv("SANDROVA_TRACE");
    if (trace && *trace && line_trace_open(trace) != 0) {
        std::fprintf(stderr, "sandrova: %s: %s (no line trace)\n", trace,
                     private_file_problem(errno).c_str());
    }
    stop_signals_install(false);
    screen_open();
    load_settings(SETTINGS_FILE, &settings);
    screen_show_first();
    command_loop(choose_command, COMMAND_TABLE, COMMAND_TABLE_SIZE);
    screen_close();
    screen_forget_secrets();
    line_trace_close();
    // Stays last: should it end the program, the screen is already closed, the secrets forgotten
    // and the trace closed.
    stop_signal_end_program();
    return 0;
}

// A command of the command line, in the home directory found.
static int run_cli_command(const CliOptions& options) {
    use_cli_face(options.quiet, options.replace, options.json);
    stop_signals_install(true);
    // Letters, journal and settings are entered with the blank settings of sandrova_main; the
    // check and the transfers have them loaded from sandrova.cfg first.
    switch (options.command) {
        case CLI_LETTERS:
            return cli_letters(options.argument);
        case CLI_JOURNAL:
            return cli_journal(options);
        case CLI_SETTINGS:
            return cli_settings(options);
        case CLI_CHECK:
            load_settings(SETTINGS_FILE, &settings);
            return cli_check(options);
        default:
            load_settings(SETTINGS_FILE, &settings);
            return cli_run_transfer(options);
    }
}

// The commands that need no home directory.
static int run_homeless_command(const CliOptions& options) {
    switch (options.command) {
        case CLI_HELP:
            std::fputs(cp437::to_locale(CLI_HELP_TEXT).c_str(), stdout);
            std::fputs(cp437::to_locale(exit_status_help().c_str()).c_str(), stdout);
            return 0;
        case CLI_VERSION:
            std::puts("sandrova (Betalverk Sandrova/PC) " SANDROVA_VERSION);
            return 0;
        default:
            use_cli_face(false, false, false);
            return cli_init(options.argument);
    }
}

int sandrova_main(int argc, const char* const* argv) {
    CliOptions options;
    std::string error;
    if (cli_parse(argc, argv, &options, &error) != 0) {
        std::fprintf(stderr, "sandrova: %s\n%s\n", error.c_str(), CLI_USAGE);
        return EXIT_USAGE;
    }
    // Settled before the version, home and disk checks, so these commands also run where there is
    // no sandrova.par.
    if (options.command == CLI_HELP || options.command == CLI_VERSION ||
        options.command == CLI_INIT) {
        return run_homeless_command(options);
    }
    if (options.test_mode) program_session.temp_cleanup_enabled = false;
    if (get_os_version() < 200) {
        print_startup_message(
            "Tyvärr kan programmet inte köras tillsammans med tidigare DOS versioner än 2.00!\n"_cp);
        return EXIT_STARTUP;
    }
    if (find_program_home(options, argc, argv) != 0) return EXIT_STARTUP;
    if (check_free_space(program_session.home_directory, MINIMUM_FREE_CLUSTERS) != 0) {
        print_startup_message("Programmet hittar ej tillräckligt ledigt diskutrymme!\n"_cp);
        return EXIT_STARTUP;
    }
    // From here to restore_critical_error_handler there is no early return; a new one would have
    // to restore the handler itself.
    install_critical_error_handler();
    // Set before a command runs, because cli_set_transfer_fields dates a send with it: a start on
    // 7 March 2031 gives "310307".
    program_session.start_time = bios_local_time();
    settings_init_blank(&settings);
    const int status =
        options.command == CLI_SCREEN ? run_screen(options) : run_cli_command(options);
    restore_critical_error_handler();
    return status;
}
