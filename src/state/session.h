// The state of the running program that every layer reads: the home directory, the start
// time and the test-mode flag, and the removal of the temporary files of a transfer.
#pragma once

#include <cstddef>

#include "platform/bios.h"
#include "platform/dos.h"

// Longest name of a file the program keeps in the home directory (journal.jsonl,
// sandrova.lck, sendfile.tmp...), with room to spare.
constexpr std::size_t HOME_FILE_NAME_MAX = 16;

// Longest home directory, with its trailing "/": the home and any file name of the
// program's fit in a path the system takes. A longer candidate directory is skipped.
constexpr std::size_t HOME_DIRECTORY_MAX = SYSTEM_PATH_MAX - 1 - HOME_FILE_NAME_MAX;

// The running program's session, set once at start and read by every layer.
struct Session {
    // The directory of the program's files, ending in "/".
    char home_directory[HOME_DIRECTORY_MAX + 1];
    // The local date and time at start; a send is dated with its day.
    BiosTime start_time;
    // False in test mode: then the temporary files of transfers stay.
    bool temp_cleanup_enabled;
};

extern Session program_session;

// Unless in test mode: deletes every normal file *.tmp of the home directory. The steps of
// a transfer have closed their own files; the other streams of the program stay open.
// Returns the result of the last deletion (0 when none was needed).
int remove_temp_files();
