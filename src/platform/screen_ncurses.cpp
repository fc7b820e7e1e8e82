// The ncurses backend: the grid projected onto a real terminal, code page 437 drawn as
// Unicode, keys and mouse clicks turned into input events.
#include <curses.h>

#include <clocale>
#include <csignal>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace {

struct {
    SCREEN* terminal = nullptr;
    bool colours = false;
    bool too_small = false;
    struct sigaction interrupt_action {};
    const ScreenGrid* last = nullptr;
} curses;

// Colour pairs of the display classes: foreground, background.
constexpr short CLASS_COLOURS[ATTR_COUNT][2] = {
    {COLOR_WHITE, COLOR_BLUE},    // frame
    {COLOR_BLACK, COLOR_CYAN},    // title
    {COLOR_YELLOW, COLOR_BLUE},   // input
    {COLOR_WHITE, COLOR_BLUE},    // menu
    {COLOR_BLUE, COLOR_WHITE},    // selected
    {COLOR_BLACK, COLOR_YELLOW},  // editing
};

// Video attributes for terminals without colour.
constexpr attr_t CLASS_MONO[ATTR_COUNT] = {A_NORMAL, A_REVERSE, A_UNDERLINE,
                                           A_NORMAL, A_REVERSE, A_REVERSE | A_UNDERLINE};

void draw_notice() {
    erase();
    mvaddstr(0, 0, "Terminal too small: 80 x 25 needed.");
    refresh();
}

void draw(const ScreenGrid& grid) {
    curses.last = &grid;
    curses.too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
    if (curses.too_small) {
        draw_notice();
        return;
    }
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const ScreenCell& cell = grid.cells[r][c];
            const int klass = cell.attr < ATTR_COUNT ? cell.attr : int{ATTR_FRAME};
            wchar_t text[2] = {static_cast<wchar_t>(cell.ch ? cp437::unicode_of[cell.ch] : L' '),
                               L'\0'};
            cchar_t shown;
            const attr_t attrs = curses.colours ? A_NORMAL : CLASS_MONO[klass];
            const short pair = curses.colours ? static_cast<short>(klass + 1) : 0;
            setcchar(&shown, text, attrs, pair, nullptr);
            mvadd_wch(r, c, &shown);
        }
    }
    if (grid.cursor_visible) {
        curs_set(1);
        move(grid.cursor_row, grid.cursor_column);
    } else {
        curs_set(0);
    }
    refresh();
}

int curses_open() {
    curses.terminal = newterm(nullptr, stdout, stdin);
    if (!curses.terminal) return -1;
    set_term(curses.terminal);
    raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys and do nothing
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED, nullptr);
    mouseinterval(0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &curses.interrupt_action);
    curses.colours = has_colors() && start_color() == OK;
    if (curses.colours) {
        for (int k = 0; k < ATTR_COUNT; ++k) {
            init_pair(static_cast<short>(k + 1), CLASS_COLOURS[k][0], CLASS_COLOURS[k][1]);
        }
    }
    return 0;
}

void curses_close() {
    if (!curses.terminal) return;
    endwin();
    delscreen(curses.terminal);
    curses.terminal = nullptr;
    curses.last = nullptr;
    sigaction(SIGINT, &curses.interrupt_action, nullptr);
}

struct KeyMapping {
    int curses_key;
    int input;
};

constexpr KeyMapping KEYS[] = {
    {KEY_ENTER, INPUT_ENTER},   {KEY_BACKSPACE, INPUT_BACKSPACE},
    {KEY_DC, INPUT_DELETE},     {KEY_IC, INPUT_INSERT},
    {KEY_HOME, INPUT_HOME},     {KEY_END, INPUT_END},
    {KEY_UP, INPUT_UP},         {KEY_DOWN, INPUT_DOWN},
    {KEY_LEFT, INPUT_LEFT},     {KEY_RIGHT, INPUT_RIGHT},
    {KEY_PPAGE, INPUT_PAGE_UP}, {KEY_NPAGE, INPUT_PAGE_DOWN},
    {KEY_BTAB, INPUT_BACKTAB},  {KEY_LL, INPUT_END},
    {KEY_A1, INPUT_HOME},       {KEY_C1, INPUT_END},
};

constexpr KeyMapping CONTROL_CHARACTERS[] = {
    {27, INPUT_ESC},   {'\r', INPUT_ENTER},    {'\n', INPUT_ENTER},
    {'\t', INPUT_TAB}, {127, INPUT_BACKSPACE}, {8, INPUT_BACKSPACE},
};

int map_function_key(int key) {
    for (const KeyMapping& m : KEYS) {
        if (m.curses_key == key) return m.input;
    }
    if (key >= KEY_F(1) && key <= KEY_F(10)) return INPUT_F1 + (key - KEY_F(1));
    return INPUT_NONE;
}

int map_character(wint_t c) {
    for (const KeyMapping& m : CONTROL_CHARACTERS) {
        if (static_cast<wint_t>(m.curses_key) == c) return m.input;
    }
    if (c < 0x20) return INPUT_NONE;
    const int byte = cp437::from_unicode(static_cast<char32_t>(c));
    if (byte < 0x20) {
        beep();  // not a character of the program's set
        return INPUT_NONE;
    }
    return byte;
}

int map_mouse(int* row, int* column) {
    MEVENT event;
    if (getmouse(&event) != OK) return INPUT_NONE;
    *row = event.y;
    *column = event.x;
    if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) return INPUT_MOUSE_LEFT;
    if (event.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) return INPUT_MOUSE_RIGHT;
    return INPUT_NONE;
}

int curses_read_input(int timeout_ms, int* row, int* column) {
    timeout(timeout_ms);
    wint_t c = 0;
    const int kind = get_wch(&c);
    if (kind == ERR) return INPUT_NONE;
    if (kind == KEY_CODE_YES) {
        if (c == KEY_RESIZE) {
            if (curses.last) draw(*curses.last);
            return INPUT_NONE;
        }
        if (c == KEY_MOUSE) return map_mouse(row, column);
        return map_function_key(static_cast<int>(c));
    }
    // While the screen is too small for the program, keys only bring the notice back.
    if (curses.too_small) return INPUT_NONE;
    return map_character(c);
}

void curses_beep() {
    beep();
}

void curses_suspend() {
    endwin();
}

void curses_resume() {
    reset_prog_mode();
    clearok(stdscr, TRUE);
}

void curses_present(const ScreenGrid& grid) {
    draw(grid);
}

}  // namespace

const ScreenBackend ncurses_backend = {
    curses_open, curses_close,   curses_present, curses_read_input,
    curses_beep, curses_suspend, curses_resume,
};
