// The menu runner: the items of a menu field, chosen with the keys or the mouse.
#include "screen_fields.h"
#include "screen_panel.h"

namespace {

constexpr int MAX_ITEMS = 80;

struct Items {
    MenuItemSpan item[MAX_ITEMS];
    int count = 0;
};

Items items_of(const PanelField* menu) {
    Items items;
    for (int line = 0; line < menu->height; ++line) {
        for (int c = 0; c < menu->width && items.count < MAX_ITEMS;) {
            if (field_char(menu, line, c) == ' ') {
                ++c;
                continue;
            }
            MenuItemSpan& it = items.item[items.count++];
            it.line = line;
            it.column = c;
            while (c < menu->width && field_char(menu, line, c) != ' ') ++c;
            it.width = c - it.column;
        }
    }
    return items;
}

// Code page 437 letters in one case, for choosing by first letter.
int fold_case(int ch) {
    constexpr unsigned char PAIRS[][2] = {
        {0x84, 0x8E}, {0x86, 0x8F}, {0x94, 0x99}, {0x82, 0x90},  // ä å ö é
        {0x81, 0x9A}, {0x87, 0x80}, {0x91, 0x92}, {0xA4, 0xA5},  // ü ç æ ñ
    };
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    for (const auto& pair : PAIRS) {
        if (ch == pair[0]) return pair[1];
    }
    return ch;
}

// The item a typed letter leads to: the only one beginning with it (chosen), or the next
// of several after `current` (moved to). Returns the item, or 0 for none.
int lettered_item(const PanelField* menu, const Items& items, int current, int ch, bool* choose) {
    int matches = 0;
    int next = 0;
    for (int k = 0; k < items.count; ++k) {
        const int index = (current + k) % items.count;  // starts after the current item
        const MenuItemSpan& it = items.item[index];
        if (fold_case(field_char(menu, it.line, it.column)) != fold_case(ch)) continue;
        ++matches;
        if (next == 0) next = index + 1;
    }
    *choose = matches == 1;
    return next;
}

// The item under a click, or 0.
int clicked_item(const PanelField* menu, const Items& items) {
    int row = 0;
    int column = 0;
    screen_mouse_position(&row, &column);
    for (int k = 0; k < items.count; ++k) {
        const MenuItemSpan& it = items.item[k];
        if (row == menu->row + it.line && column >= menu->column + it.column &&
            column < menu->column + it.column + it.width) {
            return k + 1;
        }
    }
    return 0;
}

}  // namespace

bool menu_item(const PanelField* menu, int number, MenuItemSpan* span) {
    const Items items = items_of(menu);
    if (number < 1 || number > items.count) return false;
    *span = items.item[number - 1];
    return true;
}

int menu_item_count(const PanelField* menu) {
    return items_of(menu).count;
}

int menu_run(PanelField* menu, int first_item) {
    const Items items = items_of(menu);
    if (items.count == 0) return -1;
    if (!menu->state.shown && field_show(menu) != 0) return -1;
    int current = first_item >= 1 && first_item <= items.count ? first_item : 1;
    screen_set_cursor(0, 0, false);
    for (;;) {
        menu->state.item = current;
        field_redraw(menu);
        const int key = screen_next_input();
        if (key >= INPUT_F1 && key < INPUT_F1 + 9)
            return MENU_FUNCTION_KEY_OFFSET + input_code(key);
        switch (key) {
            case INPUT_ESC:
            case INPUT_MOUSE_RIGHT:
                return MENU_ESC;
            case INPUT_ENTER:
                return current;
            case INPUT_MOUSE_LEFT: {
                const int hit = clicked_item(menu, items);
                if (hit == 0) return MENU_MOUSE_OUTSIDE;
                menu->state.item = hit;
                field_redraw(menu);
                return hit;
            }
            case INPUT_LEFT:
            case INPUT_UP:
                current = current == 1 ? items.count : current - 1;
                break;
            case INPUT_RIGHT:
            case INPUT_DOWN:
                current = current == items.count ? 1 : current + 1;
                break;
            case INPUT_HOME:
                current = 1;
                break;
            case INPUT_END:
                current = items.count;
                break;
            default:
                if (key > ' ' && key <= 0xFF) {
                    bool choose = false;
                    const int next = lettered_item(menu, items, current, key, &choose);
                    if (next != 0) current = next;
                    if (next != 0 && choose) {
                        menu->state.item = current;
                        field_redraw(menu);
                        return current;
                    }
                }
        }
    }
}
