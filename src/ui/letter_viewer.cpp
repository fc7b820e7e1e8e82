#include "letter_viewer.h"

#include <cstring>

#include "data/mailbox.h"
#include "main_screen.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/screen_panel.h"
#include "pnl/usr_data.h"
#include "state/messages.h"
#include "state/session.h"
#include "usrmenu.h"

namespace {

// A line of a mailbox file is shown in pieces of this many characters at most.
constexpr int PIECE_LENGTH = 77;

int fail(ErrorCode code) {
    error_code = code;
    return -1;
}

bool is_yes(int key) {
    return key == 'J' || key == 'j';
}

// Shows a question in the message line and waits for its answer.
int ask(const char* question) {
    show_message_line(question);
    screen_flush_input();
    return screen_next_input();
}

// Runs the mailbox menu until a line is chosen or it is left with Esc.
int run_mailbox_menu(PanelField* menu) {
    for (int first = 1;; first = menu->state.item) {
        show_message_line(MENU_PROMPT);
        const int choice = menu_run(menu, first);
        if (choice == MENU_MOUSE_OUTSIDE) {
            show_mouse_outside_notice();
        } else if (choice <= MENU_FUNCTION_KEY_OFFSET) {
            return choice;  // a line, Esc, or the menu's own failure
        }
    }
}

}  // namespace

int choose_mailbox_file(char name[MAILBOX_NAME_BUFFER]) {
    char entries[MAILBOX_SLOTS][MAILBOX_SLOT_WIDTH + 1];
    char* slots[MAILBOX_SLOTS];
    for (int k = 0; k < MAILBOX_SLOTS; ++k) {
        std::memset(entries[k], ' ', MAILBOX_SLOT_WIDTH);
        entries[k][MAILBOX_SLOT_WIDTH] = '\0';
        slots[k] = entries[k];
    }
    const int status = mailbox_list(slots, MAILBOX_SLOTS, MAILBOX_SLOT_WIDTH);
    if (status != 0) return fail(disk_error_code(status));

    PanelField* menu = usr_field(MBOXMENU);
    field_clear(menu);
    char word[MAILBOX_SLOT_WIDTH + 1];
    bool any = false;
    for (int k = 0; k < MAILBOX_SLOTS && k < menu->height; ++k) {
        if (first_word(entries[k], word, sizeof word) == 0) continue;
        field_set_line(menu, k, word);
        any = true;
    }
    if (!any) return fail(ERROR_MENU_EMPTY);

    const int choice = run_mailbox_menu(menu);
    field_hide(menu);  // the output window it covers shows the file next
    if (choice < 0 || choice == MENU_ESC) return fail(ERROR_SCREEN_CANCELLED);
    if (choice > MAILBOX_SLOTS || first_word(entries[choice - 1], word, sizeof word) == 0) {
        return fail(ERROR_MENU_LINE_EMPTY);
    }
    std::strcpy(name, word);
    return 0;
}

int show_mailbox_file(const char* name) {
    char path[HOME_DIRECTORY_MAX + MAILBOX_NAME_BUFFER + 1];
    if (mailbox_file_path(name, path, sizeof path) != 0) return fail(ERROR_DISK_NOT_FOUND);
    DosFile* file = dos_fopen(path, "r");
    if (!file) return fail(ERROR_OPEN_FILE);

    clear_output_window();
    char piece[PIECE_LENGTH + 1];
    while (dos_fgets(piece, sizeof piece, file)) {
        char* line_end = std::strchr(piece, '\n');
        if (line_end) *line_end = ' ';
        write_output_line(piece);
    }
    dos_fclose(file);

    int result = 0;
    if (is_yes(ask("Skall brevet raderas från brevlådan ? (J/N)"_cp)) &&
        is_yes(ask("Bekräfta radering med J ?"_cp)) && dos_remove(path) != 0) {
        result = fail(ERROR_DISK_SYSTEM);
    }
    clear_output_window();
    return result;
}
