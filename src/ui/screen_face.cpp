#include "screen_face.h"

#include <cstring>

#include "main_screen.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "pnl/usr_data.h"

// While a window covers the message line, its text is also shown on the bottom row, which
// no window covers, so that the prompts and questions of the forms can be read. The bottom
// row is blank again as soon as the last window closes.
static void show_on_bottom_row(const char* text) {
    constexpr int BOTTOM_ROW = SCREEN_ROWS - 1;
    screen_put_text(BOTTOM_ROW, MESSLINE_COLUMN, text, MESSLINE_WIDTH, ATTR_FRAME);
    screen_refresh();
}

static void clear_bottom_row() {
    show_on_bottom_row("");
}

static void show_beside_windows(const char* text) {
    if (window_count() == 0) return;
    window_set_all_closed_callback(clear_bottom_row);
    show_on_bottom_row(text);
}

static int screen_show_message_line(const char* text) {
    PanelField* line = usr_field(MESSLINE);
    field_set_text(line, text);
    field_redraw(line);
    show_beside_windows(text);
    return 0;
}

static int screen_write_output_line(const char* text) {
    PanelField* window = usr_field(TTY);
    int length = static_cast<int>(std::strlen(text));
    do {
        const int piece = length < TTY_WIDTH ? length : TTY_WIDTH;
        char row_text[TTY_WIDTH + 1] = {};
        std::memcpy(row_text, text, static_cast<std::size_t>(piece));
        field_append_line(window, row_text);
        text += piece;
        length -= piece;
    } while (length > 0);
    return 0;
}

static int screen_clear_output_window() {
    PanelField* window = usr_field(TTY);
    field_clear(window);
    field_redraw(window);
    return 0;
}

static int screen_read_key() {
    screen_flush_input();
    const int key = screen_next_input();
    return key == INPUT_ESC || key == INPUT_MOUSE_RIGHT ? FACE_KEY_CANCEL : key;
}

static bool screen_cancel_pending() {
    bool cancel = false;
    while (screen_input_pending()) {
        const int key = screen_next_input();
        if (key == INPUT_ESC || key == INPUT_MOUSE_RIGHT) cancel = true;
    }
    return cancel;
}

// An external program may write over the screen: it is drawn anew afterwards.
static void screen_take_terminal_back() {
    screen_resume();
    screen_repaint();
}

// The progress of a transfer takes the bottom row while no window is open.
static void screen_show_progress(const char* text) {
    if (window_count() == 0) show_on_bottom_row(text);
}

// The clock in the title line keeps running while a transfer waits.
static void screen_idle() {
    if (screen_active()) clock_tick();
}

const Face SCREEN_FACE = {
    .write_output_line = screen_write_output_line,
    .clear_output_window = screen_clear_output_window,
    .show_message_line = screen_show_message_line,
    .beep = screen_beep,
    .read_key = screen_read_key,
    .cancel_pending = screen_cancel_pending,
    .lend_terminal = screen_suspend,
    .take_terminal_back = screen_take_terminal_back,
    .show_progress = screen_show_progress,
    .idle = screen_idle,
};

void use_screen_face() {
    face_use(&SCREEN_FACE);
}
