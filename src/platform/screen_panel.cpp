// Fields on the grid: content, drawing, showing and hiding, the selected group range.
#include "screen_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bios.h"
#include "screen_fields.h"
#include "screen_window.h"

namespace {

struct FrameChars {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr FrameChars FRAMES[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},        // FRAME_NONE
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // ┌ ┐ └ ┘ ─ │
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // ╔ ╗ ╚ ╝ ═ ║
};
constexpr uint8_t RULE_LEFT = 0xC3, RULE_MIDDLE = 0xC4, RULE_RIGHT = 0xB4;  // ├ ─ ┤
constexpr uint8_t SECRET_MASK = '*';
constexpr uint8_t JOINER = 0xFF;  // joins the words of a menu item; shown as a blank

struct {
    PanelSelection selection{nullptr, 0, 0};
} panels;

// The rectangle a field covers, its frame included.
struct Rect {
    int row, column, width, height;
};

Rect outer_rect(const PanelField* f) {
    const int border = f->frame == FRAME_NONE ? 0 : 1;
    return {f->row - border, f->column - border, f->width + 2 * border, f->height + 2 * border};
}

void put(const PanelField* f, int row, int column, uint8_t ch, uint8_t attr) {
    window_put_cell(f->state.layer, row, column, ScreenCell{ch, attr});
}

void draw_frame(const PanelField* f) {
    const FrameChars& k = FRAMES[f->frame];
    const Rect r = outer_rect(f);
    const int bottom = r.row + r.height - 1;
    const int right = r.column + r.width - 1;
    for (int c = r.column + 1; c < right; ++c) {
        put(f, r.row, c, k.horizontal, f->attr);
        put(f, bottom, c, k.horizontal, f->attr);
    }
    for (int row = r.row + 1; row < bottom; ++row) {
        put(f, row, r.column, k.vertical, f->attr);
        put(f, row, right, k.vertical, f->attr);
    }
    put(f, r.row, r.column, k.top_left, f->attr);
    put(f, r.row, right, k.top_right, f->attr);
    put(f, bottom, r.column, k.bottom_left, f->attr);
    put(f, bottom, right, k.bottom_right, f->attr);
    if (!f->title) return;
    int length = static_cast<int>(std::strlen(f->title));
    if (length > r.width - 2) length = r.width - 2;
    const int start = r.column + (r.width - length) / 2;
    for (int i = 0; i < length; ++i) {
        put(f, r.row, start + i, static_cast<uint8_t>(f->title[i]), f->attr);
    }
}

// The character shown at `index` of the content, which holds `length` characters.
uint8_t shown_char(const PanelField* f, const char* content, int length, int index) {
    const unsigned char ch = index < length ? static_cast<unsigned char>(content[index])
                                            : static_cast<unsigned char>(f->fill);
    if (f->kind == FIELD_MENU && (ch == JOINER || ch == static_cast<unsigned char>(f->fill))) {
        return ' ';
    }
    if ((f->flags & FIELD_SECRET) && ch != ' ') return SECRET_MASK;
    return ch;
}

void draw_content(const PanelField* f) {
    const uint8_t attr = f->state.editing ? uint8_t{ATTR_EDITING} : f->attr;
    const char* content = field_content(f);
    const int length =
        static_cast<int>(strnlen(content, static_cast<std::size_t>(f->width * f->height)));
    for (int line = 0; line < f->height; ++line) {
        MenuItemSpan lit{-1, -1, 0};  // the highlighted menu item
        if (f->kind == FIELD_MENU) menu_item(f, f->state.item, &lit);
        for (int c = 0; c < f->width; ++c) {
            uint8_t ch = ' ';
            switch (f->kind) {
                case FIELD_BOX:
                    ch = static_cast<uint8_t>(f->fill);
                    break;
                case FIELD_RULE:
                    ch = c == 0 ? RULE_LEFT : c == f->width - 1 ? RULE_RIGHT : RULE_MIDDLE;
                    break;
                default:
                    ch = shown_char(f, content, length, line * f->width + c);
            }
            const bool lit_cell = line == lit.line && c >= lit.column && c < lit.column + lit.width;
            put(f, f->row + line, f->column + c, ch, lit_cell ? uint8_t{ATTR_SELECTED} : attr);
        }
    }
}

bool selected(const PanelField* f) {
    const PanelSelection& s = panels.selection;
    return f->group >= s.first_group && f->group <= s.last_group;
}

}  // namespace

