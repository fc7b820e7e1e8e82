/*
 * Prints either the mailbox listing or one mailbox file to standard output, depending on whether a
 * name was given. A given name must pass a strict shape check before a path is built from it. Text
 * is held in code page 437 and converted line by line as it is printed, while failures leave
 * through one helper that turns an error code into an exit status.
 */
#include "cli_letters.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli_exit.h"
#include "cli_face.h"
#include "config/config_text.h"
#include "data/mailbox.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"
#include "state/session.h"
#include "ui/letter_viewer.h"

namespace {

int failed(ErrorCode code) {
    error_code = code;
    cli_report_error(code);
    return exit_status_of(code);
}

void print_line(const char* cp437_text) {
    std::fputs(cp437::to_locale(cp437_text).c_str(), stdout);
    std::fputc('\n', stdout);
}

// brev.NNN or avst.NNN, any letter case.
bool is_mailbox_name(const std::string& name) {
    // The length test comes first so that the fixed indexes below stay in range: brev.007 is 4 + 1
    // + 3 characters.
    if (name.size() != 8 || name[4] != '.') return false;
    if (!config_equal_n(name.c_str(), "brev", 4) && !config_equal_n(name.c_str(), "avst", 4)) {
        return false;
    }
    for (std::size_t i = 5; i < 8; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

int list_mailbox() {
    std::vector<std::vector<char>> rows(MAILBOX_SLOTS,
                                        std::vector<char>(MAILBOX_SLOT_WIDTH + 1, ' '));
    std::vector<char*> slots;
    for (auto& row : rows) slots.push_back(row.data());
    const int status = mailbox_list(slots.data(), MAILBOX_SLOTS, MAILBOX_SLOT_WIDTH);
    if (status != 0) return failed(disk_error_code(status));
    for (char* slot : slots) {
        std::string name(slot);
        // For an all-blank slot find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // name is erased and the slot is skipped.
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) print_line(name.c_str());
    }
    std::fflush(stdout);
    return 0;
}

int print_mailbox_file(const std::string& name) {
    char path[HOME_DIRECTORY_MAX + static_cast<std::size_t>(MAILBOX_NAME_BUFFER) + 1];
    if (mailbox_file_path(name.c_str(), path, sizeof path) != 0)
        return failed(ERROR_DISK_NOT_FOUND);
    DosFile* file = dos_fopen(path, "r");
    if (!file) return failed(ERROR_OPEN_FILE);
    char line[256];
    while (dos_fgets(line, sizeof line, file)) {
        // Without a newline strcspn gives the string's length, so an unterminated last line keeps
        // its last character.
        line[std::strcspn(line, "\n")] = '\0';
        print_line(line);
    }
    dos_fclose(file);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int cli_letters(const std::string& name) {
    if (name.empty()) return list_mailbox();
    if (!is_mailbox_name(name)) {
        cli_report(("sandrova: " + name + ": not a mailbox file (brev.NNN or avst.NNN)").c_str());
        return EXIT_USAGE;
    }
    return print_mailbox_file(name);
}
