// The screen: an 80 x 25 grid of code page 437 cells, the input queue, and the backends
// that show the grid and deliver keys and mouse clicks.
//
// The grid is the truth: everything the program shows is written into it, the ncurses
// backend projects it onto a real terminal, and tests read it from the headless backend.
#pragma once

#include <cstdint>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

// Display classes of the cells; the backend chooses colours and video attributes for them.
enum ScreenAttr : uint8_t {
    ATTR_FRAME = 0,  // frames and fixed text
    ATTR_TITLE,      // the title line
    ATTR_INPUT,      // input fields
    ATTR_MENU,       // menu titles and items
    ATTR_SELECTED,   // the highlighted menu item or title
    ATTR_EDITING,    // the input field that has the cursor
    ATTR_COUNT
};

struct ScreenCell {
    uint8_t ch = ' ';  // code page 437
    uint8_t attr = ATTR_FRAME;
};

struct ScreenGrid {
    ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = false;
};

// Input events. Typed characters are their code page 437 byte (0x20..0xFF); the other
// keys and the mouse buttons have codes from 0x100 up.
enum InputKey : int {
    INPUT_NONE = -1,
    INPUT_ESC = 0x100,
    INPUT_ENTER,
    INPUT_TAB,
    INPUT_BACKTAB,
    INPUT_BACKSPACE,
    INPUT_DELETE,
    INPUT_INSERT,
    INPUT_HOME,
    INPUT_END,
    INPUT_UP,
    INPUT_DOWN,
    INPUT_LEFT,
    INPUT_RIGHT,
    INPUT_PAGE_UP,
    INPUT_PAGE_DOWN,
    INPUT_F1,  // INPUT_F1 + n - 1 is Fn, n = 1..10
    INPUT_F10 = INPUT_F1 + 9,
    INPUT_MOUSE_LEFT,   // a left click; the position is in screen_mouse_position
    INPUT_MOUSE_RIGHT,  // a right click
};

// A backend: one record of functions, filled once, one file per implementation.
struct ScreenBackend {
    // Takes over the terminal. 0, or -1 when it cannot.
    int (*open)();
    // Gives the terminal back as it was.
    void (*close)();
    // Shows the grid.
    void (*present)(const ScreenGrid& grid);
    // Waits up to timeout_ms (-1: no limit) for one input event; returns it with the
    // mouse position for clicks, or INPUT_NONE when the time passed.
    int (*read_input)(int timeout_ms, int* mouse_row, int* mouse_column);
    // The warning beep.
    void (*beep)();
    // Leaves the terminal to another program for a while / takes it back and redraws.
    void (*suspend)();
    void (*resume)();
};

extern const ScreenBackend ncurses_backend;
extern const ScreenBackend headless_backend;

// Why the ncurses backend could not start, in words for the user (no terminal, TERM
// unknown or unable to move the cursor ...); "" after a start that succeeded.
const char* ncurses_failure_reason();

// Starts the screen on a backend afresh: a blank grid, no window, no input waiting, no idle
// callback. 0, or -1 when the backend cannot.
int screen_start(const ScreenBackend* backend);

// Ends the screen and gives the terminal back. Safe to call when it was never started.
// A program that ends while the screen is up (exit, not a signal) gets it called too.
void screen_stop();

// Ends the program after an internal error that no input can cause: gives the terminal
// back, prints "Assertion failed: <condition>, module <module>" on standard error and
// aborts.
[[noreturn]] void screen_assert_failed(const char* condition, const char* module);

// True between screen_start and screen_stop.
bool screen_active();

// The grid, to write cells into; screen_refresh shows what was written.
ScreenGrid& screen_grid();
void screen_refresh();

// Writes `text` (code page 437) at row, column into `width` cells, padded with `fill`,
// in display class attr; text beyond the width is cut. Cells outside the screen are
// skipped.
void screen_put_text(int row, int column, const char* text, int width, uint8_t attr,
                     char fill = ' ');

// Fills a rectangle with one character.
void screen_fill(int row, int column, int width, int height, char ch, uint8_t attr);

// Places or hides the cursor.
void screen_set_cursor(int row, int column, bool visible);

// --- Input ---------------------------------------------------------------------------------

// True when an input event is waiting.
bool screen_input_pending();

// The next input event, waiting as long as it takes. While it waits the idle callback
// runs about ten times a second. Once a stop signal has come (stop_signals.h) it returns
// INPUT_ESC at once, every time, within half a second of the signal.
int screen_next_input();

// Discards every input event already waiting.
void screen_flush_input();

// The row and column of the mouse at the last click.
void screen_mouse_position(int* row, int* column);

// The function the screen calls while it waits for input, or nullptr for none.
void screen_set_idle_callback(void (*callback)());

// Sounds the warning beep.
void screen_beep();

// Leaves the terminal to an external program / takes it back and redraws the grid.
void screen_suspend();
void screen_resume();

// --- Headless backend, for tests ---------------------------------------------------------

// Queues scripted input for the headless backend: a key, a typed text (code page 437),
// or a click at row, column.
void headless_push_key(int key);
void headless_push_text(const char* text);
void headless_push_click(int key, int row, int column);

// Drops the queued input and the record of beeps.
void headless_reset();

// Beeps sounded since the last headless_reset.
int headless_beep_count();

// The text of one row of the grid as code page 437 bytes.
void headless_row_text(int row, char out[SCREEN_COLUMNS + 1]);

// Called when a test waits for input that was never queued; by default it reports the
// fact on standard error and ends the test program, so that the test fails instead of
// hanging. A handler may instead queue more input (the wait then takes it) or look at the
// screen as the program leaves it while it waits.
void headless_set_exhausted_handler(void (*handler)());
