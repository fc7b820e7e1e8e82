// The way every form of the program is worked: its input fields are edited, and editing
// and the button bar (OK, AVBRYT) alternate until the user confirms or cancels. The forms
// differ only in what they check and in a few answers to the mouse and function keys,
// which their FormRules gives.
#pragma once

#include "platform/screen_panel.h"

// Results of run_form besides what `confirm` returns.
constexpr int FORM_CANCELLED = 1;
// What `confirm` returns to send the user back to the fields.
constexpr int FORM_EDIT_AGAIN = -1;

struct FormRules {
    PanelField* ok_button;
    PanelField* cancel_button;
    PanelField* button_bar;  // a menu of the two buttons, lying over them
    int first_field;         // the input field the cursor starts in, each time editing starts
    // The input fields a click from the button bar leads back to: first..last (others give
    // the mouse-outside notice and the button bar again).
    int bar_click_first;
    int bar_click_last;
    // A click from the fields on neither button: the mouse-outside notice first or not,
    // then the button bar (after `check`) or editing again.
    bool missed_button_notice;
    bool missed_button_opens_bar;
    // A function key in the button bar cancels the form (else the bar runs again).
    bool function_key_cancels;
    // Run when editing ends towards confirming (OK clicked, or a key that leads to the
    // button bar): 0 to go on, non-zero after it has told the user why (editing goes on).
    // nullptr: nothing to check.
    int (*check)();
    // Run when OK is chosen: the form's result (not FORM_CANCELLED), or FORM_EDIT_AGAIN
    // after it has told the user why. nullptr: the result is 0.
    int (*confirm)();
};

// The prompt of the button bars.
extern const char* const BUTTON_BAR_PROMPT;

// Shows the form of `panel` whose window (with its fixed texts and buttons) is group
// window_group, its input fields the next group and its button bar the one after, with the
// defaults of blank list fields applied; works it; and takes it off the screen again (the
// button bar first, the window last), giving back the group selection it found. Esc, the
// right mouse button and AVBRYT cancel at once; OK confirms once `check` and `confirm`
// agree. Returns `confirm`'s result (0 without one), FORM_CANCELLED, or -1 when the
// window could not be shown (nothing was edited then). The buffers keep what was typed.
int work_form(Panel* panel, int window_group, const FormRules& rules);
