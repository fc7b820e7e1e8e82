// The main screen: start-up and shutdown of the screen, its first display, the clock, the
// menu bar with its pull-downs and function keys, and the choice of the next command.
#pragma once

#include "platform/cp437.h"
#include "platform/screen_panel.h"

// The message line while a menu is worked.
inline constexpr const char* MENU_PROMPT =
    "Välj med piltangent eller första bokstav och tryck ENTER. Esc avbryter!"_cp;

// Starts the screen manager on the terminal; when it cannot, prints its notice and ends
// the program with exit status 1. Ctrl-C does nothing while the screen is up.
void screen_open();

// Shows the main screen (today's date in the title line, the start text in the message
// line, an empty output window), starts the clock and resets what choose_command keeps:
// the next call edits PASSWD, and the menu bar starts at its first title.
void screen_show_first();

// Redraws the whole screen, after an external program has used the terminal.
void screen_repaint();

// Stops the clock and gives the terminal back.
void screen_close();

// Lets the user edit the two input fields or work the menus until a command is chosen;
// returns its code (CMD_*), or what a form returned (1 cancelled, 604 not saved).
int choose_command();

// How choose_command goes on after dispatch_menu_choice.
struct MenuModes {
    bool start_in_menu_bar;  // the next choose_command starts in the menu bar
    bool menu_bar_again;     // nothing was chosen in a pull-down: the menu bar runs again
};

// Carries out a choice of the menu bar (title 1 to 5, 0 for Esc) or a function key
// (CODE_F1..CODE_F9, or that plus MENU_FUNCTION_KEY_OFFSET when pressed in a menu): runs
// the pull-down or the item the key stands for and does the work the command needs
// before it runs. Returns a command code, CMD_NONE, or the failing status of a form;
// sets *modes.
int dispatch_menu_choice(int choice, MenuModes* modes);

// Runs a pull-down menu with its title highlighted, then takes it away. Returns the item
// (1-based), MENU_ESC, MENU_MOUSE_OUTSIDE or a function key CODE_F1..CODE_F9.
int run_pull_down(PanelField* menu, PanelField* title);

// The field of the selected panel under the last mouse click among fields first, first +
// step, ... last: its number (mode 2) or its ordinal among the fields tested (mode 1).
// 0 after the mouse-outside notice (shown, with a beep, until a key is pressed).
int mouse_field_hit(int first, int last, int step, int mode);

// The mouse-outside notice: shown with a beep until a key is pressed.
void show_mouse_outside_notice();

// The idle callback: refreshes SYSTIME when more than a second has passed since the last
// refresh, or when midnight has passed.
void clock_tick();
