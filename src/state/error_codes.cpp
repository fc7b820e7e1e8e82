#include "error_codes.h"

#include "platform/cp437.h"

static const char* const GROUP_NAMES[ERROR_GROUPS] = {
    "Operativsystemet"_cp, "Övervakningen"_cp,   "Skärmhanteringen"_cp,      "Diskhanteringen"_cp,
    "Uppkoppling"_cp,      "Datatransporten"_cp, "Synkrona överföringen"_cp,
};

const char* error_group_name(int group) {
    return group >= 0 && group < ERROR_GROUPS ? GROUP_NAMES[group] : "";
}

// The message table. The switch names every code (the compiler warns of one left out,
// and the test build makes that an error); a value outside the enumeration has no text.
const char* error_text(ErrorCode code) {
    switch (code) {
        case ERROR_NONE:
            return "";

        case ERROR_NO_MEMORY:
            return "För lite minne!"_cp;
        case ERROR_SYSTEM_CANCELLED:
            return "Avbrott begärt!"_cp;

        case ERROR_PROCESSING_INFO:
            return "Saknas/felaktig behandlingsinformation!"_cp;
        case ERROR_READ_DATA:
            return "Kan ej läsa data!"_cp;
        case ERROR_WRITE_DATA:
            return "Kan ej skriva data!"_cp;
        case ERROR_OPEN_FILE:
            return "Kan ej skapa eller hittar inte fil!"_cp;
        case ERROR_OUT_OF_PHASE:
            return "Ur fas vid läsning av poster!"_cp;
        case ERROR_TRANSFER_CANCELLED:
            return "Avbrott begärt!"_cp;
        case ERROR_PROTOCOL:
            return "Protokoll fel! Kontakta Betalverk."_cp;
        case ERROR_NO_CLOSING:
            return "Avslut saknas!"_cp;
        case ERROR_UNKNOWN_RECORD:
            return "Okänd post mottagen!"_cp;
        case ERROR_MAILBOX_EMPTY:
            return "Brevlådan är tom!"_cp;
        case ERROR_LOGOFF:
            return "Avloggningspost mottagen!"_cp;
        case ERROR_RECORD_LENGTH:
            return "Felaktig poststorlek!"_cp;
        case ERROR_FILE_EXISTS:
            return "Specificerad fil existerar!"_cp;
        case ERROR_SEAL_EXPIRED:
            return "Sigillets giltighetsdatum är överskridet!"_cp;
        case ERROR_SEAL_OPEN:
            return "Kan ej öppna Sigill-modul!"_cp;
        case ERROR_SEAL_CLOSE:
            return "Kan ej stänga Sigill-modul!"_cp;
        case ERROR_SEAL_COMPUTE:
            return "Kan ej beräkna sigillsumma!"_cp;

        case ERROR_SCREEN_CANCELLED:
            return "Avbrott begärt!"_cp;
        case ERROR_MENU_EMPTY:
            return "Meny tom!"_cp;
        case ERROR_NO_FILE_NAME:
            return "Filnamn saknas!"_cp;
        case ERROR_MENU_LINE_EMPTY:
            return "Menyrad tom!"_cp;

        case ERROR_DISK_WRITE:
            return "Kan ej skriva data!"_cp;
        case ERROR_DISK_READ:
            return "Kan ej läsa data!"_cp;
        case ERROR_DISK_OPEN:
            return "Kan ej skapa eller hittar inte fil!"_cp;
        case ERROR_DISK_NOT_FOUND:
            return "Hittar ej fil!"_cp;
        case ERROR_DISK_SYSTEM:
            return "Systemfel"_cp;
        case ERROR_DISK_MAILBOX_EMPTY:
            return "Brevlådan är tom!"_cp;
        case ERROR_NO_SYNC_PROGRAM:
            return "Kan ej hitta angiven synkron programvara!"_cp;
        case ERROR_NO_ANSWER_FILE:
            return "Kan ej öppna avstämningsfilen!"_cp;

        case ERROR_DIAL_BUSY:
            return "Upptaget!"_cp;
        case ERROR_DIAL_NO_ANSWER:
            return "Inget svar!"_cp;
        case ERROR_DIAL_NO_DIALTONE:
            return "Ingen kopplingston!"_cp;
        case ERROR_DIAL_NO_CARRIER:
            return "Ingen bärvåg!"_cp;
        case ERROR_DIAL_MODEM:
            return "Kan ej initiera Modem!"_cp;
        case ERROR_DIAL_PORT:
            return "Kan ej initiera Kommunikationsport!"_cp;
        case ERROR_DIAL_CANCELLED:
            return "Avbrott begärt!"_cp;
        case ERROR_HOME_BUSY:
            return "Hemkatalogen är upptagen!"_cp;

        case ERROR_LINE_PROTOCOL:
            return "Protokoll fel! Kontakta Betalverk."_cp;
        case ERROR_LINE_READ:
            return "Kan ej läsa från kommunikationslinjen!"_cp;
        case ERROR_LINE_WRITE:
            return "Kan ej skriva till kommunikationslinjen!"_cp;
        case ERROR_LINE_NO_MEMORY:
            return "För lite minne!"_cp;
        case ERROR_LINE_MODEM:
            return "Kan ej initiera Modem!"_cp;
        case ERROR_LINE_INTERNAL:
            return "Internt fel! Kontakta Betalverk."_cp;
        case ERROR_LINE_DOWN:
            return "Linjen nedkkopplad! Försök igen."_cp;
        case ERROR_LINE_CANCELLED:
            return "Avbrott begärt!"_cp;

        case ERROR_SYNC_NO_CARD:
            return "Kod 1. Kommunikationskort ej installerat!"_cp;
        case ERROR_SYNC_NO_PARAMETERS:
            return "Kod 2. Parameterfilen hittades inte!"_cp;
        case ERROR_SYNC_NO_FILE:
            return "Kod 3. Vald fil kunde ej hittas!"_cp;
        case ERROR_SYNC_DSR_LOST:
            return "Kod 4. DSR signalen är tappad!"_cp;
        case ERROR_SYNC_PROTOCOL:
            return "Kod 5. Protokollfel vid överföringen!"_cp;
        case ERROR_SYNC_OPEN_FILE:
            return "Kod 6. Kan ej öppna eller skapa fil!"_cp;
        case ERROR_SYNC_WRITE:
            return "Kod 7. Kan ej skriva data!"_cp;
        case ERROR_SYNC_PRINTER:
            return "Kod 8. Skrivaren är offline!"_cp;
        case ERROR_SYNC_NO_DSR:
            return "Kod 9. DSR signalen hittades inte!"_cp;
        case ERROR_SYNC_READ:
            return "Kod 10. Kan ej läsa data!"_cp;
        case ERROR_SYNC_TIMEOUT:
            return "Kod 11. Komm.prg:et avbrutet pga time-out!"_cp;
        case ERROR_SYNC_UNKNOWN_STATUS:
            return "Kod ??. Okänt felmeddelande erhållet!"_cp;
    }
    return "";
}

// By magnitude of the status; a status no file operation gives is a system fault.
static const ErrorCode DISK_ERRORS[] = {
    ERROR_DISK_SYSTEM,    ERROR_DISK_WRITE,  ERROR_DISK_READ,          ERROR_DISK_OPEN,
    ERROR_DISK_NOT_FOUND, ERROR_DISK_SYSTEM, ERROR_DISK_MAILBOX_EMPTY,
};

ErrorCode disk_error_code(int status) {
    const int magnitude = status < 0 ? -status : status;
    return magnitude < 7 ? DISK_ERRORS[magnitude] : ERROR_DISK_SYSTEM;
}
