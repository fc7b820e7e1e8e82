// Windows over the grid: rectangles that save the cells they cover when opened and give
// them back when closed, in any order.
//
// Everything drawn on the screen belongs to a layer: 0 is the bottom (the main screen),
// and each open window has the layer of its own number. A cell written for a layer goes
// to the grid unless a window opened later covers it; then it goes into the save area of
// the lowest such window, so that it shows when that window closes. A text written for the
// main screen while a window covers it is therefore kept, not drawn over the window.
#pragma once

#include "screen.h"

// Window save slots; opening more windows than this fails.
constexpr int WINDOW_SLOTS = 40;

// Opens a window over the rectangle (cells outside the screen are ignored) and saves what
// it covers. Returns its layer (> 0), or -1 when every slot is taken (nothing changes).
int window_open(int row, int column, int width, int height);

// Closes the window of `layer`: the cells it saved go back (into the grid, or into the
// windows opened after it where they cover them). Unknown layers are ignored.
void window_close(int layer);

// The function called after a window has been opened or closed, or nullptr for none.
void window_set_change_callback(void (*callback)());

// True when an open window covers at least one of the cells row, column .. column +
// width - 1.
bool window_covers_any(int row, int column, int width);

// The layer of the window opened last and still open, or 0 when none is open.
int window_top();

// The number of open windows.
int window_count();

// Writes one cell for `layer` by the rule above.
void window_put_cell(int layer, int row, int column, ScreenCell cell);

// Forgets every window and the all-closed callback without touching the grid. Layers
// are never given out again, so a field that still names an old window touches no new one.
void window_reset();
