// The grid and the input queue over the active backend.
#include "screen.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "bios.h"
#include "screen_window.h"
#include "stop_signals.h"

namespace {

struct PendingInput {
    int key;
    int row;
    int column;
};

constexpr int IDLE_INTERVAL_MS = 100;
constexpr int STOP_CHECK_INTERVAL_MS = 500;  // the longest wait before a stop signal is seen

struct {
    const ScreenBackend* backend = nullptr;
    ScreenGrid grid;
    std::deque<PendingInput> queue;  // read from the backend but not yet taken
    int mouse_row = 0;
    int mouse_column = 0;
    void (*idle)() = nullptr;
} screen;

// Moves what the backend has ready into the queue without waiting.
void poll_backend() {
    int row = 0;
    int column = 0;
    for (int key; (key = screen.backend->read_input(0, &row, &column)) != INPUT_NONE;) {
        screen.queue.push_back({key, row, column});
    }
}

}  // namespace

int screen_start(const ScreenBackend* backend) {
    static bool stop_registered = false;
    if (!stop_registered) stop_registered = std::atexit(screen_stop) == 0;
    // Nothing of an earlier screen stays: cells, input, windows and callbacks.
    screen.grid = ScreenGrid{};
    screen.queue.clear();
    screen.mouse_row = screen.mouse_column = 0;
    screen.idle = nullptr;
    window_reset();
    if (backend->open() != 0) return -1;
    screen.backend = backend;
    return 0;
}

void screen_stop() {
    if (!screen.backend) return;
    screen.backend->close();
    screen.backend = nullptr;
    screen.idle = nullptr;
}

void screen_assert_failed(const char* condition, const char* module) {
    screen_stop();
    std::fprintf(stderr, "Assertion failed: %s, module %s\n", condition, module);
    std::abort();
}

bool screen_active() {
    return screen.backend != nullptr;
}

ScreenGrid& screen_grid() {
    return screen.grid;
}

void screen_refresh() {
    if (screen.backend) screen.backend->present(screen.grid);
}

void screen_put_text(int row, int column, const char* text, int width, uint8_t attr, char fill) {
    if (row < 0 || row >= SCREEN_ROWS) return;
    bool ended = false;
    for (int i = 0; i < width; ++i) {
        if (!ended && text[i] == '\0') ended = true;
        const int c = column + i;
        if (c < 0 || c >= SCREEN_COLUMNS) continue;
        ScreenCell& cell = screen.grid.cells[row][c];
        cell.ch = static_cast<uint8_t>(ended ? fill : text[i]);
        cell.attr = attr;
    }
}

void screen_fill(int row, int column, int width, int height, char ch, uint8_t attr) {
    for (int r = row; r < row + height; ++r) {
        for (int c = column; c < column + width; ++c) {
            if (r < 0 || r >= SCREEN_ROWS || c < 0 || c >= SCREEN_COLUMNS) continue;
            screen.grid.cells[r][c] = ScreenCell{static_cast<uint8_t>(ch), attr};
        }
    }
}

void screen_set_cursor(int row, int column, bool visible) {
    screen.grid.cursor_row = row;
    screen.grid.cursor_column = column;
    screen.grid.cursor_visible = visible;
}

bool screen_input_pending() {
    if (!screen.backend) return false;
    if (screen.queue.empty()) poll_backend();
    return !screen.queue.empty();
}

int screen_next_input() {
    if (!screen.backend) return INPUT_ESC;
    for (;;) {
        // Once the program is asked to stop, every wait ends as on Esc, so that whatever
        // waits backs out; keys typed ahead are not acted on any more.
        if (stop_signal_received() != 0) return INPUT_ESC;
        if (!screen.queue.empty()) break;
        if (screen.idle) screen.idle();
        int row = 0;
        int column = 0;
        const int key = screen.backend->read_input(
            screen.idle ? IDLE_INTERVAL_MS : STOP_CHECK_INTERVAL_MS, &row, &column);
        if (key != INPUT_NONE) screen.queue.push_back({key, row, column});
    }
    const PendingInput input = screen.queue.front();
    screen.queue.pop_front();
    if (input.key == INPUT_MOUSE_LEFT || input.key == INPUT_MOUSE_RIGHT) {
        screen.mouse_row = input.row;
        screen.mouse_column = input.column;
    }
    return input.key;
}

void screen_flush_input() {
    if (!screen.backend) return;
    poll_backend();
    screen.queue.clear();
}

void screen_mouse_position(int* row, int* column) {
    *row = screen.mouse_row;
    *column = screen.mouse_column;
}

void screen_set_idle_callback(void (*callback)()) {
    screen.idle = callback;
}

void screen_beep() {
    if (screen.backend) screen.backend->beep();
}

void screen_suspend() {
    if (screen.backend) screen.backend->suspend();
}

void screen_resume() {
    if (!screen.backend) return;
    screen.backend->resume();
    screen.backend->present(screen.grid);
}
