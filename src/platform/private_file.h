// Files that only their owner may read: the password and seal key files the command line
// reads, and the files it writes that hold what others must not see (the journal of
// transfers, the line trace), and directories only their owner may enter.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Results of private_file_read_lines besides 0.
constexpr int PRIVATE_FILE_CANNOT_OPEN = -1;  // errno tells why
constexpr int PRIVATE_FILE_NOT_REGULAR = -2;  // a directory, device or other special file
constexpr int PRIVATE_FILE_OTHERS_READ = -3;  // group or other permission bits are set
constexpr int PRIVATE_FILE_TOO_LONG = -4;     // longer than max_bytes

// Reads the file at `path` (a regular file whose mode grants group and other nothing)
// into lines without their line ends (LF or CR LF); at most max_bytes are accepted.
// Returns 0 with *lines filled, or one of the statuses above (*lines then empty). The
// permission check is made on the opened file, so the file read is the file checked.
int private_file_read_lines(const char* path, std::size_t max_bytes,
                            std::vector<std::string>* lines);

// Opens the file at `path` as a file only its owner may use: never through a symbolic
// link, only a regular file, and its mode kept at 0600 (an existing file's group and
// other bits are taken away). `flags` are open's (O_RDONLY, O_WRONLY | O_APPEND,
// O_RDWR...), with O_CREAT to make a missing file (mode 0600). Returns the descriptor
// (close-on-exec), or -1 with errno: ELOOP for a symbolic link, EISDIR for a directory,
// EINVAL for another file that is not regular (a FIFO, a device), EPERM when its mode
// cannot be tightened (another user's file), or open's own reason. Nothing is changed
// on failure.
int private_file_open(const char* path, int flags);

// The reason for a failed private_file_open (or another open of a private file) as the
// messages give it: "Symbolic link, not followed", "Not a regular file", "Its mode
// cannot be made 0600", else the system's text of `error` ("Is a directory").
std::string private_file_problem(int error);

// Appends one line (`length` bytes ending in a line feed) to the private file at `path`
// (private_file_open, created when missing) with one write, and waits until it is on the
// disk. When the file does not end in a line feed (an earlier write was cut short), the
// line gets one in front, in the same write, so that it starts a line of its own.
// Returns 0, or -1 with errno (a short write also counts as a failure).
int private_file_append_line(const char* path, const char* bytes, std::size_t length);

// Opens the private file at `path` (private_file_open, created when missing) for
// appending as a stream. Returns the stream, or nullptr with errno.
std::FILE* private_file_open_stream(const char* path);

// Creates the directory `path` with mode 0700 (an existing one is kept, its mode set to
// 0700 when it is ours). Returns 0, or -1 with errno.
int private_dir_create(const char* path);

// Writes `length` bytes as the new file `path` (mode 0600, refused when it exists).
// Returns 0, or -1 with errno.
int private_file_create(const char* path, const char* bytes, std::size_t length);
