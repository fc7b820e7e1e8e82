// The settings file: loading it and saving one group of it.
#pragma once

#include "settings.h"

// Reads the settings file home_directory + file_name into s. 0, or -1 with error_code 303
// when the file cannot be opened (s keeps its contents).
int load_settings(const char* file_name, Settings* s);

// Rewrite the settings file with one group taken from s and the two others as the file
// holds them. 0, or -1 with error_code 303 (the file keeps its contents).
int save_communication_settings(const char* file_name, Settings* s);
int save_user_settings(const char* file_name, Settings* s);
int save_sync_settings(const char* file_name, Settings* s);
