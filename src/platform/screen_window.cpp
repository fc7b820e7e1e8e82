// The window stack: save slots in the order the windows were opened.
#include "screen_window.h"

namespace {

struct WindowSlot {
    int layer = 0;  // 0: free
    int row = 0;
    int column = 0;
    int width = 0;
    int height = 0;
    ScreenCell saved[SCREEN_ROWS][SCREEN_COLUMNS];  // only the window's rectangle is used
};

struct {
    WindowSlot slots[WINDOW_SLOTS];
    int next_layer = 1;
    void (*all_closed)() = nullptr;
} windows;

bool covers(const WindowSlot& w, int row, int column) {
    return w.layer != 0 && row >= w.row && row < w.row + w.height && column >= w.column &&
           column < w.column + w.width;
}

bool on_screen(int row, int column) {
    return row >= 0 && row < SCREEN_ROWS && column >= 0 && column < SCREEN_COLUMNS;
}

}  // namespace

void window_put_cell(int layer, int row, int column, ScreenCell cell) {
    if (!on_screen(row, column)) return;
    WindowSlot* lowest = nullptr;
    for (WindowSlot& w : windows.slots) {
        if (w.layer > layer && covers(w, row, column) && (!lowest || w.layer < lowest->layer)) {
            lowest = &w;
        }
    }
    if (lowest) {
        lowest->saved[row][column] = cell;
    } else {
        screen_grid().cells[row][column] = cell;
    }
}

int window_open(int row, int column, int width, int height) {
    for (WindowSlot& w : windows.slots) {
        if (w.layer != 0) continue;
        w.layer = windows.next_layer++;
        w.row = row;
        w.column = column;
        w.width = width;
        w.height = height;
        const ScreenGrid& grid = screen_grid();
        for (int r = row; r < row + height; ++r) {
            for (int c = column; c < column + width; ++c) {
                if (on_screen(r, c)) w.saved[r][c] = grid.cells[r][c];
            }
        }
        return w.layer;
    }
    return -1;
}

void window_close(int layer) {
    for (WindowSlot& w : windows.slots) {
        if (w.layer != layer || layer == 0) continue;
        for (int r = w.row; r < w.row + w.height; ++r) {
            for (int c = w.column; c < w.column + w.width; ++c) {
                if (on_screen(r, c)) window_put_cell(layer, r, c, w.saved[r][c]);
            }
        }
        w.layer = 0;
        if (windows.all_closed && window_count() == 0) windows.all_closed();
        return;
    }
}

void window_set_all_closed_callback(void (*callback)()) {
    windows.all_closed = callback;
}

int window_top() {
    int top = 0;
    for (const WindowSlot& w : windows.slots) {
        if (w.layer > top) top = w.layer;
    }
    return top;
}

int window_count() {
    int count = 0;
    for (const WindowSlot& w : windows.slots) count += w.layer != 0;
    return count;
}

void window_reset() {
    for (WindowSlot& w : windows.slots) w.layer = 0;
    windows.all_closed = nullptr;
}
