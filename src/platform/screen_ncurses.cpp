// The ncurses backend: the grid projected onto a real terminal, code page 437 drawn as
// Unicode, keys and mouse clicks turned into input events.
#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "cp437.h"
#include "screen.h"

// setupterm, to look at a terminal type before the screen starts. Its macros named after
// the capabilities are not used, and one of them clashes with the grid's cursor flag.
#include <term.h>
#undef cursor_visible

namespace {

// Signals that end the program; unless the program catches them itself, their handler
// gives the terminal back first.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP};
constexpr int ENDING_SIGNAL_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];

struct {
    SCREEN* terminal = nullptr;
    FILE* output = nullptr;  // the terminal; standard output goes to the null device meanwhile
    int terminal_fd = -1;
    int saved_stdout = -1;
    bool colours = false;
    bool too_small = false;
    struct sigaction interrupt_action {};
    struct sigaction ending_actions[ENDING_SIGNAL_COUNT] {};
    termios saved_mode{};
    bool mode_saved = false;
    char restore_sequence[256] = "";  // what endwin would send, prepared for a signal handler
    std::size_t restore_length = 0;
    const ScreenGrid* last = nullptr;
    int fast_failures = 0;   // reads in a row that failed long before their time-out
    char failure[160] = "";  // why the last open failed
} curses;

// How a byte is drawn on this terminal: its Unicode character when the locale can show
// it, else the terminal's line-drawing character, else the nearest ASCII character.
struct Glyph {
    wchar_t wide;   // 0 when the locale lacks the character
    chtype narrow;  // the line-drawing or ASCII character, with A_ALTCHARSET for the first
};

struct {
    Glyph glyphs[256];
} projection;

struct LineDrawing {
    const char* bytes;  // the code page 437 bytes drawn with it
    chtype (*of)();     // the terminal's character, known once the terminal is set up
};

const LineDrawing LINE_DRAWING[] = {
    {"\xC4\xCD", [] { return ACS_HLINE; }},
    {"\xB3\xBA", [] { return ACS_VLINE; }},
    {"\xDA\xC9\xD5\xD6", [] { return ACS_ULCORNER; }},
    {"\xBF\xBB\xB8\xB7", [] { return ACS_URCORNER; }},
    {"\xC0\xC8\xD4\xD3", [] { return ACS_LLCORNER; }},
    {"\xD9\xBC\xBE\xBD", [] { return ACS_LRCORNER; }},
    {"\xC3\xCC\xC6\xC7", [] { return ACS_LTEE; }},
    {"\xB4\xB9\xB5\xB6", [] { return ACS_RTEE; }},
    {"\xC2\xCB\xD1\xD2", [] { return ACS_TTEE; }},
    {"\xC1\xCA\xCF\xD0", [] { return ACS_BTEE; }},
    {"\xC5\xCE\xD8\xD7", [] { return ACS_PLUS; }},
    {"\xB0\xB1\xB2", [] { return ACS_CKBOARD; }},
    {"\xDB\xDC\xDD\xDE\xDF\xFE", [] { return ACS_BLOCK; }},
};

bool locale_shows(wchar_t c) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, c, &state) != static_cast<std::size_t>(-1);
}

// Fills the projection for the terminal just set up and the current locale.
void prepare_projection() {
    for (int b = 0; b < 256; ++b) {
        const wchar_t wide = b == 0 ? L' ' : static_cast<wchar_t>(cp437::unicode_of[b]);
        Glyph& glyph = projection.glyphs[b];
        glyph.wide = locale_shows(wide) ? wide : 0;
        glyph.narrow =
            static_cast<unsigned char>(cp437::nearest_ascii(static_cast<unsigned char>(b)));
    }
    for (const LineDrawing& line : LINE_DRAWING) {
        const chtype drawn = line.of();
        for (const char* b = line.bytes; *b; ++b) {
            projection.glyphs[static_cast<unsigned char>(*b)].narrow = drawn;
        }
    }
}

// Notes why the screen cannot start: format may name the terminal type with one %s.
void note_failure(const char* format, const char* term = "") {
    std::snprintf(curses.failure, sizeof curses.failure, format, term);
}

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
    mvaddwstr(0, 0, L"Terminalfönstret är för litet. Sandrova behöver 80 x 25 tecken.");
    curs_set(0);
    refresh();
}

// Where the grid's top left cell stands: a larger terminal shows the grid centred, the
// cells around it blank.
struct Origin {
    int row;
    int column;
};

