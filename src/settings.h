// The Settings: the user's settings kept in the settings file and the fields of the
// current transfer. Every field is a fixed-width, blank-padded code page 437 text with a
// terminator; the screen fields edit them in place.
#pragma once

constexpr int MENU_FILE_ROWS = 8;
constexpr int MENU_FILE_WIDTH = 46;

struct Settings {
    // Kept in the settings file: communication group.
    char kommunikationsport[5 + 1];
    char hastighet[5 + 1];
    char modemtyp[26 + 1];
    // Synchronous group.
    char synkron_programvara[33 + 1];
    char synkron_kommandofil[12 + 1];
    char synkron_kom_hamta[10 + 1];
    char synkron_kom_sanda[10 + 1];
    char synkron_kom_avsluta[10 + 1];
    char synkron_omdirigering[2 + 1];
    char synkron_postseparator[3 + 1];
    // User group.
    char telefonnummer[26 + 1];
    char kundidentitet[10 + 1];
    char sigillnyckel[30 + 1];
    char sigilldatum[8 + 1];
    char menyfiler[MENU_FILE_ROWS][MENU_FILE_WIDTH + 1];
    // The current transfer; never written to a file.
    char password[6 + 1];
    char transfer_file_name[47 + 1];
    char seal_key_completion[5 + 1];
    char seal_key_check[1 + 1];
    char reporting_date[8 + 1];
    char refetch_choice[3 + 1];
};

// The one Settings record of the program.
extern Settings settings;

// Gives every field its initial contents: its width in blanks, except the reporting date,
// which reads "  -  -  ".
void settings_init_blank(Settings* s);
