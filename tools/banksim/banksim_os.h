// What the simulated bank needs of the operating system, in one place: the line (a pty of
// its own, or a terminal device that someone else provides, such as an end of linesim), a
// symbolic link to the pty, waiting, the clock and the stop signals.
//
// The program's side of the bank's own pty is its serial port. The bank never holds that
// side open itself, so it can tell when the program opens and closes its port: while
// nobody has it open, the bank's side reports a hang-up. On a device the bank cannot tell;
// a hang-up there means the device itself has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PtyLine {
    int master = -1;      // the bank's side: the pty's master, or the device
    std::string device;   // the program's side, /dev/pts/N; or the device opened
    std::string link;     // the symbolic link made to it, or empty
    bool own_pty = true;  // false: a device opened with pty_open_device
};

// Opens a new pty in raw mode. Returns 0, or -1 with *error set.
int pty_open(PtyLine* line, std::string* error);

// Opens the terminal device at path as the bank's side of the line, in raw mode (its
// settings come back at pty_close). Returns 0, or -1 with *error set.
int pty_open_device(PtyLine* line, const std::string& path, std::string* error);

// Makes path a symbolic link to the pty's device, replacing an older symbolic link there
// (never a file of another kind). Returns 0, or -1 with *error set.
int pty_make_link(PtyLine* line, const std::string& path, std::string* error);

// Closes the pty and removes the link, or gives the device its settings back and closes
// it.
void pty_close(PtyLine* line);

constexpr int PTY_READABLE = 1;
constexpr int PTY_WRITABLE = 2;
constexpr int PTY_HANGUP = 4;  // the program does not have its side open

// Waits up to timeout_us (0: just looks) for input, for room to write (when want_write)
// or a hang-up. Returns the PTY_ flags that hold, 0 when the time passed.
int pty_wait(const PtyLine* line, bool want_write, int64_t timeout_us);

// Takes up to max bytes without waiting: the count (0 when none is there), or -1 when the
// program's side is closed.
long pty_read(const PtyLine* line, uint8_t* buffer, size_t max);

// Writes without waiting: the count taken (0 when there is no room), or -1.
long pty_write(const PtyLine* line, const uint8_t* bytes, size_t count);

// Drops what waits in the pty in either direction.
void pty_flush(const PtyLine* line);

// The speed the program has set on its side, in bit/s, or 0 when unknown (always on a
// device).
long pty_speed(const PtyLine* line);

// Microseconds of a monotonic clock.
int64_t os_monotonic_us();

// Sleeps (a signal cuts it short).
void os_sleep_us(int64_t us);

// From now on SIGINT, SIGTERM and SIGHUP ask the bank to stop (os_stop_requested), and
// cut any wait short.
void os_catch_stop_signals();
bool os_stop_requested();
