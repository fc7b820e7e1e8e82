#include "cli_init.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli_exit.h"
#include "cli_face.h"
#include "config/settings_file.h"
#include "platform/dos.h"
#include "platform/private_file.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

constexpr int EXIT_DISK = EXIT_ERROR_BASE + 3;
constexpr char SETTINGS_FILE[] = "sandrova.cfg";
constexpr char GUIDE_FILE[] = "LASMIG.txt";

const char GUIDE[] =
    "This is a new home directory of Sandrova/PC.\n"
    "\n"
    "1. Copy in the two files the bank supplies:\n"
    "     sandrova.par   the processing information (the services and their files)\n"
    "     sandrova.sig   the seal parameters of the sealed services\n"
    "   The program finds this directory by sandrova.par: start it with --home DIR,\n"
    "   set SANDROVA_HOME=DIR, or start it in DIR.\n"
    "\n"
    "2. Start sandrova (the full-screen program) and set:\n"
    "     F7 (INST KOMMU..)   the port (COM1..; SANDROVA_COM1=/dev/ttyUSB0 names the\n"
    "                         device), the speed and the modem type\n"
    "     F8 (INST ANVÄN..)   the bank's telephone number, your customer identity, the\n"
    "                         seal key and its last valid date\n"
    "     F9 (INST SYNKRON..) only for the synchronous road\n"
    "\n"
    "3. Send and fetch with the function keys, or from the command line:\n"
    "     sandrova send FILE --password-file ~/.sandrova-password\n"
    "   (sandrova --help tells more). Every transfer is written to journal.jsonl here.\n";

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
    if (private_file_create((home + SETTINGS_FILE).c_str(), "", 0) != 0) {
        return failed(home + SETTINGS_FILE);
    }
    std::strcpy(home_directory, home.c_str());
    settings_init_blank(&settings);
    std::strcpy(settings.sigilldatum, "  -  -  ");
    if (save_communication_settings(SETTINGS_FILE, &settings) != 0 ||
        save_user_settings(SETTINGS_FILE, &settings) != 0 ||
        save_sync_settings(SETTINGS_FILE, &settings) != 0) {
        return failed(home + SETTINGS_FILE);
    }
    const std::string guide = home + GUIDE_FILE;
    if (!dos_exists(guide.c_str()) &&
        private_file_create(guide.c_str(), GUIDE, sizeof GUIDE - 1) != 0) {
        return failed(guide);
    }
    std::printf("%s: a new home directory; %s tells what to copy in and what to set.\n",
                directory.c_str(), GUIDE_FILE);
    return 0;
}
