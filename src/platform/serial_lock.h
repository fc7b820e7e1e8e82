// The lock files that keep two programs on one machine off the same device: LCK..name in
// the first writable lock directory (/run/lock, /var/lock), holding the owner's process id
// as ten ASCII digits, as Linux terminal programs write them. A lock file whose process has
// ended is stale and taken over.
#pragma once

#include <sys/types.h>

#include <string>

// The lock file of `name` (LCK..name, "/" in name written as "_"), in the first writable
// lock directory; "" when there is none.
std::string serial_lock_path(const std::string& name);

// Makes the lock file at path. 0 when made (or path is "": no lock directory, nothing to
// take); -1 when a living process holds it (this one included, for a lock it made for
// another port), with *holder set (held_by of lock_holder.h words it). Nothing is left behind on
// failure.
int serial_lock_take(const std::string& path, pid_t* holder);

// Removes the lock file at path when this process made it; path becomes "".
void serial_lock_release(std::string* path);

// Writes why port could not be opened into text (size bytes): "COMn = DEVICE: reason",
// followed by " hint" unless hint is "". Bytes outside printable ASCII become "?", as the
// text goes to the output window.
void serial_failure_text(char* text, size_t size, int port, const char* device, const char* reason,
                         const std::string& hint);
