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
