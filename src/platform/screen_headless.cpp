// The headless backend: no terminal, scripted input, the grid read back by tests.
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "screen.h"

namespace {

struct ScriptedInput {
    int key;
    int row;
    int column;
};

void report_exhausted() {
    std::fprintf(stderr, "headless screen: the program waits for input that was never queued\n");
    std::abort();
}

struct {
    std::deque<ScriptedInput> queue;
    int beeps = 0;
    void (*exhausted)() = report_exhausted;
} headless;

int headless_open() {
    return 0;
}
void headless_close() {}
void headless_present(const ScreenGrid&) {}
void headless_beep() {
    ++headless.beeps;
}
void headless_suspend() {}
void headless_resume() {}

int headless_read_input(int timeout_ms, int* row, int* column) {
    // A wait that would never end: the handler may queue more input, or end the test.
    if (headless.queue.empty() && timeout_ms != 0) headless.exhausted();
    if (headless.queue.empty()) return INPUT_NONE;
    const ScriptedInput input = headless.queue.front();
    headless.queue.pop_front();
    *row = input.row;
    *column = input.column;
    return input.key;
}

}  // namespace

const ScreenBackend headless_backend = {
    headless_open, headless_close,   headless_present, headless_read_input,
    headless_beep, headless_suspend, headless_resume,
};

void headless_push_key(int key) {
    headless.queue.push_back({key, 0, 0});
}

void headless_push_text(const char* text) {
    for (const char* p = text; *p; ++p) headless_push_key(static_cast<unsigned char>(*p));
}

void headless_push_click(int key, int row, int column) {
    headless.queue.push_back({key, row, column});
}

void headless_reset() {
    headless.queue.clear();
    headless.beeps = 0;
}

int headless_beep_count() {
    return headless.beeps;
}

void headless_row_text(int row, char out[SCREEN_COLUMNS + 1]) {
    const ScreenGrid& grid = screen_grid();
    for (int c = 0; c < SCREEN_COLUMNS; ++c) out[c] = static_cast<char>(grid.cells[row][c].ch);
    out[SCREEN_COLUMNS] = '\0';
}

void headless_set_exhausted_handler(void (*handler)()) {
    headless.exhausted = handler ? handler : report_exhausted;
}
