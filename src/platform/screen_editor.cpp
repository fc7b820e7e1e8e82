// The field editor: the input fields of the selected groups, edited in place.
#include <cstring>

#include "screen_fields.h"
#include "screen_panel.h"

namespace {

constexpr int MAX_EDITED = 64;

struct Editor {
    PanelField* fields[MAX_EDITED];
    int numbers[MAX_EDITED];
    int count = 0;
    int current = 0;  // index into fields
    int line = 0;
    int column = 0;
};

struct {
    void (*prompt_shown)() = nullptr;
} editor_hooks;

PanelField* field_of(Editor& e) {
    return e.fields[e.current];
}

bool is_free(const PanelField* f, int column) {
    if (f->list) return column == 0;
    if (!f->picture || column >= static_cast<int>(std::strlen(f->picture))) return true;
    return f->picture[column] == '^';
}

// The free columns of a field line, left to right; returns their count.
int free_columns(const PanelField* f, int out[SCREEN_COLUMNS]) {
    int n = 0;
    for (int c = 0; c < f->width && n < SCREEN_COLUMNS; ++c) {
        if (is_free(f, c)) out[n++] = c;
    }
    return n;
}

// The free column at or after `column`, else the last free one before it.
int nearest_free(const PanelField* f, int column) {
    int columns[SCREEN_COLUMNS];
    const int n = free_columns(f, columns);
    for (int i = 0; i < n; ++i) {
        if (columns[i] >= column) return columns[i];
    }
    return n > 0 ? columns[n - 1] : 0;
}

char& cell(PanelField* f, int line, int column) {
    return f->buffer[line * f->width + column];
}

void show_prompt(const Panel* panel, const PanelField* f) {
    if (!f->prompt || !panel->message_line) return;
    field_set_text(panel->message_line, f->prompt);
    field_redraw(panel->message_line);
    if (editor_hooks.prompt_shown) editor_hooks.prompt_shown();
}

void place_cursor(Editor& e) {
    const PanelField* f = field_of(e);
    screen_set_cursor(f->row + e.line, f->column + e.column, true);
    screen_refresh();
}

void enter_field(Editor& e, const Panel* panel, int index, int line, int column) {
    e.current = index;
    PanelField* f = field_of(e);
    field_normalize(f);
    if (f->picture) {
        for (int l = 0; l < f->height; ++l) {
            for (int c = 0; c < f->width; ++c) {
                if (!is_free(f, c)) cell(f, l, c) = f->picture[c];
            }
        }
    }
    e.line = line;
    e.column = nearest_free(f, column);
    f->state.editing = true;
    field_redraw(f);
    show_prompt(panel, f);
}

void leave_field(Editor& e) {
    PanelField* f = field_of(e);
    f->state.editing = false;
    field_redraw(f);
}

void change_field(Editor& e, const Panel* panel, int step) {
    leave_field(e);
    const int next = (e.current + step + e.count) % e.count;
    const int line = step < 0 ? e.fields[next]->height - 1 : 0;
    enter_field(e, panel, next, line, 0);
}

// Moves the cursor to the next (step 1) or previous (step -1) free column of the line.
void move_in_line(Editor& e, int step) {
    int columns[SCREEN_COLUMNS];
    const int n = free_columns(field_of(e), columns);
    for (int i = 0; i < n; ++i) {
        if (columns[i] != e.column) continue;
        if (i + step >= 0 && i + step < n) e.column = columns[i + step];
        return;
    }
}

// Shifts the free columns of the line from the cursor on: left (deleting under the cursor)
// or right (a blank in at the cursor, the last character dropped).
void shift_line(Editor& e, bool left) {
    PanelField* f = field_of(e);
    int columns[SCREEN_COLUMNS];
    const int n = free_columns(f, columns);
    int from = 0;
    while (from < n && columns[from] != e.column) ++from;
    if (from == n) return;
    if (left) {
        for (int i = from; i + 1 < n; ++i)
            cell(f, e.line, columns[i]) = cell(f, e.line, columns[i + 1]);
        cell(f, e.line, columns[n - 1]) = ' ';
    } else {
        for (int i = n - 1; i > from; --i)
            cell(f, e.line, columns[i]) = cell(f, e.line, columns[i - 1]);
        cell(f, e.line, columns[from]) = ' ';
    }
}

void clear_to_end(Editor& e) {
    PanelField* f = field_of(e);
    for (int c = e.column; c < f->width; ++c) {
        if (is_free(f, c)) cell(f, e.line, c) = ' ';
    }
}

void cycle_list(PanelField* f, int step) {
    const int count = list_count(f->list);
    if (count == 0) return;
    const int now = list_current(f);
    const int next = now < 0 ? (step > 0 ? 0 : count - 1) : (now + step + count) % count;
    list_set(f, next);
}

void type_character(Editor& e, int ch) {
    PanelField* f = field_of(e);
    if (f->list) {
        if (ch == ' ' || ch == '+') {
            cycle_list(f, 1);
        } else if (ch == '-') {
            cycle_list(f, -1);
        } else {
            screen_beep();
        }
        return;
    }
    if (f->accept && (ch == 0 || !std::strchr(f->accept, ch))) {
        screen_beep();
        return;
    }
    cell(f, e.line, e.column) = static_cast<char>(ch);
    move_in_line(e, 1);
}

// Moves to the line above or below in a field of several lines, else to another field.
void vertical(Editor& e, const Panel* panel, int step) {
    const PanelField* f = field_of(e);
    const int line = e.line + step;
    if (line >= 0 && line < f->height) {
        e.line = line;
        e.column = nearest_free(f, e.column);
    } else {
        change_field(e, panel, step);
    }
}

// A left click: true when it landed in an edited field, which then gets the cursor.
bool click(Editor& e, const Panel* panel) {
    int row = 0;
    int column = 0;
    screen_mouse_position(&row, &column);
    for (int i = 0; i < e.count; ++i) {
        const PanelField* f = e.fields[i];
        if (!field_hit(f, row, column)) continue;
        leave_field(e);
        enter_field(e, panel, i, row - f->row, column - f->column);
        return true;
    }
    return false;
}

// Handles one key; returns an ending code, or 0 to go on.
int handle_key(Editor& e, const Panel* panel, int key) {
    PanelField* f = field_of(e);
    if (key == INPUT_MOUSE_LEFT) return click(e, panel) ? 0 : CODE_MOUSE_OUTSIDE;
    const int code = input_code(key);
    if (code != 0 && code != CODE_ENTER) return code;  // Esc, the right button, F1..F9
    switch (key) {
        case INPUT_ENTER:
            if (e.current == e.count - 1) return CODE_ENTER;
            change_field(e, panel, 1);
            return 0;
        case INPUT_TAB:
            change_field(e, panel, 1);
            return 0;
        case INPUT_BACKTAB:
            change_field(e, panel, -1);
            return 0;
        case INPUT_DOWN:
            vertical(e, panel, 1);
            return 0;
        case INPUT_UP:
            vertical(e, panel, -1);
            return 0;
        case INPUT_LEFT:
            move_in_line(e, -1);
            return 0;
        case INPUT_RIGHT:
            move_in_line(e, 1);
            return 0;
        case INPUT_HOME:
            e.column = nearest_free(f, 0);
            return 0;
        default:
            break;
    }
    if (f->list) {
        if (key >= 0x20 && key <= 0xFF) type_character(e, key);
        return 0;
    }
    switch (key) {
        case INPUT_END:
            clear_to_end(e);
            break;
        case INPUT_DELETE:
            shift_line(e, true);
            break;
        case INPUT_INSERT:
            shift_line(e, false);
            break;
        case INPUT_BACKSPACE: {
            const int before = e.column;
            move_in_line(e, -1);
            if (e.column != before) shift_line(e, true);
            break;
        }
        default:
            if (key >= 0x20 && key <= 0xFF) type_character(e, key);
    }
    return 0;
}

}  // namespace

void panel_set_prompt_callback(void (*callback)()) {
    editor_hooks.prompt_shown = callback;
}

int panel_edit(int start, int* last) {
    const PanelSelection s = panel_selection();
    if (!s.panel) return -1;
    Editor e;
    for (int i = 0; i < s.panel->field_count && e.count < MAX_EDITED; ++i) {
        PanelField* f = &s.panel->fields[i];
        if (f->kind != FIELD_INPUT || !f->buffer) continue;
        if (f->group < s.first_group || f->group > s.last_group) continue;
        e.fields[e.count] = f;
        e.numbers[e.count] = i + 1;
        ++e.count;
    }
    if (e.count == 0) return -1;
    int first = 0;
    for (int i = 0; i < e.count; ++i) {
        if (e.numbers[i] == start) first = i;
    }
    enter_field(e, s.panel, first, 0, 0);
    int code = 0;
    while (code == 0) {
        place_cursor(e);
        code = handle_key(e, s.panel, screen_next_input());
        field_redraw(field_of(e));
    }
    leave_field(e);
    screen_set_cursor(0, 0, false);
    screen_refresh();
    if (last) *last = e.numbers[e.current];
    return code;
}
