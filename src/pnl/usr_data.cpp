// The fields of the main screen.
#include "usr_data.h"

#include "platform/cp437.h"
#include "state/transfer_record.h"

// 0xFF joins the words of a menu item (written as U+00A0, which becomes 0xFF).
#define J "\u00A0"

namespace {

// The password as typed: kept for every transfer until the program ends, which is why it is
// asked only once a start.
char password_buffer[TRANSFER_PASSWORD_LENGTH + 1] = "      ";
// The transfer file name as typed or chosen in the file menu, for the next transfer.
char file_name_buffer[TRANSFER_FILE_NAME_LENGTH + 1] =
    "                                               ";
char systime_buffer[9 + 1];
char sysdate_buffer[10 + 1];
char messline_buffer[MESSLINE_WIDTH + 1];
char tty_buffer[TTY_WIDTH * TTY_HEIGHT + 1];
char filemenu_buffer[FILEMENU_WIDTH * FILEMENU_LINES + 1];
char mboxmenu_buffer[MBOXMENU_WIDTH * MBOXMENU_LINES + 1];

constexpr const char* MENU_BAR =
    " DATAÖVERF         BREVLÅDA          öVRIGT            HJÄLP         AVSLUTA! "_cp;

// The pull-downs: one item a line, each as wide as its menu.
constexpr const char* VMENU1_ITEMS = "SÄND" J "DATA" J J J J
                                     "F2"
                                     "HÄMTA" J "DATA.." J
                                     "F3"
                                     "FILMENY.." J J J J "F4"_cp;
constexpr const char* VMENU2_ITEMS = "LÄSA" J "BREV.." J J
                                     "F5"
                                     "HÄMTA" J "BREV" J J J "F6"_cp;
constexpr const char* VMENU3_ITEMS = "INST" J "KOMMU.." J J
                                     "F7"
                                     "INST" J "ANVÄN.." J J
                                     "F8"
                                     "INST" J "SYNKRON..F9"_cp;
constexpr const char* VMENU4_ITEMS =
    "DATAÖVERF" J J J "BREVLÅDA" J J J J "INST" J "KOMMU" J J "INST" J "ANVÄN" J J "INST" J
    "SYNKRON"
    "TANGENTER" J J J "OM" J "SANDROVA" J ""_cp;

PanelField fields[USR_DATA_FIELDS] = {
    // PASSWD
    {.kind = FIELD_INPUT,
     .group = GROUP_MAIN_FIELDS,
     .row = 5,
     .column = 24,
     .width = TRANSFER_PASSWORD_LENGTH,
     .attr = ATTR_INPUT,
     .buffer = password_buffer,
     .prompt = " Lösenord anges var gång Sandrova startas!"_cp,
     .flags = FIELD_SECRET},
    // FILENAME
    {.kind = FIELD_INPUT,
     .group = GROUP_MAIN_FIELDS,
     .row = 7,
     .column = 24,
     .width = TRANSFER_FILE_NAME_LENGTH,
     .attr = ATTR_INPUT,
     .buffer = file_name_buffer,
     .prompt = "Ange namn på fil som skall överföras."_cp},
    // TITLE
    {.group = GROUP_MAIN_FIELDS,
     .row = 0,
     .column = 10,
     .width = 59,
     .attr = ATTR_TITLE,
     .text = "            Betalverk  Sandrova/PC  Version 2.1            "_cp},
    // SYSTIME
    {.group = GROUP_MAIN_FIELDS,
     .row = 0,
     .column = 1,
     .width = 9,
     .attr = ATTR_TITLE,
     .buffer = systime_buffer},
    // SYSDATE
    {.group = GROUP_MAIN_FIELDS,
     .row = 0,
     .column = 69,
     .width = 10,
     .attr = ATTR_TITLE,
     .buffer = sysdate_buffer,
     .flags = FIELD_TODAY},
    // MESSLINE
    {.group = GROUP_MAIN_FIELDS,
     .row = MESSLINE_ROW,
     .column = MESSLINE_COLUMN,
     .width = MESSLINE_WIDTH,
     .buffer = messline_buffer},
    // TTY
    {.group = GROUP_MAIN_FIELDS,
     .row = TTY_ROW,
     .column = TTY_COLUMN,
     .width = TTY_WIDTH,
     .height = TTY_HEIGHT,
     .buffer = tty_buffer},
    // LABEL_PASSWD, LABEL_FILENAME
    {.group = GROUP_MAIN_FIELDS, .row = 5, .column = 9, .width = 11, .text = "Lösenord   "_cp},
    {.group = GROUP_MAIN_FIELDS, .row = 7, .column = 9, .width = 11, .text = "Filnamn    "_cp},
    // SHADOW1, VMENU1
    {.group = GROUP_MAIN_FIELDS,
     .row = 2,
     .column = 2,
     .width = 9,
     .attr = ATTR_MENU,
     .text = "DATAÖVERF"_cp},
    {.kind = FIELD_MENU,
     .group = GROUP_VMENU1,
     .row = 4,
     .column = 2,
     .width = 15,
     .height = 3,
     .attr = ATTR_MENU,
     .text = VMENU1_ITEMS,
     .frame = FRAME_SINGLE,
     .flags = FIELD_WINDOW},
    // SHADOW2, VMENU2
    {.group = GROUP_MAIN_FIELDS,
     .row = 2,
     .column = 20,
     .width = 8,
     .attr = ATTR_MENU,
     .text = "BREVLÅDA"_cp},
    {.kind = FIELD_MENU,
     .group = GROUP_VMENU2,
     .row = 4,
     .column = 20,
     .width = 15,
     .height = 2,
     .attr = ATTR_MENU,
     .text = VMENU2_ITEMS,
     .frame = FRAME_SINGLE,
     .flags = FIELD_WINDOW},
    // SHADOW3, VMENU3
    {.group = GROUP_MAIN_FIELDS,
     .row = 2,
     .column = 38,
     .width = 6,
     .attr = ATTR_MENU,
     .text = "öVRIGT"_cp},
    {.kind = FIELD_MENU,
     .group = GROUP_VMENU3,
     .row = 4,
     .column = 38,
     .width = 16,
     .height = 3,
     .attr = ATTR_MENU,
     .text = VMENU3_ITEMS,
     .frame = FRAME_SINGLE,
     .flags = FIELD_WINDOW},
    // SHADOW4, VMENU4
    {.group = GROUP_MAIN_FIELDS,
     .row = 2,
     .column = 56,
     .width = 5,
     .attr = ATTR_MENU,
     .text = "HJÄLP"_cp},
    {.kind = FIELD_MENU,
     .group = GROUP_VMENU4,
     .row = 4,
     .column = 56,
     .width = 12,
     .height = 7,
     .attr = ATTR_MENU,
     .text = VMENU4_ITEMS,
     .frame = FRAME_SINGLE,
     .flags = FIELD_WINDOW},
    // SHADOW5
    {.group = GROUP_MAIN_FIELDS,
     .row = 2,
     .column = 70,
     .width = 8,
     .attr = ATTR_MENU,
     .text = "AVSLUTA!"_cp},
    // HMENU1: over the menu titles while the user works the menus
    {.kind = FIELD_MENU,
     .group = GROUP_MENU_BAR,
     .row = 2,
     .column = 1,
     .width = 78,
     .attr = ATTR_MENU,
     .text = MENU_BAR,
     .flags = FIELD_WINDOW},
    // FILEMENU, MBOXMENU: every line a choice, since no line is ever blank
    {.kind = FIELD_MENU,
     .group = GROUP_FILEMENU,
     .row = 8,
     .column = 24,
     .width = FILEMENU_WIDTH,
     .height = FILEMENU_LINES,
     .attr = ATTR_MENU,
     .fill = '_',
     .buffer = filemenu_buffer,
     .frame = FRAME_DOUBLE,
     .title = " Filmeny "_cp,
     .flags = FIELD_WINDOW},
    {.kind = FIELD_MENU,
     .group = GROUP_MBOXMENU,
     .row = 6,
     .column = 24,
     .width = MBOXMENU_WIDTH,
     .height = MBOXMENU_LINES,
     .attr = ATTR_MENU,
     .fill = '_',
     .buffer = mboxmenu_buffer,
     .frame = FRAME_DOUBLE,
     .title = " Brevlåda "_cp,
     .flags = FIELD_WINDOW},
    // MAIN_FRAME: rows 1 to 23; its inside is blanked before the fields are drawn
    {.kind = FIELD_BOX,
     .group = GROUP_MAIN_FRAME,
     .row = 2,
     .column = 1,
     .width = 78,
     .height = 21,
     .frame = FRAME_SINGLE},
    // JOINT_ROW3, JOINT_ROW8, JOINT_ROW10 (the top of the output window)
    {.kind = FIELD_RULE, .group = GROUP_MAIN_FRAME, .row = 3, .column = 0, .width = 80},
    {.kind = FIELD_RULE, .group = GROUP_MAIN_FRAME, .row = 8, .column = 0, .width = 80},
    {.kind = FIELD_RULE, .group = GROUP_MAIN_FRAME, .row = 10, .column = 0, .width = 80},
    // TITLE_LEFT_END, TITLE_RIGHT_END: the blanks at both ends of the title line
    {.group = GROUP_MAIN_FRAME, .row = 0, .column = 0, .width = 1, .attr = ATTR_TITLE},
    {.group = GROUP_MAIN_FRAME, .row = 0, .column = 79, .width = 1, .attr = ATTR_TITLE},
};

}  // namespace

Panel usr_data = {fields, USR_DATA_FIELDS, &fields[MESSLINE - 1]};
