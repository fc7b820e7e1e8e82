// Every ErrorCode of the program, and the text each one shows.
//
// An ErrorCode is group * 100 + index: the group names the subsystem that noticed the
// problem, the index the message within it. 0 means no error; index 0 is never a code (it
// stands for the group's name). The same text can stand in several groups ("Avbrott
// begärt!"): the group tells the user who noticed.
#pragma once

#include <cstdint>

enum ErrorCode : std::int16_t {
    ERROR_NONE = 0,

    // Group 0, "Operativsystemet": the operating system.
    ERROR_NO_MEMORY = 1,         // "För lite minne!" (the command interpreter cannot start)
    ERROR_SYSTEM_CANCELLED = 2,  // "Avbrott begärt!"

    // Group 1, "Övervakningen": the transfer's files, records and seal.
    ERROR_PROCESSING_INFO = 101,     // "Saknas/felaktig behandlingsinformation!"
    ERROR_READ_DATA = 102,           // "Kan ej läsa data!"
    ERROR_WRITE_DATA = 103,          // "Kan ej skriva data!"
    ERROR_OPEN_FILE = 104,           // "Kan ej skapa eller hittar inte fil!"
    ERROR_OUT_OF_PHASE = 105,        // "Ur fas vid läsning av poster!"
    ERROR_TRANSFER_CANCELLED = 106,  // "Avbrott begärt!"
    ERROR_PROTOCOL = 107,            // "Protokoll fel! Kontakta Betalverk."
    ERROR_NO_CLOSING = 108,          // "Avslut saknas!"
    ERROR_UNKNOWN_RECORD = 109,      // "Okänd post mottagen!"
    ERROR_MAILBOX_EMPTY = 110,       // "Brevlådan är tom!"
    ERROR_LOGOFF = 111,              // "Avloggningspost mottagen!"
    ERROR_RECORD_LENGTH = 112,       // "Felaktig poststorlek!"
    ERROR_FILE_EXISTS = 113,         // "Specificerad fil existerar!"
    ERROR_SEAL_EXPIRED = 114,        // "Sigillets giltighetsdatum är överskridet!"
    ERROR_SEAL_OPEN = 115,           // "Kan ej öppna Sigill-modul!"
    ERROR_SEAL_CLOSE = 116,          // "Kan ej stänga Sigill-modul!"
    ERROR_SEAL_COMPUTE = 117,        // "Kan ej beräkna sigillsumma!"

    // Group 2, "Skärmhanteringen": the screen, its menus and forms.
    ERROR_SCREEN_CANCELLED = 201,  // "Avbrott begärt!"
    ERROR_MENU_EMPTY = 202,        // "Meny tom!"
    ERROR_NO_FILE_NAME = 203,      // "Filnamn saknas!"
    ERROR_MENU_LINE_EMPTY = 204,   // "Menyrad tom!"

    // Group 3, "Diskhanteringen": file operations (300 + the magnitude of a file status).
    ERROR_DISK_WRITE = 301,          // "Kan ej skriva data!"
    ERROR_DISK_READ = 302,           // "Kan ej läsa data!"
    ERROR_DISK_OPEN = 303,           // "Kan ej skapa eller hittar inte fil!"
    ERROR_DISK_NOT_FOUND = 304,      // "Hittar ej fil!"
    ERROR_DISK_SYSTEM = 305,         // "Systemfel" (a delete or rename failed)
    ERROR_DISK_MAILBOX_EMPTY = 306,  // "Brevlådan är tom!"
    ERROR_NO_SYNC_PROGRAM = 307,     // "Kan ej hitta angiven synkron programvara!"
    ERROR_NO_ANSWER_FILE = 308,      // "Kan ej öppna avstämningsfilen!"

    // Group 4, "Uppkoppling": dialling.
    ERROR_DIAL_BUSY = 401,         // "Upptaget!"
    ERROR_DIAL_NO_ANSWER = 402,    // "Inget svar!"
    ERROR_DIAL_NO_DIALTONE = 403,  // "Ingen kopplingston!"
    ERROR_DIAL_NO_CARRIER = 404,   // "Ingen bärvåg!"
    ERROR_DIAL_MODEM = 405,        // "Kan ej initiera Modem!"
    ERROR_DIAL_PORT = 406,         // "Kan ej initiera Kommunikationsport!"
    ERROR_DIAL_CANCELLED = 407,    // "Avbrott begärt!"
    ERROR_HOME_BUSY = 408,         // "Hemkatalogen är upptagen!" (another program works there)

    // Group 5, "Datatransporten": the line protocol.
    ERROR_LINE_PROTOCOL = 501,   // "Protokoll fel! Kontakta Betalverk."
    ERROR_LINE_READ = 502,       // "Kan ej läsa från kommunikationslinjen!"
    ERROR_LINE_WRITE = 503,      // "Kan ej skriva till kommunikationslinjen!"
    ERROR_LINE_NO_MEMORY = 504,  // "För lite minne!"
    ERROR_LINE_MODEM = 505,      // "Kan ej initiera Modem!"
    ERROR_LINE_INTERNAL = 506,   // "Internt fel! Kontakta Betalverk."
    ERROR_LINE_DOWN = 507,       // "Linjen nedkkopplad! Försök igen."
    ERROR_LINE_CANCELLED = 508,  // "Avbrott begärt!"

    // Group 6, "Synkrona överföringen": the exit status 1..11 of the synchronous program
    // (600 + status), anything higher 612.
    ERROR_SYNC_NO_CARD = 601,         // "Kod 1. Kommunikationskort ej installerat!"
    ERROR_SYNC_NO_PARAMETERS = 602,   // "Kod 2. Parameterfilen hittades inte!"
    ERROR_SYNC_NO_FILE = 603,         // "Kod 3. Vald fil kunde ej hittas!"
    ERROR_SYNC_DSR_LOST = 604,        // "Kod 4. DSR signalen är tappad!"
    ERROR_SYNC_PROTOCOL = 605,        // "Kod 5. Protokollfel vid överföringen!"
    ERROR_SYNC_OPEN_FILE = 606,       // "Kod 6. Kan ej öppna eller skapa fil!"
    ERROR_SYNC_WRITE = 607,           // "Kod 7. Kan ej skriva data!"
    ERROR_SYNC_PRINTER = 608,         // "Kod 8. Skrivaren är offline!"
    ERROR_SYNC_NO_DSR = 609,          // "Kod 9. DSR signalen hittades inte!"
    ERROR_SYNC_READ = 610,            // "Kod 10. Kan ej läsa data!"
    ERROR_SYNC_TIMEOUT = 611,         // "Kod 11. Komm.prg:et avbrutet pga time-out!"
    ERROR_SYNC_UNKNOWN_STATUS = 612,  // "Kod ??. Okänt felmeddelande erhållet!"
};

constexpr int ERROR_GROUPS = 7;

// The name of group 0..6, or "" for any other.
const char* error_group_name(int group);

// The message text of a code, or "" when it has none (ERROR_NONE, or a value outside the
// table that an unforeseen status produced).
const char* error_text(ErrorCode code);

// The code of a failed file operation's status: -1 write, -2 read, -3 open or create,
// -4 not found, -5 delete or rename, -6 empty mailbox (the magnitude counts, so 1..6 too).
ErrorCode disk_error_code(int status);
