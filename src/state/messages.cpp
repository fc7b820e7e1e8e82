#include "messages.h"

#include <cstdio>
#include <cstring>

#include "face.h"
#include "platform/cp437.h"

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

int show_message_line(const char* text) {
    return current_face().show_message_line(text);
}

int show_message_and_wait(const char* text) {
    const Face& face = current_face();
    face.show_message_line(text);
    face.beep();
    face.read_key();
    face.show_message_line("");
    return 0;
}

int write_output_line(const char* text) {
    return current_face().write_output_line(text);
}

int clear_output_window() {
    return current_face().clear_output_window();
}

void show_progress(const char* text) {
    current_face().show_progress(text);
}
