// `sandrova init DIR`: a new home directory.
#pragma once

#include <string>

// Creates DIR (mode 0700) with the files of the installed template (share/sandrova, mode
// 0600): a settings file sandrova.cfg holding every key at its blank or default value and
// LASMIG.txt, which tells what to copy in and what to set. Refuses
// a directory that already holds a settings file. Returns the exit status: 0, 2 when
// refused, 13 when the directory or a file cannot be made (the reason on standard error).
int cli_init(const std::string& directory);
