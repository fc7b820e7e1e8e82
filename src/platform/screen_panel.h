// The panel manager: panels of numbered fields in field groups, shown on the grid, edited
// by the field editor and run as menus.
//
// A panel is data: an array of fields (field n is element n - 1), each with its place,
// display class, fill character and content, and the group it belongs to. The program
// selects a range of groups and shows, hides, prepares or edits the fields of that range;
// single fields are shown, changed and run through the field operations.
//
// A field marked FIELD_WINDOW is a window: showing it saves the cells it covers (its frame
// included) and hiding it gives them back. Other fields are drawn where they are; hiding
// one blanks it. Fields are drawn for the layer they were shown on (see screen_window.h),
// so a field that a later window covers is updated under that window.
#pragma once

#include <cstdint>
#include <string>

#include "screen.h"

// --- Codes ---------------------------------------------------------------------------------

// Ending codes of the field editor, also the codes of input_code().
constexpr int CODE_ESC = 2;
constexpr int CODE_ENTER = 13;  // Enter on the last field
constexpr int CODE_F1 = 16;     // F1..F9 are 16..24
constexpr int CODE_F9 = 24;
constexpr int CODE_MOUSE_OUTSIDE = 251;  // a left click outside the fields worked on
constexpr int CODE_MOUSE_RIGHT = 252;

// Results of menu_run besides the items 1..n.
constexpr int MENU_ESC = 0;                    // Esc or the right mouse button
constexpr int MENU_MOUSE_OUTSIDE = 251;        // a left click outside the items
constexpr int MENU_FUNCTION_KEY_OFFSET = 255;  // F1..F9 give 271..279

// The code of an input event that is not a typed character: CODE_ESC, CODE_MOUSE_RIGHT,
// CODE_MOUSE_OUTSIDE for a left click, CODE_F1..CODE_F9, CODE_ENTER; 0 for typed
// characters (whose bytes 0xFB and 0xFC would read as mouse codes) and other keys.
int input_code(int key);

// --- Panels --------------------------------------------------------------------------------

enum FieldKind : uint8_t {
    FIELD_TEXT,   // fixed text or a program buffer, shown as it is
    FIELD_INPUT,  // edited by panel_edit
    FIELD_MENU,   // run by menu_run; blank-separated items, see menu_run
    FIELD_BOX,    // nothing but its fill (with a frame and title, the body of a window)
    FIELD_RULE,   // a separator line joining a single frame: ├───┤ across the width
};

enum FrameStyle : uint8_t { FRAME_NONE, FRAME_SINGLE, FRAME_DOUBLE };

enum FieldFlag : uint8_t {
    FIELD_WINDOW = 1,  // showing saves what the field and its frame cover
    FIELD_SECRET = 2,  // input whose characters are never shown (a mask instead)
    FIELD_TODAY = 4,   // panel_prepare writes today's date "%04d-%02d-%02d" into it
};

// What the manager keeps of a field while the program runs.
struct FieldState {
    bool shown = false;
    int layer = 0;         // the layer it is drawn for; its own for a window
    int item = 0;          // menus: the highlighted item, 0 for none
    int next_line = 0;     // fields used as an output window: the line written next
    bool editing = false;  // input: has the cursor (drawn in ATTR_EDITING)
};

struct PanelField {
    FieldKind kind = FIELD_TEXT;
    int group = 0;
    int row = 0;  // the field's own rectangle; a frame lies one cell outside it
    int column = 0;
    int width = 1;
    int height = 1;
    uint8_t attr = ATTR_FRAME;
    char fill = ' ';
    // The content: `buffer` (width * height bytes and a terminator, owned by the program)
    // when set, else the fixed `text`. Content that ends early is shown padded with fill.
    char* buffer = nullptr;
    const char* text = nullptr;
    const char* prompt = nullptr;   // input: shown in the panel's message line while edited
    const char* picture = nullptr;  // input: "^" takes a character, anything else is fixed
    const char* accept = nullptr;   // input: the characters that may be typed (all if null)
    const char* list = nullptr;     // input: cycling list "/A/one/two/", A names the default
    FrameStyle frame = FRAME_NONE;
    const char* title = nullptr;  // shown in the top line of the frame
    uint8_t flags = 0;
    FieldState state{};
};

struct Panel {
    PanelField* fields;
    int field_count;
    PanelField* message_line;  // where the prompts of the input fields go (may be null)
};

// Field `number` (1-based) of the panel, or nullptr when there is none.
PanelField* panel_field(Panel* panel, int number);

// --- Group range ---------------------------------------------------------------------------

struct PanelSelection {
    Panel* panel;
    int first_group;
    int last_group;
};

// Selects the groups first..last of a panel for panel_show, panel_hide, panel_prepare and
// panel_edit; returns the selection it replaces.
PanelSelection panel_select(Panel* panel, int first_group, int last_group);

