#include "usr_data_forms.h"

#include "form_fields.h"
#include "platform/cp437.h"
#include "usr_data.h"

using namespace form_fields;

namespace {

// Both windows share their frame, separator and buttons.
constexpr int TOP = 9, LEFT = 23, BOTTOM = 21, RIGHT = 71;
constexpr int SEPARATOR_ROW = 17;
constexpr int BUTTON_ROW = 19, OK_COLUMN = 37, CANCEL_COLUMN = 50, BAR_COLUMN = 35;
constexpr const char* OK_TEXT = " OK ";
constexpr const char* CANCEL_TEXT = " AVBRYT ";
// 0xFF (written as U+00A0) ends the blank-separated items at the buttons' edges.
constexpr const char* BAR_ITEMS = "  \u00A0OK\u00A0         \u00A0AVBRYT\u00A0  "_cp;

// The reporting date and refetch choice as the last send or fetch left them: the next
// transfer, a mailbox fetch too, takes them.
char reporting_date[8 + 1] = "  -  -  ";
char refetch_choice[3 + 1] = "   ";

// The seal key completion and check character as last typed in the window: the next
// send's window shows them again.
char seal_key_completion[5 + 1] = "     ";
char seal_key_check[1 + 1] = " ";

PanelField fields[USR_DATA_FORM_FIELDS] = {
    window(GROUP_FETCH_WINDOW, TOP, LEFT, BOTTOM, RIGHT, " Hämta Data "_cp),
    label(GROUP_FETCH_WINDOW, 12, 27, "Redovisningsdatum (yy-mm-dd)"),
    label(GROUP_FETCH_WINDOW, 14, 27, "Omhämtning"_cp),
    separator(GROUP_FETCH_WINDOW, SEPARATOR_ROW, LEFT, RIGHT - LEFT + 1),
    button(GROUP_FETCH_WINDOW, BUTTON_ROW, OK_COLUMN, OK_TEXT),
    button(GROUP_FETCH_WINDOW, BUTTON_ROW, CANCEL_COLUMN, CANCEL_TEXT),
    date_input(GROUP_FETCH_FIELDS, 12, 58, reporting_date,
               "Redovisningsdatum anges. Esc avbryter."),
    list_input(GROUP_FETCH_FIELDS, 14, 58, 3, refetch_choice,
               "Välj inställning med blankslag. Esc avbryter."_cp, "/A/Nej/Ja /"),
    button_bar(GROUP_FETCH_BAR, BUTTON_ROW, BAR_COLUMN, BAR_ITEMS),

    window(GROUP_SEAL_WINDOW, TOP, LEFT, BOTTOM, RIGHT, " Sända Data "_cp),
    label(GROUP_SEAL_WINDOW, 12, 27, "Kompletteringsnyckel"),
    separator(GROUP_SEAL_WINDOW, SEPARATOR_ROW, LEFT, RIGHT - LEFT + 1),
    button(GROUP_SEAL_WINDOW, BUTTON_ROW, OK_COLUMN, OK_TEXT),
    button(GROUP_SEAL_WINDOW, BUTTON_ROW, CANCEL_COLUMN, CANCEL_TEXT),
    secret_input(GROUP_SEAL_FIELDS, 12, 54, 5, seal_key_completion,
                 "Ange din kompetteringsnyckel. Esc avbryter.", seal_key_characters),
    secret_input(GROUP_SEAL_FIELDS, 12, 59, 1, seal_key_check,
                 "Ange kontrolltecknet i din sigillnyckel. Esc avbryter.", seal_key_characters),
    button_bar(GROUP_SEAL_BAR, BUTTON_ROW, BAR_COLUMN, BAR_ITEMS),
};

}  // namespace

Panel usr_data_forms = {fields, USR_DATA_FORM_FIELDS, usr_field(MESSLINE)};
