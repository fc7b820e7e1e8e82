// The parts the program's form windows are made of: the framed window, fixed texts, input
// fields, the separator that joins the frame, the two buttons and the button bar over
// them. Each returns the field for a panel's table.
#pragma once

#include <string>

#include "platform/cp437.h"
#include "platform/screen_panel.h"

namespace form_fields {

// The characters the date pictures take in their free places.
inline constexpr const char* DATE_CHARACTERS = "0 123456789";
inline constexpr const char* DATE_PICTURE = "^^-^^-^^";

// The characters the seal key fields take: those a seal key may hold, the blank included.
extern const char* const seal_key_characters;

// A window whose single frame runs from row top, column left to row bottom, column right,
// with `title` in its top line.
constexpr PanelField window(int group, int top, int left, int bottom, int right,
                            const char* title) {
    return {.kind = FIELD_BOX,
            .group = group,
            .row = top + 1,
            .column = left + 1,
            .width = right - left - 1,
            .height = bottom - top - 1,
            .frame = FRAME_SINGLE,
            .title = title,
            .flags = FIELD_WINDOW};
}

// A fixed text, as wide as the text.
constexpr PanelField label(int group, int row, int column, const char* text) {
    return {.group = group,
            .row = row,
            .column = column,
            .width = static_cast<int>(std::char_traits<char>::length(text)),
            .text = text};
}

// An input field over `buffer` (width characters and a terminator).
constexpr PanelField input(int group, int row, int column, int width, char* buffer,
                           const char* prompt) {
    return {.kind = FIELD_INPUT,
            .group = group,
            .row = row,
            .column = column,
            .width = width,
            .attr = ATTR_INPUT,
            .buffer = buffer,
            .prompt = prompt};
}

// An input field whose characters are shown as a mask.
constexpr PanelField secret_input(int group, int row, int column, int width, char* buffer,
                                  const char* prompt, const char* accept) {
    PanelField field = input(group, row, column, width, buffer, prompt);
    field.accept = accept;
    field.flags = FIELD_SECRET;
    return field;
}

// A cycling-list field "/A/one/two/" (A names the default of a blank buffer).
constexpr PanelField list_input(int group, int row, int column, int width, char* buffer,
                                const char* prompt, const char* list) {
    PanelField field = input(group, row, column, width, buffer, prompt);
    field.list = list;
    return field;
}

// A date field "yy-mm-dd": the dashes are fixed, digits and blanks are typed.
constexpr PanelField date_input(int group, int row, int column, char* buffer, const char* prompt) {
    PanelField field = input(group, row, column, 8, buffer, prompt);
    field.picture = DATE_PICTURE;
    field.accept = DATE_CHARACTERS;
    return field;
}

// The separator "├──...──┤" across a frame.
constexpr PanelField separator(int group, int row, int column, int width) {
    return {.kind = FIELD_RULE, .group = group, .row = row, .column = column, .width = width};
}

// A button: its text at its place.
constexpr PanelField button(int group, int row, int column, const char* text) {
    PanelField field = label(group, row, column, text);
    field.attr = ATTR_MENU;
    return field;
}

// The button bar: a menu of the two buttons, as a window over them so that the buttons
// show again when it is taken away.
constexpr PanelField button_bar(int group, int row, int column, const char* items) {
    PanelField field = button(group, row, column, items);
    field.kind = FIELD_MENU;
    field.flags = FIELD_WINDOW;
    return field;
}

}  // namespace form_fields
