#include "usr_inst.h"

#include "form_fields.h"
#include "platform/cp437.h"
#include "state/settings.h"
#include "usr_data.h"

using namespace form_fields;

namespace {

// The completion and check character typed in the user form; never stored.
char user_completion[5 + 1];
char user_check[1 + 1];

constexpr const char* OK_TEXT = " OK ";
constexpr const char* CANCEL_TEXT = " AVBRYT \u00A0"_cp;
// 0xFF (written as U+00A0) ends the blank-separated items at the buttons' edges.
constexpr const char* BAR_ITEMS = "  \u00A0OK\u00A0          \u00A0AVBRYT\u00A0  "_cp;

constexpr const char* LIST_PROMPT =
    " Bläddra framåt med mellanslag eller + . Bakåt med - . Esc avbryter."_cp;
constexpr const char* FILES_PROMPT =
    " Datafiler. Skriv in komplett filspecifikation. Esc avbryter."_cp;
constexpr const char* KEY_PROMPT = "Ange din sigillnyckel! Esc avbryter.";

// A line of the file menu in the user form.
constexpr PanelField files_line(int k) {
    return input(GROUP_USER_FIELDS, 4 + k, 25, MENU_FILE_WIDTH, settings.menyfiler[k],
                 FILES_PROMPT);
}

PanelField fields[USR_INST_FIELDS] = {
    window(GROUP_COMM_WINDOW, 5, 21, 16, 76, " Inställningar Kommunikation "_cp),
    label(GROUP_COMM_WINDOW, 7, 27, "Kommunikationsport"),
    label(GROUP_COMM_WINDOW, 8, 27, "Hastighet"),
    label(GROUP_COMM_WINDOW, 9, 27, "Modemtyp"),
    separator(GROUP_COMM_WINDOW, 12, 21, 56),
    button(GROUP_COMM_WINDOW, 14, 39, OK_TEXT),
    button(GROUP_COMM_WINDOW, 14, 53, CANCEL_TEXT),
    list_input(GROUP_COMM_FIELDS, 7, 47, 5, settings.kommunikationsport, LIST_PROMPT,
               "/A/COM1/COM2/COM3/COM4/"),
    list_input(GROUP_COMM_FIELDS, 8, 47, 5, settings.hastighet, LIST_PROMPT,
               "/A/1200/2400/4800/9600/"),
    list_input(GROUP_COMM_FIELDS, 9, 47, 26, settings.modemtyp, LIST_PROMPT,
               "/A/Manuell_Uppringning/Hayes_minimal_AT/Hayes_standard_AT/Hayes_utökad_AT/"
               "Synkron_Uppringning/DATEX/"_cp),
    button_bar(GROUP_COMM_BAR, 14, 37, BAR_ITEMS),

    window(GROUP_USER_WINDOW, 2, 5, 22, 74, " Inställningar Användare "_cp),
    label(GROUP_USER_WINDOW, 4, 9, "Datafiler Meny"),
    label(GROUP_USER_WINDOW, 13, 9, "Telefonnummer"),
    label(GROUP_USER_WINDOW, 14, 9, "Kundidentitet"),
    label(GROUP_USER_WINDOW, 16, 9, "Sigillnyckel"),
    label(GROUP_USER_WINDOW, 17, 9, "Sigilldatum"),
    separator(GROUP_USER_WINDOW, 18, 5, 70),
    button(GROUP_USER_WINDOW, 20, 28, OK_TEXT),
    button(GROUP_USER_WINDOW, 20, 42, CANCEL_TEXT),
    files_line(0),
    files_line(1),
    files_line(2),
    files_line(3),
    files_line(4),
    files_line(5),
    files_line(6),
    files_line(7),
    input(GROUP_USER_FIELDS, 13, 25, 26, settings.telefonnummer,
          "Telefonnummer till Betalverk! Esc avbryter."),
    input(GROUP_USER_FIELDS, 14, 25, 10, settings.kundidentitet,
          "Ange din kundidentitet! Esc avbryter."),
    secret_input(GROUP_USER_FIELDS, 16, 25, SEAL_KEY_STORED_LENGTH, settings.sigillnyckel,
                 KEY_PROMPT, seal_key_characters),
    secret_input(GROUP_USER_FIELDS, 16, 55, 5, user_completion, KEY_PROMPT, seal_key_characters),
    secret_input(GROUP_USER_FIELDS, 16, 60, 1, user_check,
                 "Ange kontrollsiffran i din sigillnyckel. Esc avbryter.", seal_key_characters),
    date_input(GROUP_USER_FIELDS, 17, 25, settings.sigilldatum,
               "Ange sista giltighetsdatum för din sigillnyckel. Esc avbryter."_cp),
    button_bar(GROUP_USER_BAR, 20, 26, BAR_ITEMS),

    window(GROUP_SYNC_WINDOW, 4, 14, 18, 75, " Inställningar Synkron kommunikation "_cp),
    label(GROUP_SYNC_WINDOW, 6, 19, "Komm. programvara"),
    label(GROUP_SYNC_WINDOW, 7, 19, "Kommandofilens namn"),
    label(GROUP_SYNC_WINDOW, 8, 19, "Kommando för HÄMTA"_cp),
    label(GROUP_SYNC_WINDOW, 9, 32, "SÄNDA"_cp),
    label(GROUP_SYNC_WINDOW, 10, 32, "AVSLUTA"),
    label(GROUP_SYNC_WINDOW, 11, 19, "Omstyrningstecken"),
    label(GROUP_SYNC_WINDOW, 12, 19, "Postseparatortecken"),
    separator(GROUP_SYNC_WINDOW, 14, 14, 62),
    button(GROUP_SYNC_WINDOW, 16, 34, OK_TEXT),
    button(GROUP_SYNC_WINDOW, 16, 48, CANCEL_TEXT),
    input(GROUP_SYNC_FIELDS, 6, 41, 33, settings.synkron_programvara,
          "Ange fullständig filnamn på din synkrona programvara. Inkl. bibliotek."_cp),
    input(GROUP_SYNC_FIELDS, 7, 41, 12, settings.synkron_kommandofil,
          "Ange namn på synkrona programvarans kommandofil."_cp),
    input(GROUP_SYNC_FIELDS, 8, 41, 10, settings.synkron_kom_hamta,
          "Ange kommandot för att hämta filer."_cp),
    input(GROUP_SYNC_FIELDS, 9, 41, 10, settings.synkron_kom_sanda,
          "Ange kommandot för att sända filer."_cp),
    input(GROUP_SYNC_FIELDS, 10, 41, 10, settings.synkron_kom_avsluta,
          "Ange kommandot för att avsluta en filöverföring."_cp),
    list_input(GROUP_SYNC_FIELDS, 11, 41, 2, settings.synkron_omdirigering,
               "Bläddra med mellanslag. <> anges om dessa behövs för programvaran."_cp,
               "/A/<>/\u00A0\u00A0/"_cp),
    list_input(GROUP_SYNC_FIELDS, 12, 41, 3, settings.synkron_postseparator,
               "Bläddra med mellanslag. JA anges om postseparatortecken krävs."_cp, "/A/JA /NEJ/"),
    button_bar(GROUP_SYNC_BAR, 16, 32, BAR_ITEMS),
};

}  // namespace

Panel usr_inst = {fields, USR_INST_FIELDS, usr_field(MESSLINE)};
