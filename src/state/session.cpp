/*
 * Holds the program's one session and clears the temporary files from its home directory.
 */
#include "session.h"

#include <string>

#include "platform/dos.h"

Session program_session = {.home_directory = "", .start_time = {}, .temp_cleanup_enabled = true};

int remove_temp_files() {
    if (!program_session.temp_cleanup_enabled) return 0;
    // The directory ends in "/", so the pattern and found names are simply appended.
    const std::string home = program_session.home_directory;
    int result = 0;
    DosFindData found;
    for (int more = dos_find_first((home + "*.tmp").c_str(), DOS_ATTR_NORMAL, &found); more == 0;
         more = dos_find_next(&found)) {
        result = dos_remove((home + found.name).c_str());
    }
    return result;
}
