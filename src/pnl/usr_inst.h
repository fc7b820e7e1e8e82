// The three settings forms (panel usr_inst): "Inställningar Kommunikation",
// "Inställningar Användare" and "Inställningar Synkron kommunikation". Their input fields
// edit the Settings in place, except SIGKEYP2 and SIGKEYCD of the user form, which have
// buffers of their own that are never stored.
#pragma once

#include "platform/screen_panel.h"

// Field numbers. In each form the input fields come in editing order, one after the
// other, and the window field comes first.
enum UsrInstField {
    COMM_WINDOW = 1,
    COMM_LABEL_PORT,
    COMM_LABEL_SPEED,
    COMM_LABEL_MODEM,
    COMM_SEPARATOR,
    COMM_OK_BUTTON,
    COMM_CANCEL_BUTTON,
    COMPORT,
    SPEED,
    MODTYP,
    IMENU2,

    USER_WINDOW,
    USER_LABEL_FILES,
    USER_LABEL_PHONE,
    USER_LABEL_CUSTOMER,
    USER_LABEL_KEY,
    USER_LABEL_DATE,
    USER_SEPARATOR,
    USER_OK_BUTTON,
    USER_CANCEL_BUTTON,
    FILES,  // the first of eight lines, FILES + k for line k
    TELEPH = FILES + 8,
    CUSTID,
    SIGKEYP1,
    SIGKEYP2,
    SIGKEYCD,
    SIGDATE,
    IMENU1,

    SYNC_WINDOW,
    SYNC_LABEL_PROGRAM,
    SYNC_LABEL_COMMAND_FILE,
    SYNC_LABEL_GET,
    SYNC_LABEL_SEND,
    SYNC_LABEL_END,
    SYNC_LABEL_REDIRECT,
    SYNC_LABEL_SEPARATOR_CHARACTER,
    SYNC_SEPARATOR,
    SYNC_OK_BUTTON,
    SYNC_CANCEL_BUTTON,
    SYN_PRG,
    SYN_CMDF,
    SYN_GET,
    SYN_SEND,
    SYN_END,
    SYN_REDI,
    SYN_CRLF,
    IMENU3,
    USR_INST_FIELDS = IMENU3
};

// Field groups: each form's window with its fixed texts and buttons, its input fields,
// and its button bar.
enum UsrInstGroup {
    GROUP_COMM_WINDOW = 1,
    GROUP_COMM_FIELDS,
    GROUP_COMM_BAR,
    GROUP_USER_WINDOW,
    GROUP_USER_FIELDS,
    GROUP_USER_BAR,
    GROUP_SYNC_WINDOW,
    GROUP_SYNC_FIELDS,
    GROUP_SYNC_BAR,
};

// The panel; the prompts of its fields go to the main screen's message line.
extern Panel usr_inst;

// Field `number` of usr_inst.
inline PanelField* usr_inst_field(int number) {
    return panel_field(&usr_inst, number);
}
