// The seal key window "Sända Data" and the seal key fields of the user settings form.
#include <cstring>

#include "commands.h"
#include "data/seal_key_check.h"
#include "data/seal_key_gate.h"
#include "forms.h"
#include "forms_loop.h"
#include "platform/cp437.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"
#include "pnl/usr_inst.h"
#include "state/messages.h"
#include "state/settings.h"

namespace {

// Today as yy-mm-dd, from the title line's yyyy-mm-dd.
const char* today() {
    return usr_field(SYSDATE)->buffer + 2;
}

// The key as typed in the window: 0 when its check character is right, else -1 after
// telling the user.
int check_typed_key() {
    if (typed_seal_key_ok(usr_form_field(SEAL_SIGKEYP2)->buffer,
                          usr_form_field(SEAL_SIGKEYCD)->buffer) == 0) {
        return 0;
    }
    show_message_and_wait("Felaktig checksiffra angiven för sigillnyckeln!"_cp);
    return -1;
}

}  // namespace

int seal_prompt(SealKeySource& key) {
    if (!seal_needed()) return 0;
    if (seal_date_passed(today())) return SEAL_DATE_PASSED;
    const FormRules rules{
        .ok_button = usr_form_field(SEAL_OK_BUTTON),
        .cancel_button = usr_form_field(SEAL_CANCEL_BUTTON),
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
    const int result = work_form(&usr_data_forms, GROUP_SEAL_WINDOW, rules);
    if (result < 0) return SEAL_PROMPT_CANCELLED;
    std::memcpy(key.completion, usr_form_field(SEAL_SIGKEYP2)->buffer, sizeof key.completion);
    std::memcpy(key.check, usr_form_field(SEAL_SIGKEYCD)->buffer, sizeof key.check);
    return result;
}

SealKeyFields user_form_seal_key_fields() {
    return SealKeyFields{
        .stored_part = usr_inst_field(SIGKEYP1)->buffer,
        .completion = usr_inst_field(SIGKEYP2)->buffer,
        .check_character = usr_inst_field(SIGKEYCD)->buffer,
        .date = usr_inst_field(SIGDATE)->buffer,
    };
}

int check_seal_key_fields(int code, bool* new_key) {
    if (code != CMD_SAVE_USER) return 0;
    const char* refusal = seal_key_fields_refusal(user_form_seal_key_fields(), new_key);
    if (!refusal) return 0;
    show_message_and_wait(refusal);
    return -1;
}
