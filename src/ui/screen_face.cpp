#include "screen_face.h"

#include "forms.h"

#include <cstring>

#include "main_screen.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "pnl/usr_data.h"
#include "state/progress.h"

// The bottom row, below the main frame, which no window covers. While a window covers any
// part of the message line, it shows the message line's text in full, so that the prompts
// and questions of the forms and menus can be read; otherwise, while a transfer runs, its
// progress; else nothing. It is drawn anew whenever one of the three changes.
static struct { char progress[MESSLINE_WIDTH + 1] = ""; } bottom_row;
static_assert(PROGRESS_WIDTH <= MESSLINE_WIDTH, "the progress fits the bottom row");

static void redraw_bottom_row() {
    constexpr int BOTTOM_ROW = SCREEN_ROWS - 1;
    const char* text = bottom_row.progress;
    if (window_covers_any(MESSLINE_ROW, MESSLINE_COLUMN, MESSLINE_WIDTH)) {
        text = usr_field(MESSLINE)->buffer;
    }
    screen_put_text(BOTTOM_ROW, MESSLINE_COLUMN, text, MESSLINE_WIDTH, ATTR_FRAME);
    screen_refresh();
}

static int screen_show_message_line(const char* text) {
    PanelField* line = usr_field(MESSLINE);
    field_set_text(line, text);
    field_redraw(line);
    redraw_bottom_row();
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

static void screen_show_progress(const char* text) {
    std::strncpy(bottom_row.progress, text, MESSLINE_WIDTH);
    bottom_row.progress[MESSLINE_WIDTH] = '\0';
    redraw_bottom_row();
}

static bool screen_confirm_replace(const char*) {
    screen_show_message_line("Ersätt existerande fil ? (J/N)"_cp);
    const int key = screen_read_key();
    return key == 'J' || key == 'j';
}

// The clock in the title line keeps running while a transfer waits.
static void screen_idle() {
    if (screen_active()) clock_tick();
}

static int screen_ask_seal_key(Transfer& t) {
    return seal_prompt(t.seal_key);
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
    .cancel_hint = "Esc avbryter",
    .confirm_replace = screen_confirm_replace,
    .idle = screen_idle,
    .write_explanation_line = nullptr,  // the output window is where the screen explains
    .ask_seal_key = screen_ask_seal_key,
};

void use_screen_face() {
    face_use(&SCREEN_FACE);
    window_set_change_callback(redraw_bottom_row);
    panel_set_prompt_callback(redraw_bottom_row);
}
