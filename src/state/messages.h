// The ErrorCode of the program, its messages, and the screen texts that tell the user what
// goes on.
//
// A failing operation stores its code in error_code and returns non-zero; callers that only
// pass a failure on leave error_code alone, so the innermost failing step decides the
// message. error_code is never cleared.
#pragma once

#include "error_codes.h"

// The one ErrorCode of the program; ERROR_NONE until the first failure.
extern ErrorCode error_code;

// Composes the message of a code: the group's name, " meddelar: " and the text (the
// group's name alone for a code without text). out must hold 81 bytes; returns out.
char* compose_error_message(ErrorCode code, char out[81]);

// Appends the message of `code` to the output window, followed by an empty line.
void show_error(ErrorCode code);

// Puts text into the message line, replacing what stood there; "" clears it. Returns 0.
int show_message_line(const char* text);

// Shows text in the message line, beeps, discards typed-ahead input, waits for one key
// and clears the message line. Returns 0.
int show_message_and_wait(const char* text);

// Appends text as a new line to the output window; a text wider than the window goes on
// in the next lines, and a full window scrolls up. "" adds an empty line. Returns 0.
int write_output_line(const char* text);

// Appends a line that explains a failure or is a warning (the port's device and reason,
// the letters of a refused logon, "Varning! ..."): in the output window as
// write_output_line does, and where the face keeps such lines apart (the command line's
// standard error). Returns 0.
int write_explanation_line(const char* text);

// Blanks the output window; the next line is written at its top. Returns 0.
int clear_output_window();

// Writes the line that names a file the program could not open and why: its name without
// the directory and the reason of errno `error` as private_file_problem gives it
// ("sandr1.tmp: Is a directory").
void report_file_problem(const char* path, int error);

// Shows the phase and progress of the running transfer (one short line; "" when it has
// ended) through the face in use.
void show_progress(const char* text);
