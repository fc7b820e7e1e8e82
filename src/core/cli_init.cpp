#include "cli_init.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli_exit.h"
#include "cli_face.h"
#include "home_template.h"
#include "platform/dos.h"
#include "platform/private_file.h"
#include "state/session.h"

namespace {

constexpr int EXIT_DISK = EXIT_ERROR_BASE + 3;
constexpr char SETTINGS_FILE[] = "sandrova.cfg";

int failed(const std::string& what) {
    cli_report(("sandrova init: " + what + ": " + std::strerror(errno)).c_str());
    return EXIT_DISK;
}

}  // namespace

int cli_init(const std::string& directory) {
    std::string home = directory;
    if (home.back() != '/') home += '/';
    if (home.size() + sizeof SETTINGS_FILE > HOME_DIRECTORY_MAX) {
        cli_report(("sandrova init: " + directory + ": the path is too long").c_str());
        return EXIT_USAGE;
    }
    if (dos_exists((home + SETTINGS_FILE).c_str())) {
        cli_report(("sandrova init: " + directory + " already holds a settings file (" +
                    SETTINGS_FILE + "); nothing changed")
                       .c_str());
        return EXIT_USAGE;
    }
    if (private_dir_create(directory.c_str()) != 0) return failed(directory);
    // The template lists the settings file last: a directory that holds it is a home
    // directory, so it is written only after the rest. A guide left by an earlier init
    // that failed is kept.
    for (const EmbeddedFile& file : HOME_TEMPLATE) {
        const std::string path = home + file.name;
        if (path != home + SETTINGS_FILE && dos_exists(path.c_str())) continue;
        if (private_file_create(path.c_str(), reinterpret_cast<const char*>(file.bytes),
                                file.size) != 0) {
            return failed(path);
        }
    }
    std::printf("%s: a new home directory; LASMIG.txt tells what to copy in and what to set.\n",
                directory.c_str());
    return 0;
}