Origin grid_origin() {
    return {(LINES - SCREEN_ROWS) / 2, (COLS - SCREEN_COLUMNS) / 2};
}

void draw(const ScreenGrid& grid) {
    curses.last = &grid;
    curses.too_small = LINES < SCREEN_ROWS || COLS < SCREEN_COLUMNS;
    if (curses.too_small) {
        draw_notice();
        return;
    }
    const Origin origin = grid_origin();
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const ScreenCell& cell = grid.cells[r][c];
            const int klass = cell.attr < ATTR_COUNT ? cell.attr : int{ATTR_FRAME};
            const Glyph& glyph = projection.glyphs[cell.ch];
            const attr_t attrs = curses.colours ? A_NORMAL : CLASS_MONO[klass];
            const short pair = curses.colours ? static_cast<short>(klass + 1) : 0;
            if (glyph.wide) {
                const wchar_t text[2] = {glyph.wide, L'\0'};
                cchar_t shown;
                setcchar(&shown, text, attrs, pair, nullptr);
                mvadd_wch(origin.row + r, origin.column + c, &shown);
            } else {
                mvaddch(origin.row + r, origin.column + c, glyph.narrow | attrs | COLOR_PAIR(pair));
            }
        }
    }
    if (grid.cursor_visible) {
        curs_set(1);
        move(origin.row + grid.cursor_row, origin.column + grid.cursor_column);
    } else {
        curs_set(0);
    }
    refresh();
}

void append_capability(const char* name) {
    const char* value = tigetstr(name);
    if (!value || value == reinterpret_cast<const char*>(-1)) return;
    const std::size_t length = std::strlen(value);
    if (curses.restore_length + length >= sizeof curses.restore_sequence) return;
    std::memcpy(curses.restore_sequence + curses.restore_length, value, length);
    curses.restore_length += length;
}

// Prepares the bytes that put the terminal back: attributes off, cursor shown, keypad and
// mouse reporting off, out of the alternate screen.
void prepare_restore_sequence() {
    curses.restore_length = 0;
    append_capability("sgr0");
    append_capability("cnorm");
    append_capability("rmkx");
    if (tigetstr("kmous") && tigetstr("kmous") != reinterpret_cast<const char*>(-1)) {
        constexpr char MOUSE_OFF[] = "\033[?1006l\033[?1002l\033[?1000l";
        if (curses.restore_length + sizeof MOUSE_OFF < sizeof curses.restore_sequence) {
            std::memcpy(curses.restore_sequence + curses.restore_length, MOUSE_OFF,
                        sizeof MOUSE_OFF - 1);
            curses.restore_length += sizeof MOUSE_OFF - 1;
        }
    }
    append_capability("rmcup");
}

// SIGTERM and SIGHUP: the terminal back as it was, then the signal's own ending. Only
// async-signal-safe calls.
void end_on_signal(int signal_number) {
    if (curses.terminal_fd >= 0) {
        [[maybe_unused]] const ssize_t written =
            write(curses.terminal_fd, curses.restore_sequence, curses.restore_length);
        if (curses.mode_saved) tcsetattr(curses.terminal_fd, TCSANOW, &curses.saved_mode);
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void install_signal_handlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &curses.interrupt_action);
    struct sigaction ending {};
    ending.sa_handler = end_on_signal;
    sigemptyset(&ending.sa_mask);
    ending.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        sigaction(ENDING_SIGNALS[i], nullptr, &curses.ending_actions[i]);
        // A program that catches the signal ends through its own clean-up and closes the
        // screen itself (stop_signals.h); only a signal left to its default ends here.
        if (curses.ending_actions[i].sa_handler == SIG_DFL) {
            sigaction(ENDING_SIGNALS[i], &ending, nullptr);
        }
    }
}

void restore_signal_handlers() {
    sigaction(SIGINT, &curses.interrupt_action, nullptr);
    for (int i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        sigaction(ENDING_SIGNALS[i], &curses.ending_actions[i], nullptr);
    }
}

// Points standard output at the null device, so that stray output cannot spoil the
// screen, and keeps the terminal on a descriptor of its own.
bool take_terminal() {
    std::fflush(stdout);
    curses.terminal_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (curses.terminal_fd < 0) return false;
    curses.output = fdopen(curses.terminal_fd, "w");
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    curses.saved_stdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (!curses.output || null_fd < 0 || curses.saved_stdout < 0) {
        if (null_fd >= 0) close(null_fd);
        return false;
    }
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
    curses.mode_saved = tcgetattr(curses.terminal_fd, &curses.saved_mode) == 0;
    return true;
}

