#include "messages.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "usr_data.h"

int16_t error_code = 0;

// Entry 0 of each group names the subsystem; the rest are its messages.
static const char* const MESSAGE_TABLE[MESSAGE_GROUPS][MESSAGES_PER_GROUP] = {
    {"Operativsystemet"_cp, "För lite minne!"_cp, "Avbrott begärt!"_cp},
    {"Övervakningen"_cp, "Saknas/felaktig behandlingsinformation!"_cp, "Kan ej läsa data!"_cp,
     "Kan ej skriva data!"_cp, "Kan ej skapa eller hittar inte fil!"_cp,
     "Ur fas vid läsning av poster!"_cp, "Avbrott begärt!"_cp,
     "Protokoll fel! Kontakta Betalverk."_cp, "Avslut saknas!"_cp, "Okänd post mottagen!"_cp,
     "Brevlådan är tom!"_cp, "Avloggningspost mottagen!"_cp, "Felaktig poststorlek!"_cp,
     "Specificerad fil existerar!"_cp, "Sigillets giltighetsdatum är överskridet!"_cp,
     "Kan ej öppna Sigill-modul!"_cp, "Kan ej stänga Sigill-modul!"_cp,
     "Kan ej beräkna sigillsumma!"_cp},
    {"Skärmhanteringen"_cp, "Avbrott begärt!"_cp, "Meny tom!"_cp, "Filnamn saknas!"_cp,
     "Menyrad tom!"_cp},
    {"Diskhanteringen"_cp, "Kan ej skriva data!"_cp, "Kan ej läsa data!"_cp,
     "Kan ej skapa eller hittar inte fil!"_cp, "Hittar ej fil!"_cp, "Systemfel"_cp,
     "Brevlådan är tom!"_cp, "Kan ej hitta angiven synkron programvara!"_cp,
     "Kan ej öppna avstämningsfilen!"_cp},
    {"Uppkoppling"_cp, "Upptaget!"_cp, "Inget svar!"_cp, "Ingen kopplingston!"_cp,
     "Ingen bärvåg!"_cp, "Kan ej initiera Modem!"_cp, "Kan ej initiera Kommunikationsport!"_cp,
     "Avbrott begärt!"_cp},
    {"Datatransporten"_cp, "Protokoll fel! Kontakta Betalverk."_cp,
     "Kan ej läsa från kommunikationslinjen!"_cp, "Kan ej skriva till kommunikationslinjen!"_cp,
     "För lite minne!"_cp, "Kan ej initiera Modem!"_cp, "Internt fel! Kontakta Betalverk."_cp,
     "Linjen nedkkopplad! Försök igen."_cp, "Avbrott begärt!"_cp},
    {"Synkrona överföringen"_cp, "Kod 1. Kommunikationskort ej installerat!"_cp,
     "Kod 2. Parameterfilen hittades inte!"_cp, "Kod 3. Vald fil kunde ej hittas!"_cp,
     "Kod 4. DSR signalen är tappad!"_cp, "Kod 5. Protokollfel vid överföringen!"_cp,
     "Kod 6. Kan ej öppna eller skapa fil!"_cp, "Kod 7. Kan ej skriva data!"_cp,
     "Kod 8. Skrivaren är offline!"_cp, "Kod 9. DSR signalen hittades inte!"_cp,
     "Kod 10. Kan ej läsa data!"_cp, "Kod 11. Komm.prg:et avbrutet pga time-out!"_cp,
     "Kod ??. Okänt felmeddelande erhållet!"_cp},
};

const char* message_text(int group, int index) {
    if (group < 0 || group >= MESSAGE_GROUPS || index < 0 || index >= MESSAGES_PER_GROUP) {
        return "";
    }
    const char* text = MESSAGE_TABLE[group][index];
    return text ? text : "";
}

char* compose_error_message(int code, char out[81]) {
    std::snprintf(out, 81, "%s meddelar: %s", message_text(code / 100, 0),
                  message_text(code / 100, code % 100));
    return out;
}

void show_error(int code) {
    char line[81];
    write_output_line(compose_error_message(code, line));
    write_output_line("");
}

// While a window covers the message line, its text is also shown on the bottom row, which
// no window covers, so that the prompts and questions of the forms can be read. The bottom
// row is blank again as soon as the last window closes.
static void show_on_bottom_row(const char* text) {
    constexpr int BOTTOM_ROW = SCREEN_ROWS - 1;
    screen_put_text(BOTTOM_ROW, MESSLINE_COLUMN, text, MESSLINE_WIDTH, ATTR_FRAME);
    screen_refresh();
}

static void clear_bottom_row() {
    show_on_bottom_row("");
}

static void show_beside_windows(const char* text) {
    if (window_count() == 0) return;
    window_set_all_closed_callback(clear_bottom_row);
    show_on_bottom_row(text);
}

int show_message_line(const char* text) {
    PanelField* line = usr_field(MESSLINE);
    field_set_text(line, text);
    field_redraw(line);
    show_beside_windows(text);
    return 0;
}

int show_message_and_wait(const char* text) {
    show_message_line(text);
    screen_beep();
    screen_flush_input();
    screen_next_input();
    show_message_line("");
    return 0;
}

int write_output_line(const char* text) {
    PanelField* window = usr_field(TTY);
    int length = static_cast<int>(std::strlen(text));
    do {
        const int piece = length < TTY_WIDTH ? length : TTY_WIDTH;
        char row_text[TTY_WIDTH + 1] = {};
        std::memcpy(row_text, text, static_cast<std::size_t>(piece));
        field_append_line(window, row_text);
        text += piece;
        length -= piece;
    } while (length > 0);
    return 0;
}

int clear_output_window() {
    PanelField* window = usr_field(TTY);
    field_clear(window);
    field_redraw(window);
    return 0;
}
