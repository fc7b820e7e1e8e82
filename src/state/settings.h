// The Settings: the user's settings kept in the settings file, which the settings forms
// edit. Every field is a fixed-width, blank-padded code page 437 text with a
// terminator; the screen fields edit them in place. The fields stand in the order in which
// the load and the saves take the record.
#pragma once

constexpr int MENU_FILE_ROWS = 8;
constexpr int MENU_FILE_WIDTH = 46;
constexpr int SEAL_KEY_STORED_LENGTH = 30;
constexpr int SEAL_DATE_LENGTH = 8;

struct Settings {
    char kommunikationsport[5 + 1];                       // communication group
    char hastighet[5 + 1];                                // communication group
    char modemtyp[26 + 1];                                // communication group
    char telefonnummer[26 + 1];                           // user group
    char sigilldatum[SEAL_DATE_LENGTH + 1];               // user group, "yy-mm-dd"
    char sigillnyckel[SEAL_KEY_STORED_LENGTH + 1];        // user group; plain in memory
    char synkron_programvara[33 + 1];                     // synchronous group
    char synkron_kommandofil[12 + 1];                     // synchronous group
    char synkron_omdirigering[2 + 1];                     // synchronous group: "<>" or two 0xFF
    char synkron_postseparator[3 + 1];                    // synchronous group: "JA " or "NEJ"
    char synkron_kom_hamta[10 + 1];                       // synchronous group
    char synkron_kom_sanda[10 + 1];                       // synchronous group
    char synkron_kom_avsluta[10 + 1];                     // synchronous group
    char kundidentitet[10 + 1];                           // user group
    char menyfiler[MENU_FILE_ROWS][MENU_FILE_WIDTH + 1];  // user group
};

// The one Settings record of the program.
extern Settings settings;

// Gives every field its initial contents: its width in blanks.
void settings_init_blank(Settings* s);

// True for the characters a seal key may hold: blank to 0xA6, that is printable ASCII
// and the accented letters of code page 437. The stored key is scrambled into one line of
// the settings file; for these characters and every date the settings form accepts, the
// scrambled text never holds a byte that would end or break that line.
bool seal_key_character_ok(unsigned char c);
