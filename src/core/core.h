// Start-up and the command loop of the full-screen program.
#pragma once

#include <cstddef>

#include "state/session.h"
#include "ui/commands.h"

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

// 0 with result as find_home_directory fills it when `directory` holds a normal file
// sandrova.par, else -1 (result unchanged). For a directory given by --home or
// SANDROVA_HOME, which is taken before the search.
int find_given_home(const char* directory, char* result);

// 0 when the file system of `directory` has at least `minimum` free allocation units,
// -1 when it has fewer or cannot tell.
int check_free_space(const char* directory, unsigned long minimum);

// Make system-level failures fail the call that met them instead of ending the program,
// and put the previous handling back. Both return 0.
int install_critical_error_handler();
int restore_critical_error_handler();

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

// Asks `choose` for command codes and runs them until CMD_QUIT, or until a stop signal
// has come (the command running then ends first). Returns 0.
int command_loop(int (*choose)(), const CommandEntry* table, std::size_t size);

// The whole program: the command line read, the start-up checks, then the full-screen
// program with its loop or one command of the command line. Returns the exit status; after
// a stop signal (SIGHUP, SIGTERM) the full-screen program ends by that signal once the
// screen is closed.
int sandrova_main(int argc, const char* const* argv);
