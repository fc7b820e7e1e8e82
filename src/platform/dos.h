// Files and directories with the semantics the program was written for.
//
// - Names: an existing file or directory is found whatever the letter case of the name
//   the program uses; a new file is created with the name as the program writes it.
// - Text streams: reading turns CR LF into one line end ('\n') and ends at Ctrl-Z (1Ah);
//   writing turns each line end into CR LF. Binary streams pass bytes unchanged.
// - Replacing a file: opening an existing file for writing ("w") writes a new file beside
//   it, which replaces the old one only when it is closed without a write error; a failed
//   write leaves the old file untouched. A file whose permission bits allow no writing is
//   treated as read-only and refused, also for root.
// - Paths have no drive; "/" separates directories. Trailing blanks of a name (fixed-width
//   fields carry them) are ignored wherever a name is opened, created or searched for.
// Every function that fails sets errno (for diagnostics) and returns the status it names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

constexpr int DOS_PATH_MAX = 256;

// The longest path the system takes, its final NUL included (Linux's PATH_MAX).
constexpr std::size_t SYSTEM_PATH_MAX = 4096;

// --- Version -------------------------------------------------------------------------------

// The version of the operating system as the program knows it: 5.00.
void dos_get_version(int* major, int* minor);

// --- Paths ---------------------------------------------------------------------------------

// A path split as the program splits it: drive ("" on this system), directory (with its
// trailing "/"), base name and extension (with its leading ".").
struct DosPathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

DosPathParts dos_split_path(const char* path);

// The path of an existing file or directory whose components match `path` without regard
// to letter case (an exact match wins), into out, trailing blanks dropped. When nothing
// matches, out is `path` without its trailing blanks. Returns 0 when the resolved path exists, -1
// otherwise.
int dos_resolve_path(const char* path, std::string* out);

// True when a regular file or directory exists at path (case-insensitive).
bool dos_exists(const char* path);

// What the file at path (case-insensitive, links followed) is. Looks without opening it,
// so that a FIFO does not block.
enum DosFileKind {
    DOS_FILE_MISSING,  // nothing there (or it cannot be looked at)
    DOS_FILE_REGULAR,
    DOS_FILE_DIRECTORY,
    DOS_FILE_FIFO,
    DOS_FILE_DEVICE,  // a character or block device
    DOS_FILE_SOCKET,
};
DosFileKind dos_file_kind(const char* path);

// --- Directory search ------------------------------------------------------------------------

// Attribute masks of a search. Normal files are regular files that are not hidden (their
// names do not begin with "."); read-only files count as normal.
constexpr int DOS_ATTR_NORMAL = 0x00;

// The state of one search. `name` holds the file found (its name only, as stored).
struct DosFindData {
    std::string name;
    long size = 0;
    std::string directory;             // where the search looks, with its trailing "/"
    std::vector<std::string> matches;  // what the search found, in name order
    std::size_t next = 0;
};

// True when `name` matches the pattern, letters compared without regard to case. "*"
// stands for any run of characters, "?" for any one character; "*.*" matches every name.
bool dos_wildcard_match(const char* pattern, const char* name);

// Starts a search for `pattern` (a directory followed by a name that may hold "*" and
// "?"). Returns 0 with the first match in data->name, or -1 when nothing matches or the
// directory cannot be read.
int dos_find_first(const char* pattern, int attributes, DosFindData* data);

// The next match of the search: 0 with data->name, -1 when there is none.
int dos_find_next(DosFindData* data);

// --- Streams -------------------------------------------------------------------------------

struct DosFile;

// Opens a file. mode: "r", "w" or "a", optionally followed by "+" and by "b" (binary) or
// "t" (text, the default), and "p" for a private file (names ending in ".tmp" are always
// private: opened as private_file_open does, never through a symbolic link (ELOOP), only
// a regular file (EINVAL), created with mode 0600, and an existing one loses any access
// of group and others). A directory is never opened (EISDIR). Existing names are resolved
// without regard to case. Returns the stream, or nullptr with errno when the file cannot
// be opened or created (a read-only file opened for writing included).
DosFile* dos_fopen(const char* path, const char* mode);

// Closes the stream. A file being replaced takes the old one's place only now, and only
// when every write succeeded. Returns 0, or -1 when a write failed (the old file stays).
int dos_fclose(DosFile* file);

// The next character (0..255), or EOF at the end (or at Ctrl-Z in a text stream).
int dos_getc(DosFile* file);

// Reads up to n - 1 characters into buf, stopping after a line end, and terminates them.
// Returns buf, or nullptr when nothing was read before the end.
char* dos_fgets(char* buf, int n, DosFile* file);

// Reads up to size bytes (text streams translated as by dos_getc); returns the count read.
std::size_t dos_fread(void* buffer, std::size_t size, DosFile* file);

// Writes one character / a terminated text / size bytes. Text streams write CR LF for
// '\n'. Return the character, or a non-negative value / the count written; EOF / less on
// failure, after which the stream's error flag stays set.
int dos_putc(int c, DosFile* file);
int dos_fputs(const char* text, DosFile* file);
std::size_t dos_fwrite(const void* buffer, std::size_t size, DosFile* file);

// printf into the stream; returns the number of characters formatted, or -1.
int dos_fprintf(DosFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// End-of-file and error flags of the stream.
bool dos_feof(DosFile* file);
bool dos_ferror(DosFile* file);

// Deletes / renames a file (names resolved without regard to case). 0 or -1. A rename
// never overwrites: it fails when `to` names another file that exists.
int dos_remove(const char* path);
int dos_rename(const char* from, const char* to);

// True when a file at `path` may be written whole: an existing regular file that may be
// written (a read-only one may not), or no file yet in a directory that may be written.
bool dos_may_replace(const char* path);

// Puts the file `from` in the place of `to` (resolved without regard to case) by a rename,
// or by a copy beside `to` when the two lie on different file systems: `to` is replaced
// whole or not at all. The file keeps the permissions of the `to` it replaces, or gets
// those of a new file. Returns 0 (`from` is gone), or -1 with errno: `to` is untouched
// (refused when it is read-only or no regular file) and `from` stays.
int dos_replace_file(const char* from, const char* to);

// --- Disk, directories, environment ----------------------------------------------------------

// The free allocation units on the file system that holds path: 0 with *clusters, or -1
// when the system cannot tell. Tests may replace the query with dos_set_disk_free_query.
int dos_free_clusters(const char* path, unsigned long* clusters);
using DosDiskFreeQuery = int (*)(const char* path, unsigned long* clusters);
void dos_set_disk_free_query(DosDiskFreeQuery query);  // nullptr restores the real one

// The current directory into out (no trailing "/" unless it is "/"). 0 or -1.
int dos_current_directory(std::string* out);

// The value of an environment variable, or nullptr when it is not set.
const char* dos_getenv(const char* name);

// The full path of the running program. 0 or -1.
int dos_program_path(std::string* out);

// --- Critical errors -----------------------------------------------------------------------

// Makes conditions that would end the process (a write to a closed pipe or terminal, a
// file grown past the size limit) fail the call instead, so that the program reports them
// as its own errors. The restore puts the previous handling back. Both return 0.
int dos_install_fail_handler();
int dos_restore_fail_handler();
