// The forms opened from the main screen before a command: the fetch form and the three
// settings forms.
#pragma once

// The fetch form: the reporting date and the refetch choice of the Settings. 0 when the
// user confirmed a valid date, 1 when the form was left without confirming.
int fetch_form();

// The settings form of `code` (CMD_SAVE_COMMUNICATION, CMD_SAVE_USER or CMD_SAVE_SYNC):
// the code when the user confirmed and asked for the settings to be saved, 604 when they
// were confirmed but not to be saved, 1 when the form was left without confirming.
int settings_form(int code);
