// The face of the command line: the lines of the output window go to standard output in
// the terminal's character set, failures to standard error, the wait texts and progress
// as one updating line on standard error when it is a terminal; the questions of the
// manual dial are asked on the terminal, the replace question is answered by --replace.
#pragma once

#include <string>

#include "state/error_codes.h"
#include "state/face.h"

// Makes the command line's face the face of the program. `quiet`: no output lines and no
// progress; `replace`: an existing file may be replaced; `json`: standard output holds only
// the result (cli_print_result), the output lines go to standard error.
void use_cli_face(bool quiet, bool replace, bool json);

// Writes the result of a --json command, one JSON line, to standard output.
void cli_print_result(const std::string& json_line);

// Takes the progress line away at the end of a transfer.
void cli_face_finish();

// Writes a failure to standard error: "404 Uppkoppling meddelar: Ingen bärvåg!".
void cli_report_error(ErrorCode code);

// Writes a line of code page 437 text to standard error, after the progress line.
void cli_report(const char* text);
