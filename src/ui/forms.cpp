// The fetch form "Hämta Data".
#include "forms.h"

#include <cstring>

#include "config/date_check.h"
#include "forms_loop.h"
#include "platform/cp437.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"
#include "state/messages.h"

namespace {

// The date check of the form: 0, or -1 after telling the user.
int check_fetch_date() {
    if (check_report_date(usr_form_field(REDDATE)->buffer, usr_field(SYSDATE)->buffer) == 0) {
        return 0;
    }
    show_message_and_wait("Felaktigt datum! Tryck valfri tangent."_cp);
    return -1;
}

}  // namespace

int fetch_form() {
    std::strcpy(usr_form_field(REDDATE)->buffer, "  -  -  ");
    std::strcpy(usr_form_field(REGET)->buffer, "Nej");
    const FormRules rules{
        .ok_button = usr_form_field(FETCH_OK_BUTTON),
        .cancel_button = usr_form_field(FETCH_CANCEL_BUTTON),
        .button_bar = usr_form_field(HMENU2),
        .first_field = REDDATE,
        .bar_click_first = REDDATE,
        .bar_click_last = REGET,
        .missed_button_notice = true,
        .missed_button_opens_bar = false,
        .function_key_cancels = false,
        .check = check_fetch_date,
        .confirm = nullptr,
    };
    const int result = work_form(&usr_data_forms, GROUP_FETCH_WINDOW, rules);
    return result < 0 ? FORM_CANCELLED : result;
}
