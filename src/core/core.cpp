#include "core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings_file.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/stop_signals.h"
#include "state/messages.h"
#include "state/settings.h"
#include "transfer.h"
#include "ui/main_screen.h"
#include "ui/usrmenu.h"

static constexpr char PROCESSING_INFO_FILE[] = "sandrova.par";
static constexpr char SETTINGS_FILE[] = "sandrova.cfg";
static constexpr unsigned long MINIMUM_FREE_CLUSTERS = 5;

bool test_mode_requested(int argc, const char* const* argv) {
    return argc >= 2 && (argv[1][0] == 'T' || argv[1][0] == 't');
}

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
// holds a normal file sandrova.par. Returns true on a hit.
static bool try_home_candidate(std::string directory, char* result) {
    if (directory.empty()) return false;
    if (directory.back() != '/') directory += '/';
    if (directory.size() + sizeof PROCESSING_INFO_FILE - 1 > HOME_DIRECTORY_MAX) return false;
    DosFindData found;
    if (dos_find_first((directory + PROCESSING_INFO_FILE).c_str(), DOS_ATTR_NORMAL, &found) != 0) {
        return false;
    }
    std::strcpy(result, directory.c_str());
    return true;
}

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
        const std::string directory(element, end ? end - element : std::strlen(element));
        if (try_home_candidate(directory, result)) return 0;
        if (!end) break;
        element = end + 1;
    }
    return -1;
}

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

const CommandEntry COMMAND_TABLE[] = {
    {CMD_SEND, run_send},
    {CMD_FETCH, run_fetch},
    {CMD_FILE_MENU, choose_menu_file},
    {CMD_SAVE_COMMUNICATION, [] { return save_communication_settings(SETTINGS_FILE, &settings); }},
    {CMD_SAVE_USER, [] { return save_user_settings(SETTINGS_FILE, &settings); }},
    {CMD_SAVE_SYNC, [] { return save_sync_settings(SETTINGS_FILE, &settings); }},
    {CMD_FETCH_MAIL, run_fetch_mail},
    {CMD_READ_MAIL, run_read_mail},
};
const std::size_t COMMAND_TABLE_SIZE = sizeof COMMAND_TABLE / sizeof COMMAND_TABLE[0];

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
        if (code == CMD_QUIT || stop_signal_received() != 0) {
            quit = true;
        } else {
            run_command(code, table, size);
            quit = stop_signal_received() != 0;
        }
    }
    return 0;
}

// Writes a start-up message to standard output in the terminal's character set.
static void print_startup_message(const char* text) {
    std::fputs(cp437::to_locale(text).c_str(), stdout);
    std::fflush(stdout);
}

constexpr int EXIT_STARTUP_FAILED = 255;

int sandrova_main(int argc, const char* const* argv) {
    // A closed terminal (SIGHUP) or SIGTERM ends a running transfer through its clean-up
    // and then the program, with the terminal restored; Ctrl-C stays a key of the screen.
    stop_signals_install(false);
    if (test_mode_requested(argc, argv)) temp_cleanup_enabled = false;
    if (get_os_version() < 200) {
        print_startup_message(
            "Tyvärr kan programmet inte köras tillsammans med tidigare DOS versioner än 2.00!\n"_cp);
        return EXIT_STARTUP_FAILED;
    }
    std::string program_path;
    if (dos_program_path(&program_path) != 0) program_path = argc > 0 ? argv[0] : "";
    if (find_home_directory(program_path.c_str(), home_directory) != 0) {
        print_startup_message(
            "Programmet hittar ej Sandrova-katalogen eller nödvändiga filer!\n"_cp);
        return EXIT_STARTUP_FAILED;
    }
    if (check_free_space(home_directory, MINIMUM_FREE_CLUSTERS) != 0) {
        print_startup_message("Programmet hittar ej tillräckligt ledigt diskutrymme!\n"_cp);
        return EXIT_STARTUP_FAILED;
    }
    install_critical_error_handler();
    start_time = bios_local_time();
    settings_init_blank(&settings);
    screen_open();
    load_settings(SETTINGS_FILE, &settings);
    screen_show_first();
    command_loop(choose_command, COMMAND_TABLE, COMMAND_TABLE_SIZE);
    screen_close();
    restore_critical_error_handler();
    stop_signal_end_program();
    return 0;
}