// --- Helpers shared with the editor and the menus ------------------------------------------

const char* field_content(const PanelField* f) {
    if (f->buffer) return f->buffer;
    return f->text ? f->text : "";
}

unsigned char field_char(const PanelField* f, int line, int column) {
    const char* content = field_content(f);
    const int index = line * f->width + column;
    if (strnlen(content, static_cast<std::size_t>(index) + 1) <= static_cast<std::size_t>(index)) {
        return static_cast<unsigned char>(f->fill);
    }
    return static_cast<unsigned char>(content[index]);
}

void field_normalize(PanelField* f) {
    if (!f->buffer) return;
    const int size = f->width * f->height;
    const int length = static_cast<int>(strnlen(f->buffer, static_cast<std::size_t>(size)));
    std::memset(f->buffer + length, f->fill, static_cast<std::size_t>(size - length));
    f->buffer[size] = '\0';
}

int list_value(const char* list, int index, const char** start) {
    // "/A/" comes first, then each value followed by "/".
    if (!list || std::strlen(list) < 3) return -1;
    const char* p = list + 3;
    for (int i = 0; *p; ++i) {
        const char* end = std::strchr(p, '/');
        if (!end) return -1;
        if (i == index) {
            *start = p;
            return static_cast<int>(end - p);
        }
        p = end + 1;
    }
    return -1;
}

int list_count(const char* list) {
    int count = 0;
    const char* start = nullptr;
    while (list_value(list, count, &start) >= 0) ++count;
    return count;
}

int list_find(const char* list, int width, const char* text, bool loosely) {
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    const int count = list_count(list);
    for (int i = 0; i < count; ++i) {
        const char* value = nullptr;
        const int length = list_value(list, i, &value);
        bool same = true;
        for (int c = 0; c < width && same; ++c) {
            const auto want = static_cast<unsigned char>(c < length ? value[c] : ' ');
            const auto got = static_cast<unsigned char>(text[c]);
            same = got == want ||
                   (loosely && (fold(got) == fold(want) || (want == 0xFF && got == ' ')));
        }
        if (same) return i;
    }
    return -1;
}

int list_current(const PanelField* f) {
    char text[SCREEN_COLUMNS];
    for (int c = 0; c < f->width && c < SCREEN_COLUMNS; ++c) {
        text[c] = static_cast<char>(field_char(f, 0, c));
    }
    return list_find(f->list, std::min(f->width, SCREEN_COLUMNS), text, false);
}

void list_set(PanelField* f, int index) {
    const char* value = nullptr;
    const int length = list_value(f->list, index, &value);
    if (length < 0 || !f->buffer) return;
    for (int c = 0; c < f->width; ++c) f->buffer[c] = c < length ? value[c] : ' ';
    f->buffer[f->width] = '\0';
}

void field_draw(const PanelField* f) {
    if (f->frame != FRAME_NONE) draw_frame(f);
    draw_content(f);
    screen_refresh();
}

// --- Codes -------------------------------------------------------------------------------

int input_code(int key) {
    if (key >= INPUT_F1 && key < INPUT_F1 + 9) return CODE_F1 + (key - INPUT_F1);
    switch (key) {
        case INPUT_ESC:
            return CODE_ESC;
        case INPUT_MOUSE_RIGHT:
            return CODE_MOUSE_RIGHT;
        case INPUT_MOUSE_LEFT:
            return CODE_MOUSE_OUTSIDE;
        case INPUT_ENTER:
            return CODE_ENTER;
        default:
            return 0;
    }
}

// --- Panels ------------------------------------------------------------------------------

PanelField* panel_field(Panel* panel, int number) {
    if (!panel || number < 1 || number > panel->field_count) return nullptr;
    return &panel->fields[number - 1];
}

PanelSelection panel_select(Panel* panel, int first_group, int last_group) {
    const PanelSelection old = panels.selection;
    panels.selection = {panel, first_group, last_group};
    return old;
}

PanelSelection panel_selection() {
    return panels.selection;
}

void panel_restore(PanelSelection selection) {
    panels.selection = selection;
}

