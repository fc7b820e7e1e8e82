// The main screen (panel usr_data): the title line, the frame, the two input fields, the
// message line, the output window, the menu bar and its pull-downs, the file menu and the
// mailbox menu.
#pragma once

#include "platform/screen_panel.h"

// The message line, for wait texts, prompts and notices.
constexpr int MESSLINE_ROW = 9;
constexpr int MESSLINE_COLUMN = 2;
constexpr int MESSLINE_WIDTH = 76;

// The inside of the framed output window.
constexpr int TTY_ROW = 11;
constexpr int TTY_COLUMN = 1;
constexpr int TTY_WIDTH = 78;
constexpr int TTY_HEIGHT = 12;

// The file menu and the mailbox menu: one choice a line.
constexpr int FILEMENU_WIDTH = 47;
constexpr int FILEMENU_LINES = 8;
constexpr int MBOXMENU_WIDTH = 12;
constexpr int MBOXMENU_LINES = 16;

// Field numbers. The first ones are fixed by the mouse tests of the main screen: the input
// fields and the title line are 1 to 3, the menu titles 10, 12, 14, 16 and 18.
enum UsrDataField {
    PASSWD = 1,
    FILENAME,
    TITLE,
    SYSTIME,
    SYSDATE,
    MESSLINE,
    TTY,
    LABEL_PASSWD,
    LABEL_FILENAME,
    SHADOW1,
    VMENU1,
    SHADOW2,
    VMENU2,
    SHADOW3,
    VMENU3,
    SHADOW4,
    VMENU4,
    SHADOW5,
    HMENU1,
    FILEMENU,
    MBOXMENU,
    MAIN_FRAME,
    JOINT_ROW3,
    JOINT_ROW8,
    JOINT_ROW10,
    TITLE_LEFT_END,
    TITLE_RIGHT_END,
    USR_DATA_FIELDS = TITLE_RIGHT_END
};

// Field groups; the main screen is GROUP_MAIN_FRAME and GROUP_MAIN_FIELDS.
enum UsrDataGroup {
    GROUP_MAIN_FRAME = 1,
    GROUP_MAIN_FIELDS,
    GROUP_MENU_BAR,
    GROUP_VMENU1,
    GROUP_VMENU2,
    GROUP_VMENU3,
    GROUP_VMENU4,
    GROUP_FILEMENU,
    GROUP_MBOXMENU,
};

// The panel; its message line is MESSLINE.
extern Panel usr_data;

// Field `number` of usr_data.
inline PanelField* usr_field(int number) {
    return panel_field(&usr_data, number);
}
