// The help pages (panel usr_help): seven framed windows of 19 lines of 72 characters.
#pragma once

#include "platform/screen_panel.h"

constexpr int HELP_PAGE_COUNT = 7;
constexpr int HELP_LINES = 19;
constexpr int HELP_WIDTH = 72;

// The pages in the order of the HJÄLP menu; page k is field k and group k of usr_help.
enum HelpPage {
    HELP_DATA_TRANSFER = 1,
    HELP_MAILBOX,
    HELP_COMMUNICATION,
    HELP_USER,
    HELP_SYNC,
    HELP_KEYS,
    HELP_ABOUT,
};

extern Panel usr_help;

// The text of line `line` (0 to 18) of page `page`; "" for a blank line or a page or line
// out of range.
const char* help_line(int page, int line);
