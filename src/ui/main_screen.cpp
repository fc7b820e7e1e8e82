/*
 * Turns keys and mouse clicks on the main screen into one result per call of choose_command. A
 * call starts in the input fields or in the menu bar; titles and function keys from both go
 * through dispatch_menu_choice to a row of PULL_DOWNS, whose action does the preparatory work and
 * returns the code. The main_screen state carries the current field, title and modes from one call
 * to the next. screen_open comes first, then screen_show_first, which resets that state and starts
 * the clock.
 */
#include "main_screen.h"
#include "screen_face.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "forms.h"
#include "help.h"
#include "platform/bios.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"
#include "pnl/usr_help.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

// With a time of 0 or more the difference is at least 1000, above CLOCK_INTERVAL, so the first
// clock_tick draws.
constexpr long CLOCK_NEVER = -1000;   // no refresh yet
constexpr long CLOCK_INTERVAL = 100;  // hundredths of a second

struct {
    int field = PASSWD;  // the input field edited next
    int title = 1;       // the menu title chosen last
    MenuModes modes{false, false};
    long clock_refreshed = CLOCK_NEVER;
} main_screen;

// What an item of a pull-down does; returns a command code or CMD_NONE.
using ItemAction = int (*)(int item);

struct PullDown {
    int menu;
    int title;
    int first_key;  // the function key of item 1 (0: the items have none)
    int items;
    ItemAction act;
};

int data_transfer_item(int item);
int mailbox_item(int item);
int settings_item(int item);
int help_item(int item);

// Row order matters: title n uses PULL_DOWNS[n - 1]. The key ranges F2-F4, F5-F6 and F7-F9 do not
// overlap and leave F1 without an owner.
const PullDown PULL_DOWNS[] = {
    {VMENU1, SHADOW1, CODE_F1 + 1, 3, data_transfer_item},
    {VMENU2, SHADOW2, CODE_F1 + 4, 2, mailbox_item},
    {VMENU3, SHADOW3, CODE_F1 + 6, 3, settings_item},
    {VMENU4, SHADOW4, 0, 7, help_item},
};
constexpr int HELP_TITLE = 4;
constexpr int QUIT_TITLE = 5;

// The pull-down an item's function key belongs to, or nullptr (F1).
const PullDown* owner_of_key(int key) {
    for (const PullDown& p : PULL_DOWNS) {
        // For example, F6 is CODE_F1 + 5; VMENU2 starts at CODE_F1 + 4 with 2 items, so F6 is its
        // item 2.
        if (p.first_key != 0 && key >= p.first_key && key < p.first_key + p.items) return &p;
    }
    return nullptr;
}

// Sending asks for no form, so both form fields are overwritten here: a session started on 7 March
// 2024 gives "240307", and refetch becomes "Nej".
int send_chosen() {
    PanelField* date = usr_form_field(REDDATE);
    std::snprintf(date->buffer, static_cast<std::size_t>(date->width) + 1, "%02d%02d%02d",
                  program_session.start_time.year % 100, program_session.start_time.month,
                  program_session.start_time.day);
    std::strcpy(usr_form_field(REGET)->buffer, "Nej");
    write_output_line(usr_field(FILENAME)->buffer);
    return CMD_SEND;
}

int fetch_chosen() {
    const int status = fetch_form();
    if (status != 0) {
        error_code = ERROR_SCREEN_CANCELLED;  // the form was left
        show_error(error_code);
        return status;
    }
    write_output_line(usr_field(FILENAME)->buffer);
    // yy-mm-dd becomes yymmdd in the same buffer.
    char* date = usr_form_field(REDDATE)->buffer;
    // The digits are collected in an array of their own because source and target are the same
    // buffer; "24-03-07" loses positions 2 and 5 and becomes "240307".
    const char digits[] = {date[0], date[1], date[3], date[4], date[6], date[7], '\0'};
    std::strcpy(date, digits);
    return CMD_FETCH;
}

int data_transfer_item(int item) {
    if (item == 1) return send_chosen();
    if (item == 2) return fetch_chosen();
    return CMD_FILE_MENU;
}

int mailbox_item(int item) {
    if (item == 2) return CMD_FETCH_MAIL;
    show_message_line("Vänta ..."_cp);
    return CMD_READ_MAIL;
}

int settings_item(int item) {
    // The save codes must be consecutive and in menu order, since the item number is simply added.
    const int result = settings_form(CMD_SAVE_COMMUNICATION + item - 1);
    if (result == 1) {
        error_code = ERROR_SCREEN_CANCELLED;
        show_error(error_code);
    }
    return result;
}

int help_item(int item) {
    show_help_page(item);
    return CMD_NONE;
}

