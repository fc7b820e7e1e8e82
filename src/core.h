// Start-up, the command loop and the state the whole program shares: the home directory,
// the start time and the test-mode flag.
#pragma once

#include <cstddef>

#include "platform/bios.h"

// Longest home directory, with its trailing "/". A candidate directory whose path to the
// processing information file would be longer is skipped.
constexpr std::size_t HOME_DIRECTORY_MAX = 200;

// The directory of the program's files, ending in "/". Set once at start.
extern char home_directory[HOME_DIRECTORY_MAX + 1];

// The local date and time at start; a send is dated with its day.
extern BiosTime start_time;

// False in test mode: then the temporary files of transfers stay.
extern bool temp_cleanup_enabled;

// Command codes chosen on the main screen.
enum CommandCode {
    CMD_QUIT = 500,
    CMD_SEND = 501,
    CMD_FETCH = 502,
    CMD_FILE_MENU = 503,
    CMD_SAVE_COMMUNICATION = 504,
    CMD_SAVE_USER = 505,
    CMD_SAVE_SYNC = 506,
    CMD_FETCH_MAIL = 507,
    CMD_READ_MAIL = 508,
    CMD_NONE = 509,
};

// True when the first argument begins with "T" or "t".
bool test_mode_requested(int argc, const char* const* argv);

// The version number of a major and minor version: the major number followed by the
// minor one, read as a decimal number and multiplied by ten below 100 (5.00 gives 500,
// 2.11 gives 211, 10.0 gives 100).
int os_version_number(int major, int minor);

// os_version_number of the running system.
int get_os_version();

// The first directory that holds a normal file sandrova.par, in this order: the
// program's own directory (only when get_os_version() is at least 300), the current
// directory, each element of PATH. Returns 0 with result (ending in "/", at most
// HOME_DIRECTORY_MAX characters) or -1, result unchanged.
int find_home_directory(const char* program_path, char* result);

// 0 when the file system of `directory` has at least `minimum` free allocation units,
// -1 when it has fewer or cannot tell.
int check_free_space(const char* directory, unsigned long minimum);

// Make system-level failures fail the call that met them instead of ending the program,
// and put the previous handling back. Both return 0.
int install_critical_error_handler();
int restore_critical_error_handler();

// Unless in test mode: closes every open stream and deletes every normal file *.tmp of the
// home directory. Returns the result of the last deletion (0 when none was needed).
int remove_temp_files();

// One command of the loop: its code and what runs it (0 or non-zero after storing
// error_code).
struct CommandEntry {
    int code;
    int (*run)();
};

// The commands of the main screen.
extern const CommandEntry COMMAND_TABLE[];
extern const std::size_t COMMAND_TABLE_SIZE;

// Runs the command of `code` from the table; when it fails, shows error_code. Codes the
// table lacks (509 among them) run nothing and show nothing. Returns the command's result,
// or 0 for such codes.
int run_command(int code, const CommandEntry* table, std::size_t size);

// Asks `choose` for command codes and runs them until CMD_QUIT. Returns 0.
int command_loop(int (*choose)(), const CommandEntry* table, std::size_t size);

// The whole program: start-up checks, the screen, the loop. Returns the exit status.
int sandrova_main(int argc, const char* const* argv);
