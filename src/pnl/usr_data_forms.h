// The windows of the main screen's panel that come before a transfer: the fetch form
// "Hämta Data" and the seal key window "Sända Data". The mailbox menu is MBOXMENU of
// usr_data.
#pragma once

#include "platform/screen_panel.h"

// Field numbers. In each window the input fields come in editing order, one after the
// other.
enum UsrDataFormField {
    FETCH_WINDOW = 1,
    FETCH_LABEL_DATE,
    FETCH_LABEL_REGET,
    FETCH_SEPARATOR,
    FETCH_OK_BUTTON,
    FETCH_CANCEL_BUTTON,
    REDDATE,
    REGET,
    HMENU2,
    SEAL_WINDOW,
    SEAL_LABEL,
    SEAL_SEPARATOR,
    SEAL_OK_BUTTON,
    SEAL_CANCEL_BUTTON,
    SEAL_SIGKEYP2,
    SEAL_SIGKEYCD,
    HMENU3,
    USR_DATA_FORM_FIELDS = HMENU3
};

// Field groups: each window, its input fields and its button bar.
enum UsrDataFormGroup {
    GROUP_FETCH_WINDOW = 1,
    GROUP_FETCH_FIELDS,
    GROUP_FETCH_BAR,
    GROUP_SEAL_WINDOW,
    GROUP_SEAL_FIELDS,
    GROUP_SEAL_BAR,
};

// The panel; the prompts of its fields go to the main screen's message line.
extern Panel usr_data_forms;

// Field `number` of usr_data_forms.
inline PanelField* usr_form_field(int number) {
    return panel_field(&usr_data_forms, number);
}
