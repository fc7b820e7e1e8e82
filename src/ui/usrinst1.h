// The settings forms: Kommunikation (F7), Användare (F8) and Synkron kommunikation (F9),
// which edit the Settings in place and ask whether to save them.
#pragma once

// The result of a form confirmed but not to be saved.
constexpr int SETTINGS_NOT_SAVED = 604;

// The settings form of `code` (CMD_SAVE_COMMUNICATION, CMD_SAVE_USER or CMD_SAVE_SYNC).
// Blank list fields show their defaults; a stored seal key is shown as 30 asterisks, and
// the completion and check character fields of the user form start blank. Returns the
// code when the user confirmed, the checks passed and the save question was answered J;
// SETTINGS_NOT_SAVED when it was answered otherwise (the values stay in memory); 1 when
// the form was left without confirming, every field then back as it was. The user form
// confirms only with a valid or blank seal date and consistent seal key fields. Afterwards
// settings.sigillnyckel holds the new key typed, or else the stored key, or else (the key
// was erased) blanks, never the mask. A form the screen cannot show stops the program
// (assertion "res == 0" of usrinst1).
int settings_form(int code);

// Shows "Spara Inställningar till disk ? (J/N)", discards typed-ahead keys and waits for
// one: 0 for J or j, SETTINGS_NOT_SAVED for any other key.
int ask_save_settings();

// The backup of the input fields of the form of `code`: direction 1 takes it, 2 puts it
// back. Other codes and directions do nothing.
void backup_form_fields(int code, int direction);

// The steps of a settings form that touch only the Settings, for the form and for
// whatever sets the Settings without the screen.
//
// Readies the input fields of the form of `code` as the form opens them: each padded with
// blanks to its width, the user form's completion and check character blank, the backup
// taken, and a stored seal key (copied into kept, 31 bytes) replaced by 30 asterisks.
void settings_form_open_fields(int code, char* kept);

// What showing the form of `code` does to its fields besides drawing them: a blank list
// field gets its list's default.
void settings_form_list_defaults(int code);

// Why the form of `code` cannot be confirmed with its fields as they stand, or nullptr:
// for the user form the seal date (the century of sysdate, "yyyy-mm-dd", deciding leap
// years), then the seal key fields; *new_key is set when a complete new key was typed.
const char* settings_form_refusal(int code, const char* sysdate, bool* new_key);

// Ends what settings_form_open_fields began: unless a new key was taken, the stored seal
// key goes back in place of the mask (blanks when the key was erased); kept, the backup and
// the completion and check character typed are wiped.
void settings_form_close_fields(char* kept, bool new_key);
