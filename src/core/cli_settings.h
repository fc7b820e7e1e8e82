// sandrova settings: the settings file of the home directory listed, read and set from
// the command line, each value through the field and the checks of its settings form and
// saved by that form's own save.
#pragma once

#include "cli_options.h"

// Runs `sandrova settings` with options.words: none lists every key and value (the seal
// key only as set or not set, with its date); "get KEY" prints one value; "set KEY VALUE
// ..." sets values; "seal-key" with options.file takes the whole seal key (line 1) and its
// last valid date (line 2) from that file, which only its owner may read. The settings
// file is sandrova.cfg of program_session.home_directory; what is set is saved while the home
// directory's lock is held. Returns the exit status: 0; EXIT_USAGE for a bad word, an unknown key,
// a value refused (naming the key and the reason; the file is then left as it was) or a key file
// refused; the status of the ErrorCode when the file cannot be saved.
int cli_settings(const CliOptions& options);
