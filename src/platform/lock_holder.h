// Who holds a lock, for the message that refuses a second taker: the serial devices and
// the home directory are both taken with flock.
#pragma once

#include <sys/types.h>

#include <string>

// The process other than this one that holds an flock on the file open as `fd`, from the
// kernel's table of locks; 0 when it cannot be told.
pid_t flock_holder(int fd);

// "process 1234 (name)", the name as the kernel keeps it; "process 1234" when it cannot
// be read.
std::string process_text(pid_t pid);

// "(held by process 1234 (name))", or "(held by another program)" for a holder of 0.
std::string held_by(pid_t holder);
