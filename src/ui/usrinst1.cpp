#include "usrinst1.h"

#include <cstring>

#include "commands.h"
#include "data/seal.h"
#include "data/seal_key_check.h"
#include "forms.h"
#include "forms_loop.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "pnl/usr_data.h"
#include "pnl/usr_inst.h"
#include "state/messages.h"
#include "state/settings.h"

namespace {

// One settings form: its groups (window, fields and button bar follow one another), its
// buttons, its input fields first..last, and the check of its fields before confirming.
struct SettingsFormEntry {
    int code;
    int window_group;
    int ok_button;
    int cancel_button;
    int button_bar;
    int first_input;
    int last_input;
    int (*check)();
};

int check_seal_date();

const SettingsFormEntry SETTINGS_FORMS[] = {
    {CMD_SAVE_COMMUNICATION, GROUP_COMM_WINDOW, COMM_OK_BUTTON, COMM_CANCEL_BUTTON, IMENU2, COMPORT,
     MODTYP, nullptr},
    {CMD_SAVE_USER, GROUP_USER_WINDOW, USER_OK_BUTTON, USER_CANCEL_BUTTON, IMENU1, FILES, SIGDATE,
     check_seal_date},
    {CMD_SAVE_SYNC, GROUP_SYNC_WINDOW, SYNC_OK_BUTTON, SYNC_CANCEL_BUTTON, IMENU3, SYN_PRG,
     SYN_CRLF, nullptr},
};

constexpr int BACKUP_FIELDS = SIGDATE - FILES + 1;  // the most input fields of a form
constexpr int BACKUP_WIDTH = MENU_FILE_WIDTH;       // the widest of them

struct {
    int code = 0;          // the form being worked
    bool new_key = false;  // a complete new seal key was typed and accepted
    char backup[BACKUP_FIELDS][BACKUP_WIDTH + 1] = {};
} usrinst1;

const SettingsFormEntry* form_of(int code) {
    for (const SettingsFormEntry& form : SETTINGS_FORMS) {
        if (form.code == code) return &form;
    }
    return nullptr;
}

// Pads a field's buffer with blanks to its width, as the forms keep every field.
void pad_with_blanks(PanelField* field) {
    const std::size_t width = static_cast<std::size_t>(field->width);
    const std::size_t length = strnlen(field->buffer, width);
    std::memset(field->buffer + length, ' ', width - length);
    field->buffer[width] = '\0';
}

void blank(PanelField* field) {
    field->buffer[0] = '\0';
    pad_with_blanks(field);
}

int check_seal_date() {
    const char* refusal =
        seal_date_refusal(usr_inst_field(SIGDATE)->buffer, usr_field(SYSDATE)->buffer);
    if (!refusal) return 0;
    show_message_and_wait(refusal);
    return -1;
}

// OK: the seal key fields, then the save question.
int confirm_settings() {
    if (check_seal_key_fields(usrinst1.code, &usrinst1.new_key) != 0) {
        usrinst1.new_key = false;
        return FORM_EDIT_AGAIN;
    }
    return ask_save_settings() == 0 ? usrinst1.code : SETTINGS_NOT_SAVED;
}

// What the stored seal key becomes after the form, unless a new key was accepted: the
// key kept at the start while the field shows the mask (or what the backup put back), and
// no key at all when the user blanked the start of the masked key.
void settle_seal_key(const char* kept) {
    char* key = settings.sigillnyckel;
    if (key[0] != ' ') {
        std::strcpy(key, kept);
    } else if (std::strchr(key, '*')) {
        std::memset(key, ' ', SEAL_KEY_STORED_LENGTH);
        key[SEAL_KEY_STORED_LENGTH] = '\0';
    }
}

}  // namespace

void backup_form_fields(int code, int direction) {
    const SettingsFormEntry* form = form_of(code);
    if (!form || (direction != 1 && direction != 2)) return;
    for (int number = form->first_input; number <= form->last_input; ++number) {
        char* buffer = usr_inst_field(number)->buffer;
        char* saved = usrinst1.backup[number - form->first_input];
        const std::size_t size = static_cast<std::size_t>(usr_inst_field(number)->width) + 1;
        if (direction == 1) {
            std::memcpy(saved, buffer, size);
        } else {
            std::memcpy(buffer, saved, size);
        }
    }
}

int ask_save_settings() {
    show_message_line("Spara Inställningar till disk ? (J/N)"_cp);
    screen_flush_input();
    const int key = screen_next_input();
    return key == 'J' || key == 'j' ? 0 : SETTINGS_NOT_SAVED;
}

int settings_form(int code) {
    const SettingsFormEntry* form = form_of(code);
    if (!form) return FORM_CANCELLED;
    char kept[SEAL_KEY_STORED_LENGTH + 1];
    usrinst1.code = code;
    usrinst1.new_key = false;
    settings_form_open_fields(code, kept);

    const FormRules rules{
        .ok_button = usr_inst_field(form->ok_button),
        .cancel_button = usr_inst_field(form->cancel_button),
        .button_bar = usr_inst_field(form->button_bar),
        .first_field = form->first_input,
        .bar_click_first = form->first_input,
        .bar_click_last = form->last_input,
        .missed_button_notice = true,
        .missed_button_opens_bar = true,
        .function_key_cancels = true,
        .check = form->check,
        .confirm = confirm_settings,
    };
    // The form's window is shown or the program cannot go on.
    const int result = work_form(&usr_inst, form->window_group, rules);
    if (result < 0) screen_assert_failed("res == 0", "usrinst1");
    // Every way of leaving without confirming puts the fields back, also a function key
    // in the button bar, which the user is told cancelled the form.
    if (result == FORM_CANCELLED) backup_form_fields(code, 2);
    screen_flush_input();
    settings_form_close_fields(kept, usrinst1.new_key);
    return result;
}

void settings_form_open_fields(int code, char* kept) {
    const SettingsFormEntry* form = form_of(code);
    std::strcpy(kept, settings.sigillnyckel);
    blank(usr_inst_field(SIGKEYP2));
    blank(usr_inst_field(SIGKEYCD));
    for (int number = form->first_input; number <= form->last_input; ++number) {
        pad_with_blanks(usr_inst_field(number));
    }
    backup_form_fields(code, 1);
    if (settings.sigillnyckel[0] != ' ') {
        std::memset(settings.sigillnyckel, '*', SEAL_KEY_STORED_LENGTH);
    }
}

void settings_form_list_defaults(int code) {
    const int fields_group = form_of(code)->window_group + 1;
    const PanelSelection before = panel_select(&usr_inst, fields_group, fields_group);
    panel_prepare();
    panel_restore(before);
}

const char* settings_form_refusal(int code, const char* sysdate, bool* new_key) {
    if (code != CMD_SAVE_USER) return nullptr;
    const char* refusal = seal_date_refusal(usr_inst_field(SIGDATE)->buffer, sysdate);
    return refusal ? refusal : seal_key_fields_refusal(user_form_seal_key_fields(), new_key);
}

void settings_form_close_fields(char* kept, bool new_key) {
    if (!new_key) settle_seal_key(kept);
    // The copies of the key and what was typed after it are not needed any more.
    seal_wipe(kept, SEAL_KEY_STORED_LENGTH + 1);
    seal_wipe(usrinst1.backup, sizeof usrinst1.backup);
    blank(usr_inst_field(SIGKEYP2));
    blank(usr_inst_field(SIGKEYCD));
}
