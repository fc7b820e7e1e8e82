#include "forms_loop.h"

#include "main_screen.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "state/messages.h"

const char* const BUTTON_BAR_PROMPT = "Välj med piltangent och tryck ENTER. Esc åter inmatning!"_cp;

namespace {

constexpr int OK_ITEM = 1;
constexpr int CANCEL_ITEM = 2;

enum class Step { EDIT, BAR, DONE };

struct FormRun {
    const FormRules& rules;
    int field;   // the input field the next editing starts in
    int result;  // valid once DONE
};

bool clicked(const PanelField* button) {
    int row = 0;
    int column = 0;
    screen_mouse_position(&row, &column);
    return field_hit(button, row, column);
}

Step cancel(FormRun& run) {
    run.result = FORM_CANCELLED;
    return Step::DONE;
}

Step confirm(FormRun& run) {
    const int result = run.rules.confirm ? run.rules.confirm() : 0;
    if (result == FORM_EDIT_AGAIN) return Step::EDIT;
    run.result = result;
    return Step::DONE;
}

bool check_passes(const FormRules& rules) {
    show_message_line("");
    return !rules.check || rules.check() == 0;
}

Step edit(FormRun& run) {
    const FormRules& rules = run.rules;
    const int code = panel_edit(run.field, nullptr);
    run.field =
        rules.first_field;  // editing again starts at the top, unless a click says otherwise
    if (code == CODE_ESC || code == CODE_MOUSE_RIGHT || code < 0) return cancel(run);
    if (code == CODE_MOUSE_OUTSIDE) {
        if (clicked(rules.cancel_button)) return cancel(run);
        if (clicked(rules.ok_button)) return check_passes(rules) ? confirm(run) : Step::EDIT;
        if (rules.missed_button_notice) show_mouse_outside_notice();
        if (!rules.missed_button_opens_bar) return Step::EDIT;
    }
    return check_passes(rules) ? Step::BAR : Step::EDIT;
}

Step bar_choice(FormRun& run, int choice) {
    const FormRules& rules = run.rules;
    if (choice == OK_ITEM) return confirm(run);
    if (choice == CANCEL_ITEM || choice < 0) return cancel(run);
    if (choice > MENU_FUNCTION_KEY_OFFSET) {
        return rules.function_key_cancels ? cancel(run) : Step::BAR;
    }
    if (choice == MENU_ESC) return Step::EDIT;
    if (choice != MENU_MOUSE_OUTSIDE) return Step::BAR;
    const int field = mouse_field_hit(rules.bar_click_first, rules.bar_click_last, 1, 2);
    if (field == 0) return Step::BAR;
    run.field = field;
    return Step::EDIT;
}

Step button_bar(FormRun& run) {
    show_message_line(BUTTON_BAR_PROMPT);
    const int choice = menu_run(run.rules.button_bar, OK_ITEM);
    show_message_line("");
    const Step next = bar_choice(run, choice);
    // The buttons beneath the bar show again while the user edits.
    if (next == Step::EDIT) field_hide(run.rules.button_bar);
    return next;
}

}  // namespace

int work_form(Panel* panel, int window_group, const FormRules& rules) {
    const PanelSelection previous = panel_select(panel, window_group, window_group + 1);
    panel_prepare();
    FormRun run{rules, rules.first_field, -1};
    if (panel_show() == 0) {
        Step step = Step::EDIT;
        while (step != Step::DONE) step = step == Step::EDIT ? edit(run) : button_bar(run);
    }
    panel_select(panel, window_group, window_group + 2);
    panel_hide();
    panel_restore(previous);
    return run.result;
}