int panel_show() {
    const PanelSelection& s = panels.selection;
    if (!s.panel) return 0;
    for (int group = s.first_group; group <= s.last_group; ++group) {
        for (int i = 0; i < s.panel->field_count; ++i) {
            PanelField* f = &s.panel->fields[i];
            if (f->group == group && field_show(f) != 0) return -1;
        }
    }
    return 0;
}

void panel_hide() {
    const PanelSelection& s = panels.selection;
    if (!s.panel) return;
    for (int group = s.last_group; group >= s.first_group; --group) {
        for (int i = s.panel->field_count - 1; i >= 0; --i) {
            PanelField* f = &s.panel->fields[i];
            if (f->group == group && f->state.shown) field_hide(f);
        }
    }
}

void panel_prepare() {
    const PanelSelection& s = panels.selection;
    if (!s.panel) return;
    for (int i = 0; i < s.panel->field_count; ++i) {
        PanelField* f = &s.panel->fields[i];
        if (!selected(f) || !f->buffer) continue;
        if (f->flags & FIELD_TODAY) {
            const BiosTime now = bios_local_time();
            char date[32];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
            field_set_text(f, date);
        }
        if (f->kind == FIELD_INPUT && f->list) {
            bool blank = true;
            for (int c = 0; c < f->width; ++c) blank = blank && field_char(f, 0, c) == ' ';
            const int letter = static_cast<unsigned char>(f->list[1]) & ~0x20;
            if (blank && letter >= 'A') list_set(f, letter - 'A');
        }
    }
}

void panel_forget(Panel* panel) {
    for (int i = 0; i < panel->field_count; ++i) panel->fields[i].state = FieldState{};
}

// --- Fields ------------------------------------------------------------------------------

int field_show(PanelField* f) {
    if (f->flags & FIELD_WINDOW) {
        if (!f->state.shown) {
            const Rect r = outer_rect(f);
            const int layer = window_open(r.row, r.column, r.width, r.height);
            if (layer < 0) return -1;
            f->state.layer = layer;
            f->state.shown = true;
        }
    } else {
        f->state.layer = window_top();
        f->state.shown = true;
    }
    field_draw(f);
    return 0;
}

void field_hide(PanelField* f) {
    if (!f->state.shown) return;
    if (f->flags & FIELD_WINDOW) {
        window_close(f->state.layer);
    } else {
        const Rect r = outer_rect(f);
        for (int row = r.row; row < r.row + r.height; ++row) {
            for (int c = r.column; c < r.column + r.width; ++c) put(f, row, c, ' ', ATTR_FRAME);
        }
    }
    f->state.shown = false;
    f->state.editing = false;
    f->state.layer = 0;
    screen_refresh();
}

void field_redraw(PanelField* f) {
    field_draw(f);
}

void field_set_text(PanelField* f, const char* text) {
    if (!f->buffer) return;
    const int size = f->width * f->height;
    std::strncpy(f->buffer, text, static_cast<std::size_t>(size));
    f->buffer[size] = '\0';
    field_normalize(f);
}

void field_set_line(PanelField* f, int line, const char* text) {
    if (!f->buffer || line < 0 || line >= f->height) return;
    field_normalize(f);
    char* start = f->buffer + line * f->width;
    bool ended = false;
    for (int c = 0; c < f->width; ++c) {
        ended = ended || text[c] == '\0';
        start[c] = ended ? f->fill : text[c];
    }
}

void field_clear(PanelField* f) {
    if (f->buffer) {
        const int size = f->width * f->height;
        std::memset(f->buffer, f->fill, static_cast<std::size_t>(size));
        f->buffer[size] = '\0';
    }
    f->state.next_line = 0;
}

void field_append_line(PanelField* f, const char* text) {
    if (!f->buffer) return;
    field_normalize(f);
    if (f->state.next_line >= f->height) {
        std::memmove(f->buffer, f->buffer + f->width,
                     static_cast<std::size_t>(f->width * (f->height - 1)));
        f->state.next_line = f->height - 1;
    }
    field_set_line(f, f->state.next_line, text);
    ++f->state.next_line;
    field_draw(f);
}

bool field_hit(const PanelField* f, int row, int column) {
    return f && row >= f->row && row < f->row + f->height && column >= f->column &&
           column < f->column + f->width;
}
