// File names as the command interpreter and the file system of DOS read them.
#pragma once

#include <string>

// The name with its trailing blanks removed: the program's settings are blank-padded
// fields, and a name typed into one ends at its last non-blank character. (Opening and
// searching drop them by themselves; this is for names that are taken apart or written.)
std::string dos_name(const char* name);
