// The file menu and the transfer file name of the main screen.
#pragma once

#include <cstddef>

// Copies the first blank-delimited word of `text` into out (at most size - 1 characters,
// terminated). Returns its length, 0 when the text holds no word.
std::size_t first_word(const char* text, char* out, std::size_t size);

// The file menu: the first word of each `menyfiler` entry on its line, one of them chosen
// and copied into the FILENAME field. 0 when a name was copied; otherwise stores
// error_code and returns the status: 1 the menu was left with Esc (ERROR_SCREEN_CANCELLED),
// 2 every entry is empty (ERROR_MENU_EMPTY), 4 an empty line was chosen
// (ERROR_MENU_LINE_EMPTY; FILENAME unchanged).
int choose_menu_file();

// Keeps only the first word of the transfer file name `name` (TRANSFER_FILE_NAME_LENGTH
// characters, blank-padded) and shows it in the FILENAME field. 0, or 3 when the name holds
// no word (both are then unchanged).
int check_file_name(char* name);
