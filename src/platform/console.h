// The terminal of the command line: whether an output goes to one, and questions asked on
// the controlling terminal (/dev/tty), so that they reach the user also when standard
// input and output are redirected.
#pragma once

#include <cstddef>

// True when file descriptor fd (1 standard output, 2 standard error) is a terminal.
bool console_is_terminal(int fd);

// True when the process has a controlling terminal to ask on.
bool console_has_terminal();

// Throws away typed-ahead input, writes `prompt` to the terminal and reads one line
// without echo into out (at most
// size - 1 bytes kept, terminated, the line end dropped); echo is restored afterwards.
// Returns the length, or -1 without a terminal, at the end of input or when a signal
// interrupted the read.
int console_read_secret(const char* prompt, char* out, std::size_t size);

// Throws away typed-ahead input, writes `prompt` to the terminal and waits for one key,
// not echoed. Returns its byte
// (0..255), or -1 without a terminal, at the end of input or when a signal interrupted
// the wait.
int console_read_key(const char* prompt);
