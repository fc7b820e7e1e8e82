// The seal key window "Sända Data" and the seal key fields of the user settings form.
#include <cstring>
#include <string>

#include "config_text.h"
#include "core.h"
#include "forms.h"
#include "forms_loop.h"
#include "messages.h"
#include "platform/cp437.h"
#include "procinfo.h"
#include "seal_key_check.h"
#include "settings.h"
#include "usr_data.h"
#include "usr_data_forms.h"
#include "usr_inst.h"

namespace {

bool seal_needed() {
    const unsigned char kind =
        config_upper(static_cast<unsigned char>(processing_info.kindLetter[0]));
    return kind == 'S' || kind == 'X';
}

// Today as yy-mm-dd, from the title line's yyyy-mm-dd.
const char* today() {
    return usr_field(SYSDATE)->buffer + 2;
}

// The stored part of the key with the completion and check character typed: 0 when its
// check character is right, else -1 after telling the user.
int check_typed_key() {
    const std::string key =
        std::string(settings.sigillnyckel) + settings.seal_key_completion + settings.seal_key_check;
    if (check_digit_ok(key.c_str()) == 0) return 0;
    show_message_and_wait("Felaktig checksiffra angiven för sigillnyckeln!"_cp);
    return -1;
}

}  // namespace

int seal_prompt() {
    if (!seal_needed()) return 0;
    if (std::strncmp(today(), settings.sigilldatum, SEAL_DATE_LENGTH) > 0) return SEAL_DATE_PASSED;
    PanelSelection previous;
    int result = SEAL_PROMPT_CANCELLED;
    if (form_open(&usr_data_forms, GROUP_SEAL_WINDOW, GROUP_SEAL_FIELDS, &previous) == 0) {
        const FormSpec spec{
            .ok_button = usr_form_field(SEAL_OK),
            .cancel_button = usr_form_field(SEAL_CANCEL),
            .button_bar = usr_form_field(HMENU3),
            .first_field = SEAL_SIGKEYP2,
            .bar_click_first = SEAL_SIGKEYP2,
            .bar_click_last = SEAL_SIGKEYP2,
            .missed_button_notice = false,
            .missed_button_opens_bar = false,
            .function_key_cancels = false,
            .check = check_typed_key,
            .confirm = nullptr,
        };
        result = run_form(spec);
    }
    form_close(&usr_data_forms, GROUP_SEAL_WINDOW, GROUP_SEAL_BAR, previous);
    return result;
}

int check_seal_key_fields(int code, bool* new_key) {
    if (code != CMD_SAVE_USER) return 0;
    const char* stored_part = usr_inst_field(SIGKEYP1)->buffer;
    const SealKeyFields fields{
        .stored_part = stored_part,
        .completion = usr_inst_field(SIGKEYP2)->buffer,
        .check_character = usr_inst_field(SIGKEYCD)->buffer,
        .date = usr_inst_field(SIGDATE)->buffer,
    };
    if (check_seal_key_texts(fields, new_key) != 0) return -1;
    // Typing over part of the masked key would otherwise store the mask with the new part.
    if (*new_key && std::strchr(stored_part, '*')) {
        show_message_and_wait("Felaktigt ifylld sigillnyckel!"_cp);
        return -1;
    }
    return 0;
}
