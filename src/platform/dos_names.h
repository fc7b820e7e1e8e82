// File names as the command interpreter and the file system of DOS read them.
#pragma once

#include <string>

// The name with its trailing blanks removed: the program's settings are blank-padded
// fields, and a name typed into one ends at its last non-blank character.
std::string dos_name(const char* name);

// directory followed by dos_name(name).
std::string dos_join_name(const char* directory, const char* name);
