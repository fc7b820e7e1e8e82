// The main screen. This first form draws the screen and runs the menu bar far enough to
// quit; the input fields, pull-downs and function keys arrive with the menus.
#include "main_screen.h"

#include <cstdio>
#include <cstdlib>

#include "core.h"
#include "messages.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "usr_data.h"

namespace {

constexpr uint8_t BOX_H = 0xC4, BOX_V = 0xB3, BOX_TL = 0xDA, BOX_TR = 0xBF, BOX_BL = 0xC0,
                  BOX_BR = 0xD9, BOX_LJ = 0xC3, BOX_RJ = 0xB4;

struct MenuTitle {
    int column;
    const char* text;
};

const MenuTitle MENU_TITLES[] = {
    {2, "DATAÖVERF"_cp}, {20, "BREVLÅDA"_cp}, {38, "öVRIGT"_cp},
    {56, "HJÄLP"_cp},    {70, "AVSLUTA!"_cp},
};
constexpr int MENU_TITLE_COUNT = 5;
constexpr int QUIT_TITLE = 4;

void draw_line(int row, uint8_t left, uint8_t middle, uint8_t right) {
    ScreenGrid& grid = screen_grid();
    grid.cells[row][0] = {left, ATTR_FRAME};
    for (int c = 1; c < SCREEN_COLUMNS - 1; ++c) grid.cells[row][c] = {middle, ATTR_FRAME};
    grid.cells[row][SCREEN_COLUMNS - 1] = {right, ATTR_FRAME};
}

void draw_menu_titles(int selected) {
    for (int i = 0; i < MENU_TITLE_COUNT; ++i) {
        const MenuTitle& t = MENU_TITLES[i];
        screen_put_text(2, t.column, t.text,
                        static_cast<int>(std::char_traits<char>::length(t.text)),
                        i == selected ? ATTR_SELECTED : ATTR_MENU);
    }
    screen_refresh();
}

void draw_main_screen() {
    screen_fill(0, 0, SCREEN_COLUMNS, SCREEN_ROWS, ' ', ATTR_FRAME);
    screen_fill(0, 0, SCREEN_COLUMNS, 1, ' ', ATTR_TITLE);
    screen_put_text(0, 10, "            Betalverk  Sandrova/PC  Version 2.1            "_cp, 59,
                    ATTR_TITLE);
    const BiosTime now = bios_local_time();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    screen_put_text(0, 69, date, 10, ATTR_TITLE);
    draw_line(1, BOX_TL, BOX_H, BOX_TR);
    for (int row = 2; row <= 22; ++row) draw_line(row, BOX_V, ' ', BOX_V);
    draw_line(3, BOX_LJ, BOX_H, BOX_RJ);
    draw_line(8, BOX_LJ, BOX_H, BOX_RJ);
    draw_line(10, BOX_LJ, BOX_H, BOX_RJ);
    draw_line(23, BOX_BL, BOX_H, BOX_BR);
    screen_put_text(5, 9, "Lösenord   "_cp, 11, ATTR_FRAME);
    screen_put_text(7, 9, "Filnamn    "_cp, 11, ATTR_FRAME);
    screen_put_text(5, 24, "", 6, ATTR_INPUT);
    screen_put_text(7, 24, "", 47, ATTR_INPUT);
    show_message_line("Esc för att byta mellan inmatningsfälten och kommandoraden."_cp);
    draw_menu_titles(-1);
}

// Finds the menu title whose first letter is c (without regard to case), or -1.
int title_of_letter(int c) {
    for (int i = 0; i < MENU_TITLE_COUNT; ++i) {
        const unsigned char first = static_cast<unsigned char>(MENU_TITLES[i].text[0]);
        if ((first | 0x20) == (c | 0x20)) return i;
    }
    return -1;
}

}  // namespace

void screen_open() {
    if (screen_start(&ncurses_backend) != 0) {
        std::fputs("\n**** PANEL Plus: initialisation failed ****\n", stdout);
        std::exit(1);
    }
}

void screen_show_first() {
    draw_main_screen();
}

void screen_repaint() {
    screen_refresh();
}

void screen_close() {
    screen_stop();
}

int choose_command() {
    static int selected = 0;
    show_message_line("Välj med piltangent eller första bokstav och tryck ENTER. Esc avbryter!"_cp);
    for (;;) {
        draw_menu_titles(selected);
        const int key = screen_next_input();
        if (key == INPUT_ESC || key == INPUT_MOUSE_RIGHT) break;
        if (key == INPUT_LEFT) selected = (selected + MENU_TITLE_COUNT - 1) % MENU_TITLE_COUNT;
        if (key == INPUT_RIGHT) selected = (selected + 1) % MENU_TITLE_COUNT;
        const int lettered = key < 0x100 ? title_of_letter(key) : -1;
        if (lettered >= 0) selected = lettered;
        if ((key == INPUT_ENTER || lettered >= 0) && selected == QUIT_TITLE) return CMD_QUIT;
    }
    draw_menu_titles(-1);
    show_message_line("");
    return CMD_NONE;
}
