// Helpers shared by the files of the panel manager: field content, cycling lists and
// drawing. Not for the program's modules, which use screen_panel.h.
#pragma once

#include "screen_panel.h"

// The content of a field: its buffer or its fixed text ("" when it has neither).
const char* field_content(const PanelField* field);

// The character at line, column of the content; the fill character past its end.
unsigned char field_char(const PanelField* field, int line, int column);

// Pads a buffer that ends early with the fill character up to width * height.
void field_normalize(PanelField* field);

// The number of values of a cycling list "/A/one/two/".
int list_count(const char* list);

// Value `index` (0-based) of a cycling list: its start in *start and its length, or -1.
int list_value(const char* list, int index, const char** start);

// The index of the value of a cycling list that the first `width` characters of text
// are (the value blank-padded), or -1. `loosely`: ASCII letters in either case, and a
// blank for a 0xFF of the value.
int list_find(const char* list, int width, const char* text, bool loosely);

// The index of the list value the field's buffer holds (compared blank-padded), or -1.
int list_current(const PanelField* field);

// Writes list value `index` into the field's buffer, blank-padded.
void list_set(PanelField* field, int index);

// Where item `number` (1-based) of a menu field lies; false when there is no such item.
struct MenuItemSpan {
    int line;
    int column;
    int width;
};
bool menu_item(const PanelField* menu, int number, MenuItemSpan* span);

// Draws the field (and its frame) for its layer, and shows the grid.
void field_draw(const PanelField* field);
