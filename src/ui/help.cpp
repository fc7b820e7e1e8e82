/*
 * Fills the window of one help page, shows it over the current screen until input arrives, then
 * hides it and gives the earlier panel selection back.
 */
#include "help.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "pnl/usr_help.h"
#include "state/messages.h"

int show_help_page(int page) {
    PanelField* field = panel_field(&usr_help, page);
    if (!field) return -1;
    for (int line = 0; line < HELP_LINES; ++line)
        field_set_line(field, line, help_line(page, line));
    // The page number serves as field and group number; passing it twice selects just that group.
    const PanelSelection previous = panel_select(&usr_help, page, page);
    int result = 0;
    const int res = panel_show();
    if (res != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "För lite minne!! res = %d"_cp, res);
        show_message_line(text);
        screen_next_input();
        result = -1;
    }
    show_message_line("Godtycklig tangent för att fortsätta"_cp);
    screen_next_input();
    panel_hide();
    panel_restore(previous);
    return result;
}