// Runs a pull-down until an item (or a function key of one) is chosen or it is left.
int work_pull_down(const PullDown& p, MenuModes* modes) {
    for (;;) {
        if (p.first_key == 0) show_message_line(MENU_PROMPT);
        const int item = run_pull_down(usr_field(p.menu), usr_field(p.title));
        if (item >= 1 && item <= p.items) {
            const int result = p.act(item);
            modes->menu_bar_again = p.first_key == 0;  // after a help page
            return result;
        }
        if (item >= CODE_F1 && item <= CODE_F9) {
            // The menu's own key acts like its item: F3 in the first pull-down gives item 2.
            // menu_bar_again stays false, as dispatch_menu_choice left it.
            if (owner_of_key(item) == &p) return p.act(item - p.first_key + 1);
            if (p.first_key == 0) continue;  // function keys do nothing in the help menu
        }
        modes->menu_bar_again = true;  // Esc, a click outside, another pull-down's key
        return CMD_NONE;
    }
}

// Hides the menus still shown since the last call; the plain menu titles show through.
void hide_menus() {
    constexpr int MENUS[] = {VMENU1, VMENU2, VMENU3, VMENU4, HMENU1, FILEMENU, MBOXMENU};
    for (int menu : MENUS) field_hide(usr_field(menu));
}

// A function key from the input fields or the menu bar.
int function_key(int key) {
    // Keys pressed in a menu carry the offset, those from the input fields do not.
    if (key > MENU_FUNCTION_KEY_OFFSET) key -= MENU_FUNCTION_KEY_OFFSET;
    show_message_line("");
    // F4 makes FILENAME the field edited next; function keys also make the next choose_command
    // start in the fields.
    if (key == CODE_F1 + 3) main_screen.field = FILENAME;
    return dispatch_menu_choice(key, &main_screen.modes);
}

enum Next { GO_TO_MENU_BAR, RETURN_RESULT };

// A title chosen in the menu bar or clicked on from the fields.
Next title_chosen(int title, int* result) {
    main_screen.title = title;
    *result = dispatch_menu_choice(title, &main_screen.modes);
    // A pull-down left without a choice, or a help page, leads back to the menu bar; everything
    // else ends choose_command.
    if (*result == CMD_NONE && main_screen.modes.menu_bar_again) return GO_TO_MENU_BAR;
    return RETURN_RESULT;
}

Next work_fields(int* result) {
    for (;;) {
        int last = main_screen.field;
        const int code = panel_edit(main_screen.field, &last);
        main_screen.field = last;
        if (code == CODE_ESC || code == CODE_MOUSE_RIGHT) return GO_TO_MENU_BAR;
        if (code >= CODE_F1 && code <= CODE_F9) {
            *result = function_key(code);
            return RETURN_RESULT;
        }
        if (code == CODE_MOUSE_OUTSIDE) {
            // Mode 1 gives the ordinal, which is the title number: a hit on SHADOW1 + 4, the third
            // field tested, returns 3. A miss returns 0 after the notice, and editing resumes in
            // the same field.
            const int title = mouse_field_hit(SHADOW1, SHADOW5, 2, 1);
            if (title != 0) return title_chosen(title, result);
        } else {
            main_screen.field = PASSWD;
        }
    }
}

Next work_menu_bar(int* result) {
    for (;;) {
        show_message_line(MENU_PROMPT);
        const int choice = menu_run(usr_field(HMENU1), main_screen.title);
        if (choice > MENU_FUNCTION_KEY_OFFSET) {
            *result = function_key(choice);
            return RETURN_RESULT;
        }
        if (choice == MENU_MOUSE_OUTSIDE) {
            // Mode 2 gives the field number itself. CMD_NONE then ends this call, and the next
            // choose_command starts editing in the clicked field.
            const int field = mouse_field_hit(PASSWD, TITLE, 1, 2);
            if (field == 0) continue;
            main_screen.field = field;
            main_screen.modes.start_in_menu_bar = false;
            *result = CMD_NONE;
            return RETURN_RESULT;
        }
        // The menu's own failures lie below MENU_ESC and are handled like Esc, so the next call
        // starts in the input fields.
        if (choice <= MENU_ESC) {
            *result = dispatch_menu_choice(MENU_ESC, &main_screen.modes);
            return RETURN_RESULT;
        }
        if (title_chosen(choice, result) == RETURN_RESULT) return RETURN_RESULT;
    }
}

}  // namespace

