// The files handed to the external synchronous communication program: the batch file
// sync.bat that starts it with its command file, and the command files of a send, a fetch
// and a mailbox fetch, all written in the home directory.
#pragma once

#include <cstddef>

struct Settings;

// The size of a buffer that holds any text of build_sync_batch: the longest program path,
// home directory, command file name and current directory, with room to spare.
constexpr std::size_t SYNC_BATCH_SIZE = 8192;

// 0 when the seven synchronous settings are usable: the program, command file and the
// three command words hold a non-blank character, the first word of the redirection is
// "<>" or two 0xFF characters, and the first word of the record separator begins with "J"
// or "N". 1 otherwise. Changes nothing.
int check_sync_settings(const Settings& s);

// Composes the text of sync.bat into buffer (SYNC_BATCH_SIZE bytes) from the settings:
// "echo off", "cls", the program's drive (none here), "cd" to its directory (a relative
// path, a bare name too, taken from the current directory), the program
// line with the command file (redirected as input when synkron_omdirigering begins with
// "<", and the output into synctran.log), then the drive and "cd" back to the current
// directory; every line ends with CR LF. Returns 0, or -7 (buffer unchanged) when
// synkron_programvara names no existing normal file.
int build_sync_batch(char* buffer);

// Write the command file named by synkron_kommandofil in the home directory: one line a
// transmit or receive command with a file of the home directory, then the end command;
// each command is the first word of its setting. Each returns 0, or the status of the
// first line that write_record_file could not write (-3 when the file cannot be created
// or opened); the lines before it stay written.
int write_send_commands(const Settings& s);
int write_fetch_commands(const Settings& s);
int write_mailbox_commands(const Settings& s);
