// The lock of a home directory: an exclusive flock on the file sandrova.lck there, held by
// one process at a time while it works on the directory's files (a transfer, a save of the
// settings). The file is made once (mode 0600, never through a symbolic link) and stays;
// the kernel lets go of the lock when its holder ends, however it ends.
#pragma once

#include <string>

// The lock file's name in the home directory: not a temporary file (*.tmp), so the
// clean-up of a transfer leaves it.
constexpr char HOME_LOCK_FILE[] = "sandrova.lck";

// Results of home_lock_acquire besides 0.
constexpr int HOME_LOCK_FAILED = -1;   // the lock file cannot be opened or made: errno
constexpr int HOME_LOCK_BUSY = -2;     // another process holds the lock
constexpr int HOME_LOCK_STOPPED = -3;  // a stop signal came while waiting for it

// Takes the lock of `directory` (ending in "/"). When another process holds it, looks
// again every 100 ms until wait_ms have passed (0: not at all), and gives up at once on a
// stop signal (platform/stop_signals.h). Returns 0 holding the lock; HOME_LOCK_BUSY with
// *holder (unless nullptr) naming who holds it ("(held by process 4711 (sandrova))");
// HOME_LOCK_STOPPED; or HOME_LOCK_FAILED with errno as private_file_open sets it
// (private_file_problem tells it). Taking it again while this process holds it counts one more
// hold, which needs a release of its own. Nothing is held after a failure.
int home_lock_acquire(const char* directory, long wait_ms, std::string* holder);

// Gives back one hold of home_lock_acquire; the lock goes with the last. Nothing happens
// when none is held.
void home_lock_release();

// True while this process holds the lock.
bool home_lock_held();