int dispatch_menu_choice(int choice, MenuModes* modes) {
    if (choice > MENU_FUNCTION_KEY_OFFSET) choice -= MENU_FUNCTION_KEY_OFFSET;
    modes->menu_bar_again = false;
    if (choice >= CODE_F1 && choice <= CODE_F9) {
        modes->start_in_menu_bar = false;
        const PullDown* p = owner_of_key(choice);
        // Of F1 to F9 just F1 has no owner; it opens the help menu.
        if (!p) return work_pull_down(PULL_DOWNS[HELP_TITLE - 1], modes);
        return p->act(choice - p->first_key + 1);
    }
    // After a title the next choose_command starts in the menu bar, after Esc in the fields.
    modes->start_in_menu_bar = choice != MENU_ESC;
    if (choice == QUIT_TITLE) return CMD_QUIT;
    if (choice >= 1 && choice < QUIT_TITLE) return work_pull_down(PULL_DOWNS[choice - 1], modes);
    return CMD_NONE;
}

int run_pull_down(PanelField* menu, PanelField* title) {
    // The title's attribute is borrowed for the highlight and must be put back before the redraw,
    // or the title would stay highlighted.
    const uint8_t title_class = title->attr;
    title->attr = ATTR_SELECTED;
    field_show(title);
    int item = menu_run(menu, 1);
    title->attr = title_class;
    field_redraw(title);
    field_hide(menu);
    if (item > MENU_FUNCTION_KEY_OFFSET) item -= MENU_FUNCTION_KEY_OFFSET;
    return item;
}

void show_mouse_outside_notice() {
    show_message_and_wait("Musens markör utanför valbart fält! Tryck valfri tangent."_cp);
}

int mouse_field_hit(int first, int last, int step, int mode) {
    int row = 0;
    int column = 0;
    screen_mouse_position(&row, &column);
    Panel* panel = panel_selection().panel;
    int tested = 0;
    // A step of 0 or less counts as 1, so the loop ends.
    for (int number = first; number <= last; number += step > 0 ? step : 1) {
        ++tested;
        if (field_hit(panel_field(panel, number), row, column)) return mode == 2 ? number : tested;
    }
    show_mouse_outside_notice();
    return 0;
}

int choose_command() {
    hide_menus();
    screen_flush_input();
    bool in_menu_bar = main_screen.modes.start_in_menu_bar;
    if (!in_menu_bar) show_message_line("");
    int result = CMD_NONE;
    // work_menu_bar returns nothing but RETURN_RESULT, so this runs at most twice: the fields,
    // then the menu bar.
    while ((in_menu_bar ? work_menu_bar(&result) : work_fields(&result)) == GO_TO_MENU_BAR) {
        in_menu_bar = true;
    }
    return result;
}

void clock_tick() {
    const long now = bios_hundredths();
    // The second test catches midnight: after a refresh at 8639950, a time of 20 gives a negative
    // difference but is below the last refresh, so the clock is drawn.
    if (now - main_screen.clock_refreshed <= CLOCK_INTERVAL && now >= main_screen.clock_refreshed) {
        return;
    }
    main_screen.clock_refreshed = now;
    char text[32];
    // 3290500 hundredths give " 9: 8:25"; the blanks at positions 3 and 6 become zeros, giving "
    // 9:08:25", while the hour keeps its blank.
    std::snprintf(text, sizeof text, "%2ld:%2ld:%2ld", now / 360000, now / 6000 % 60,
                  now / 100 % 60);
    if (text[3] == ' ') text[3] = '0';
    if (text[6] == ' ') text[6] = '0';
    PanelField* field = usr_field(SYSTIME);
    field_set_text(field, text);
    field_redraw(field);
}

void screen_open() {
    if (screen_start(&ncurses_backend) != 0) {
        std::fputs("\n**** PANEL Plus: initialisation failed ****\n", stderr);
        std::fprintf(stderr, "sandrova: the screen cannot start: %s\n", ncurses_failure_reason());
        std::exit(1);
    }
    use_screen_face();
}

void screen_show_first() {
    main_screen.field = PASSWD;
    main_screen.title = 1;
    main_screen.modes = MenuModes{false, false};
    main_screen.clock_refreshed = CLOCK_NEVER;
    window_reset();
    panel_forget(&usr_data);
    panel_forget(&usr_help);
    screen_fill(0, 0, SCREEN_COLUMNS, SCREEN_ROWS, ' ', ATTR_FRAME);
    // The message and the empty output window are put into their fields before panel_show draws
    // them.
    field_set_text(usr_field(MESSLINE),
                   "Esc för att byta mellan inmatningsfälten och kommandoraden."_cp);
    field_clear(usr_field(TTY));
    panel_select(&usr_data, GROUP_MAIN_FRAME, GROUP_MAIN_FIELDS);
    panel_prepare();
    panel_show();
    screen_set_idle_callback(clock_tick);
    clock_tick();
}

void screen_repaint() {
    screen_resume();
}

void screen_close() {
    // The callback goes first, so that clock_tick is no longer installed when the screen stops.
    screen_set_idle_callback(nullptr);
    screen_stop();
}