// The current selection; pass it to panel_restore to go back to it.
PanelSelection panel_selection();
void panel_restore(PanelSelection selection);

// Shows the selected fields, group by group and by number inside a group. 0, or -1 when
// a window cannot be saved (the fields up to it are shown).
int panel_show();

// Hides the selected fields that are shown, the last shown first.
void panel_hide();

// Prepares the selected fields: FIELD_TODAY fields get today's date, input fields with a
// cycling list whose buffer is all blank get the list's default.
void panel_prepare();

// Marks every field of the panel as not shown, without drawing; for a fresh start.
void panel_forget(Panel* panel);

// --- Field operations ----------------------------------------------------------------------

// Shows a field: a window is opened and drawn (0, or -1 when no save slot is free); any
// other field is drawn on top of everything shown so far. A window already shown is only
// redrawn. Returns 0 or -1.
int field_show(PanelField* field);

// Hides a shown field: a window gives back what it covered, any other field is blanked.
void field_hide(PanelField* field);

// Draws the field again for the layer it was shown on (the bottom layer if never shown).
void field_redraw(PanelField* field);

// Replace the field's buffer: the whole buffer with `text`, or one line of it, padded
// with the fill character (text beyond the room is cut); clear fills it with the fill
// character and starts an output window at its top. Neither draws; nothing happens for a
// field without a buffer or a line out of range.
void field_set_text(PanelField* field, const char* text);
void field_set_line(PanelField* field, int line, const char* text);
void field_clear(PanelField* field);

// Appends a line to a multi-line field used as an output window: the next line, or, when
// all are used, the last one after every line moved up by one. Draws the field.
void field_append_line(PanelField* field, const char* text);

// True when row, column lies in the field's own rectangle.
bool field_hit(const PanelField* field, int row, int column);

// --- Field editor --------------------------------------------------------------------------

// Edits the input fields of the selected groups, starting at field `start` (the first of
// them when `start` is none of them). Typed characters overwrite; Left and Right move in a
// line, Up and Down change the line or the field, Tab and Shift-Tab change the field,
// Enter goes to the next field, Home goes to the start of the line, End clears to its end,
// Del deletes under the cursor, Ins puts a blank in at it, Backspace deletes before it;
// list fields change with the space bar, "+" and "-". A left click in an edited field
// puts the cursor there.
// Ends with CODE_ESC, CODE_MOUSE_RIGHT, CODE_MOUSE_OUTSIDE (the click is in
// screen_mouse_position), CODE_F1..CODE_F9, or CODE_ENTER on the last field; stores the
// number of the field that had the cursor in *last (when last is not null). Returns -1
// (nothing edited) when the selection has no input field.
int panel_edit(int start, int* last);

// The function called after the field editor has put the prompt of the field it enters
// into the panel's message line, or nullptr for none.
void panel_set_prompt_callback(void (*callback)());

// --- Text from elsewhere ------------------------------------------------------------------

// Why field_take_text refuses a text.
enum FieldTextRefusal {
    FIELD_TEXT_TOO_LONG = 1,  // wider than the field
    FIELD_TEXT_CHARACTER,     // a character the editor does not take in the field
    FIELD_TEXT_PICTURE,       // not in the form of the field's picture
    FIELD_TEXT_NOT_IN_LIST,   // none of the values of the field's cycling list
};

// Whether the field editor can leave `text` (code page 437) in an input field of one line,
// and what the buffer then holds: 0 with out (width + 1 bytes) filled, blank-padded; else
// a FieldTextRefusal, out unchanged. The editor takes characters 0x20..0xFF (only those of
// `accept` when the field has it); a picture field takes its whole form with the fixed
// characters in place, or "" for every free place blank; a list field takes one of its
// values (ASCII letters in any case, a 0xFF of the value matched by a blank, "" or blanks
// for a value of blanks and 0xFF), written as the list spells it.
int field_take_text(const PanelField* field, const char* text, char* out);

// The values of a list field separated by blanks, without their trailing blanks; a value
// of blanks and 0xFF as "".
std::string field_list_values(const PanelField* field);

// --- Menus ---------------------------------------------------------------------------------

// Runs a menu field, shown first if it is not. Its items are the runs of characters other
// than blanks in each line; 0xFF and the fill character are shown as blanks. The arrow keys
// move (wrapping), Home and End go to the first and last item, Enter or a click on an item
// chooses, the first letter of an item (any case) chooses it or, when several items begin
// with it, moves to the next of them. Returns the item 1..n, MENU_ESC, MENU_MOUSE_OUTSIDE,
// MENU_FUNCTION_KEY_OFFSET + CODE_F1..CODE_F9, or -1 when the menu has no item or cannot be
// shown. The chosen item stays highlighted.
int menu_run(PanelField* menu, int first_item);

// The number of items of a menu field.
int menu_item_count(const PanelField* menu);
