// Running a batch file through the command interpreter.
#pragma once

// Runs the batch file at `path` and waits for it to end.
//
// When the environment variable COMSPEC names a program, that program is the command
// interpreter: it is started with the arguments "/C" and path, and its exit status is the
// result. Otherwise the built-in interpreter carries out the batch line by line, with a
// current directory of its own that starts as the program's:
//   - "echo off" and "echo on" change nothing (no command is ever echoed); "echo" with
//     another text writes that text;
//   - "cls" clears the terminal;
//   - an empty line and a drive line ("C:") change nothing, as paths have no drive here;
//   - "cd" and a directory changes the current directory (names found without regard to
//     letter case; a directory that does not exist is reported and changes nothing);
//   - any other line is a program line: its first word names the program (found in the
//     current directory, then along PATH, unless the word holds a "/"), "<file" takes its
//     input from a file, ">file" (">>file" to add) sends its output into one, every other
//     word is one argument. The program is started directly, never through a shell, in
//     the current directory.
// The built-in interpreter's result is the exit status of the last program it started,
// 128 + the signal number for a program ended by a signal, or -1 when the program of a
// program line cannot be found or started, or its redirections cannot be opened.
// Returns -1 as well when the batch file cannot be read or the interpreter not started.
// Signals from the terminal's interrupt keys reach only the started program.
int dos_run_batch(const char* path);
