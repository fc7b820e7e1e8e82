#include "usrmenu.h"

#include <cstdio>

#include "main_screen.h"
#include "platform/cp437.h"
#include "platform/screen_panel.h"
#include "pnl/usr_data.h"
#include "state/messages.h"
#include "state/settings.h"
#include "state/transfer_record.h"

std::size_t first_word(const char* text, char* out, std::size_t size) {
    while (*text == ' ') ++text;
    std::size_t length = 0;
    while (text[length] != '\0' && text[length] != ' ' && length + 1 < size) {
        out[length] = text[length];
        ++length;
    }
    out[length] = '\0';
    return length;
}

// Puts `word` into FILENAME, blank-padded, and shows it.
static void set_file_name(const char* word) {
    PanelField* field = usr_field(FILENAME);
    field_set_text(field, word);
    field_redraw(field);
}

int choose_menu_file() {
    PanelField* menu = usr_field(FILEMENU);
    field_clear(menu);
    const int lines = MENU_FILE_ROWS < menu->height ? MENU_FILE_ROWS : menu->height;
    bool any = false;
    char word[MENU_FILE_WIDTH + 1];
    for (int k = 0; k < lines; ++k) {
        if (first_word(settings.menyfiler[k], word, sizeof word) == 0) continue;
        field_set_line(menu, k, word);
        any = true;
    }
    if (!any) {
        error_code = ERROR_MENU_EMPTY;
        return 2;
    }
    int m1 = 0;
    for (int first = 1;; first = menu->state.item) {
        show_message_line(MENU_PROMPT);
        m1 = menu_run(menu, first);
        if (m1 < 0) screen_assert_failed("m1>=0", "usrmenu");
        if (m1 == MENU_MOUSE_OUTSIDE) {
            show_mouse_outside_notice();
        } else if (m1 <= MENU_FUNCTION_KEY_OFFSET) {
            break;  // a line or Esc; function keys are ignored
        }
    }
    if (m1 == MENU_ESC) {
        error_code = ERROR_SCREEN_CANCELLED;
        return 1;
    }
    if (m1 > lines || first_word(settings.menyfiler[m1 - 1], word, sizeof word) == 0) {
        error_code = ERROR_MENU_LINE_EMPTY;
        return 4;
    }
    set_file_name(word);
    return 0;
}

int check_file_name(char* name) {
    char word[TRANSFER_FILE_NAME_LENGTH + 1];
    if (first_word(name, word, sizeof word) == 0) return 3;
    std::snprintf(name, sizeof word, "%-*s", TRANSFER_FILE_NAME_LENGTH, word);
    set_file_name(word);
    return 0;
}
