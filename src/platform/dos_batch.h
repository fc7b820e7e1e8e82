// Running a batch file through the command interpreter.
#pragma once

#include <string>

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
//     letter case, a relative one taken from the current directory); after a directory
//     that does not exist, no program line runs until a "cd" succeeds: a program started
//     elsewhere than where the batch file meant could be another one of the same name;
//   - any other line is a program line: its first word names the program (found in the
//     current directory, then along PATH, unless the word holds a "/"), "<file" takes its
//     input from a file, ">file" (">>file" to add) sends its output into one, every other
//     word is one argument. The program is started directly, never through a shell, in
//     the current directory.
// The built-in interpreter's result is the exit status of the last program it started,
// 128 + the signal number for a program ended by a signal, or -1 when the program of a
// program line cannot be found or started, or its redirections cannot be opened.
// Returns -1 as well when the batch file cannot be read or the interpreter not started.
// Every program runs in a process group of its own, with the terminal's foreground when
// the program has it: signals from the terminal's interrupt keys reach only the started
// program. A stop signal (stop_signals.h: SIGHUP, SIGTERM, and SIGINT where caught) ends
// the program and whatever it started (SIGTERM to its group, SIGKILL 5 s later) and the
// batch: -1 with the fault DOS_BATCH_STOPPED.
// dos_batch_fault tells what stopped a program line of the built-in interpreter.
int dos_run_batch(const char* path);

// What kept the built-in interpreter from running a program line.
enum DosBatchFaultKind {
    DOS_BATCH_NO_FAULT,      // none, or the batch file or interpreter itself failed
    DOS_BATCH_NO_DIRECTORY,  // a "cd" before it named no directory (name: as written)
    DOS_BATCH_NO_PROGRAM,    // its program was not found (name: the word of the line)
    DOS_BATCH_NOT_STARTED,   // its program was found but could not be started (name: the
                             // program's path, error: errno)
    DOS_BATCH_NO_FILE,       // a file of its redirections could not be opened (name: it)
    DOS_BATCH_STOPPED,       // a stop signal ended the batch (name: "" or the interpreter)
};

struct DosBatchFault {
    DosBatchFaultKind kind = DOS_BATCH_NO_FAULT;
    std::string name;
    int error = 0;
};

// The fault of the last dos_run_batch (DOS_BATCH_NO_FAULT when its program lines ran).
const DosBatchFault& dos_batch_fault();
