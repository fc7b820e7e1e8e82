// The file menu: the transfer file chosen from the configured list.
#pragma once

// 0 when a name was copied into the file name field; otherwise stores error_code
// 200 + status and returns the status (1 cancelled, 2 empty menu, 4 empty line).
int choose_menu_file();
