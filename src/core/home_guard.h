// One program at a time in a home directory: a transfer (of either face, on either road)
// and a save of the settings hold the lock of program_session.home_directory (platform/home_lock.h)
// from before they touch the first file there until their clean-up has ended, so that one program's
// clean-up never removes another's temporary files and two sends never share sandr1.tmp. `letters`
// and `journal` only read and take no lock.
#pragma once

// Takes the lock of program_session.home_directory for a transfer or a save of the settings,
// waiting up to wait_seconds for the program that holds it (0: not at all; the stop signals end the
// wait). Returns 0 holding it (give it back with home_guard_give_back), or -1 with
// error_code set after the line that explains it (write_explanation_line: the output
// window, and standard error on the command line), nothing in the home directory opened
// or removed:
//   ERROR_HOME_BUSY       another program holds it: "/srv/kund/: the home directory is in
//                         use (held by process 4711 (sandrova))"
//   ERROR_DIAL_CANCELLED  a stop signal came while waiting
//   ERROR_OPEN_FILE       the lock file cannot be made: "/srv/kund/sandrova.lck: Symbolic
//                         link, not followed"
int home_guard_take(int wait_seconds);

// Gives back the lock home_guard_take took.
void home_guard_give_back();

// Runs `work` (0, or non-zero with error_code set) holding the lock, refused at once when
// another program holds it (home_guard_take with no wait).
// Returns work's result, or -1 when the lock was refused (work did not run).
int home_guard_run(int (*work)());
