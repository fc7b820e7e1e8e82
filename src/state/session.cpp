#include "session.h"

#include <string>

#include "platform/dos.h"

char home_directory[HOME_DIRECTORY_MAX + 1] = "";
BiosTime start_time{};
bool temp_cleanup_enabled = true;

int remove_temp_files() {
    if (!temp_cleanup_enabled) return 0;
    const std::string home = home_directory;
    int result = 0;
    DosFindData found;
    for (int more = dos_find_first((home + "*.tmp").c_str(), DOS_ATTR_NORMAL, &found); more == 0;
         more = dos_find_next(&found)) {
        result = dos_remove((home + found.name).c_str());
    }
    return result;
}
