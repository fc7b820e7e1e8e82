// The state of the running program that every layer reads: the home directory, the start
// time and the test-mode flag, and the removal of the temporary files of a transfer.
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

// Unless in test mode: closes every open stream and deletes every normal file *.tmp of the
// home directory. Returns the result of the last deletion (0 when none was needed).
int remove_temp_files();
