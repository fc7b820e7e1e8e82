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

// Appends `length` bytes to the file at `path` with one write and waits until they are on
// the disk; the file is created with mode 0600 when missing. Returns 0, or -1 with errno
// (a short write also counts as a failure).
int private_file_append(const char* path, const char* bytes, std::size_t length);

// Opens the file at `path` for appending as a stream, created with mode 0600 when missing.
// Returns the stream, or nullptr with errno.
std::FILE* private_file_open_stream(const char* path);

// Creates the directory `path` with mode 0700 (an existing one is kept, its mode set to
// 0700 when it is ours). Returns 0, or -1 with errno.
int private_dir_create(const char* path);

// Writes `length` bytes as the new file `path` (mode 0600, refused when it exists).
// Returns 0, or -1 with errno.
int private_file_create(const char* path, const char* bytes, std::size_t length);
