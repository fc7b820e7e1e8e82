// The questions a job asks the user before it goes on, through the face in use.
#pragma once

// When a file named `path` exists, asks the face whether it may be replaced (the screen:
// "Ersätt existerande fil ? (J/N)" in the message line, typed-ahead keys thrown away, one
// key read). Returns 0 when there is no such file or the answer is yes (J or j); else -1
// with error_code 113. Changes no file.
int confirm_replace(const char* path);

// Asks the user to dial the telefonnummer of the Settings and to press a key when the
// connection is up. Returns 0; -1 with error_code 106 when the user cancels (Esc or the
// right mouse button).
int manual_dial_prompt();