void give_terminal_back() {
    if (curses.saved_stdout >= 0) {
        dup2(curses.saved_stdout, STDOUT_FILENO);
        close(curses.saved_stdout);
        curses.saved_stdout = -1;
    }
    if (curses.output) {
        (void)std::fclose(curses.output);  // the terminal: nothing written to it is kept
    } else if (curses.terminal_fd >= 0) {
        close(curses.terminal_fd);
    }
    curses.output = nullptr;
    curses.terminal_fd = -1;
}

// Whether the terminal named by TERM is known and can address the cursor; otherwise the
// reason is noted.
bool terminal_type_usable() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        note_failure("TERM is not set, so the type of the terminal is unknown");
        return false;
    }
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        note_failure(status == 0 ? "the terminal type \"%s\" (TERM) is unknown: no terminfo entry"
                                 : "the terminfo database for the terminal \"%s\" cannot be found",
                     term);
        return false;
    }
    const char* cup = tigetstr("cup");
    const bool addressable = cup && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!addressable) {
        note_failure(
            "the terminal type \"%s\" (TERM) cannot move the cursor; a full-screen program "
            "needs one that can, such as xterm or linux",
            term);
    }
    return addressable;
}

int curses_open() {
    curses.failure[0] = '\0';
    // Without a terminal on both sides there is nobody to show the screen to or to read
    // keys from, and a file at its end would answer every read at once.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        note_failure("standard %s is not a terminal", isatty(STDIN_FILENO) ? "output" : "input");
        return -1;
    }
    if (!terminal_type_usable()) return -1;
    if (!take_terminal()) {
        note_failure("the terminal cannot be taken over");
        give_terminal_back();
        return -1;
    }
    install_signal_handlers();
    curses.terminal = newterm(nullptr, curses.output, stdin);
    if (!curses.terminal) {
        note_failure("the screen manager cannot start on the terminal \"%s\"", std::getenv("TERM"));
        restore_signal_handlers();
        give_terminal_back();
        return -1;
    }
    set_term(curses.terminal);
    prepare_projection();
    prepare_restore_sequence();
    raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys and do nothing
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED, nullptr);
    mouseinterval(0);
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
    restore_signal_handlers();
    give_terminal_back();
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
    // A click beside the grid lands outside every field.
    const Origin origin = grid_origin();
    *row = event.y - origin.row;
    *column = event.x - origin.column;
    if (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) return INPUT_MOUSE_LEFT;
    if (event.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) return INPUT_MOUSE_RIGHT;
    return INPUT_NONE;
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A terminal that has hung up answers every read at once with nothing. Reads that keep
// failing long before their time-out mean the user is gone: the program ends as on a
// hang-up signal, with the terminal restored.
void note_failed_read(int timeout_ms, int64_t started_ms) {
    constexpr int FAST_FAILURES_FOR_HANGUP = 3;
    const bool early = timeout_ms < 0 || monotonic_ms() - started_ms < timeout_ms / 2;
    curses.fast_failures = early ? curses.fast_failures + 1 : 0;
    if (curses.fast_failures >= FAST_FAILURES_FOR_HANGUP) raise(SIGHUP);
}

int curses_read_input(int timeout_ms, int* row, int* column) {
    timeout(timeout_ms);
    wint_t c = 0;
    const int64_t started_ms = monotonic_ms();
    const int kind = get_wch(&c);
    if (kind == ERR) {
        if (timeout_ms != 0) note_failed_read(timeout_ms, started_ms);
        return INPUT_NONE;
    }
    curses.fast_failures = 0;
    if (kind == KEY_CODE_YES) {
        if (c == KEY_RESIZE) {
            erase();
            if (curses.last) draw(*curses.last);
            return INPUT_NONE;
        }
    }
    // While the terminal is too small for the screen, input is not acted on.
    if (curses.too_small) return INPUT_NONE;
    if (kind == KEY_CODE_YES) {
        if (c == KEY_MOUSE) return map_mouse(row, column);
        return map_function_key(static_cast<int>(c));
    }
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

const char* ncurses_failure_reason() {
    return curses.failure;
}

const ScreenBackend ncurses_backend = {
    curses_open, curses_close,   curses_present, curses_read_input,
    curses_beep, curses_suspend, curses_resume,
};
