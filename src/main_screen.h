// The main screen: start-up and shutdown of the screen, its first display, and the choice
// of the next command.
#pragma once

// Starts the screen manager on the terminal; when it cannot, prints its notice and ends
// the program with exit status 1.
void screen_open();

// Shows the main screen with its title line, menu titles, fields and clock.
void screen_show_first();

// Redraws the whole screen, after an external program has used the terminal.
void screen_repaint();

// Gives the terminal back.
void screen_close();

// Lets the user work the main screen until a command is chosen; returns its code.
int choose_command();
