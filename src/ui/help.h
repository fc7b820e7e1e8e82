// The help pages, shown over the main screen until a key is pressed.
#pragma once

// Shows page `page` (HelpPage of usr_help.h) as a window, waits for any key (which is not
// acted on otherwise) and takes the window away. 0, or -1 when the window could not be
// shown (the message line told the user, and a key was waited for).
int show_help_page(int page);
