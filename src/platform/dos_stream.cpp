// Buffered file streams with text-mode translation and safe replacement of whole files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "dos.h"
#include "private_file.h"

constexpr int CTRL_Z = 0x1A;

struct DosFile {
    FILE* stream = nullptr;
    bool text = true;
    bool at_end = false;         // Ctrl-Z or the end of the file was read
    bool failed = false;         // a write failed
    std::string replaced_path;   // the file this one replaces when closed, or ""
    std::string temporary_path;  // where the replacement is written
};

struct OpenMode {
    char kind = 0;  // 'r', 'w' or 'a'
    bool update = false;
    bool text = true;
    bool is_private = false;
};

static bool parse_mode(const char* mode, OpenMode* parsed) {
    if (!mode || !std::strchr("rwa", mode[0]) || mode[0] == '\0') return false;
    parsed->kind = mode[0];
    for (const char* p = mode + 1; *p; ++p) {
        switch (*p) {
            case '+':
                parsed->update = true;
                break;
            case 'b':
                parsed->text = false;
                break;
            case 't':
                parsed->text = true;
                break;
            case 'p':
                parsed->is_private = true;
                break;
            default:
                return false;
        }
    }
    return true;
}

static bool ends_with_ignoring_case(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    return std::equal(text.end() - static_cast<std::ptrdiff_t>(n), text.end(), suffix,
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// A file without any write permission bit counts as read-only, whoever runs the program.
static bool may_write(const struct stat& info, const std::string& path) {
    return (info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

static const char* stdio_mode(const OpenMode& mode) {
    switch (mode.kind) {
        case 'r':
            return mode.update ? "r+" : "r";
        case 'a':
            return mode.update ? "a+" : "a";
        default:
            return mode.update ? "w+" : "w";
    }
}

static bool is_private(const std::string& path, const OpenMode& mode) {
    return mode.is_private || ends_with_ignoring_case(path, ".tmp");
}

// Creates the file that will replace `path` when closed, in the same directory and with
// the same permissions; a private file loses any access of group and others.
static FILE* create_replacement(const std::string& path, const struct stat& old,
                                const OpenMode& mode, std::string* temporary_path) {
    const DosPathParts parts = dos_split_path(path.c_str());
    std::string name = parts.directory + "." + parts.name + parts.extension + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    const mode_t permissions = old.st_mode & (is_private(path, mode) ? 07700 : 07777);
    if (fchmod(fd, permissions) != 0) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    FILE* stream = fdopen(fd, stdio_mode(mode));
    if (!stream) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    *temporary_path = name;
    return stream;
}

// Opens `path` with open's `flags`; a private file through private_file_open (never a
// symbolic link, only a regular file, mode 0600).
static FILE* open_stream(const std::string& path, const OpenMode& mode, int flags) {
    const int fd = is_private(path, mode) ? private_file_open(path.c_str(), flags)
                                          : open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, stdio_mode(mode));
    if (!stream) close(fd);
    return stream;
}

static FILE* create_new(const std::string& path, const OpenMode& mode) {
    int flags = O_CREAT | (mode.update ? O_RDWR : O_WRONLY);
    flags |= mode.kind == 'a' ? O_APPEND : O_TRUNC;
    return open_stream(path, mode, flags);
}

// The errno that refuses an existing file for a stream of `mode`, or 0: a directory is
// never opened, and a private file only when it is a regular file, not a symbolic link.
static int refusal(const struct stat& info, bool is_private_file) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!is_private_file) return 0;
    if (S_ISLNK(info.st_mode)) return ELOOP;
    return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

DosFile* dos_fopen(const char* path, const char* mode_text) {
    OpenMode mode;
    if (!parse_mode(mode_text, &mode)) {
        errno = EINVAL;
        return nullptr;
    }
    std::string resolved;
    const bool exists = dos_resolve_path(path, &resolved) == 0;
    const bool private_file = is_private(resolved, mode);
    struct stat info {};
    if (exists && (private_file ? lstat : stat)(resolved.c_str(), &info) != 0) return nullptr;
    if (const int error = exists ? refusal(info, private_file) : 0; error != 0) {
        errno = error;
        return nullptr;
    }
    const bool writes = mode.kind != 'r' || mode.update;
    if (exists && writes && !may_write(info, resolved)) {
        errno = EACCES;
        return nullptr;
    }

    auto* file = new DosFile;
    file->text = mode.text;
    if (mode.kind == 'r') {
        file->stream = open_stream(resolved, mode, mode.update ? O_RDWR : O_RDONLY);
    } else if (mode.kind == 'w' && exists) {
        file->stream = create_replacement(resolved, info, mode, &file->temporary_path);
        file->replaced_path = resolved;
    } else {
        file->stream = create_new(resolved, mode);
    }
    if (!file->stream) {
        delete file;
        return nullptr;
    }
    // Large buffers: data files of hundreds of megabytes pass through these streams.
    std::setvbuf(file->stream, nullptr, _IOFBF, 64 * 1024);
    return file;
}

int dos_fclose(DosFile* file) {
    if (!file) return -1;
    bool ok = !file->failed && std::fflush(file->stream) == 0 && !std::ferror(file->stream);
    if (ok && !file->replaced_path.empty()) ok = fsync(fileno(file->stream)) == 0;
    ok = std::fclose(file->stream) == 0 && ok;
    if (!file->replaced_path.empty()) {
        if (ok) ok = std::rename(file->temporary_path.c_str(), file->replaced_path.c_str()) == 0;
        if (!ok) {
            const int saved = errno;
            unlink(file->temporary_path.c_str());
            errno = saved;
        }
    }
    delete file;
    return ok ? 0 : -1;
}

int dos_getc(DosFile* file) {
    if (file->at_end) return EOF;
    int c = getc_unlocked(file->stream);
    if (!file->text) {
        if (c == EOF) file->at_end = true;
        return c;
    }
    if (c == '\r') {
        const int next = getc_unlocked(file->stream);
        if (next == '\n') return '\n';
        if (next != EOF) ungetc(next, file->stream);
    }
    if (c == CTRL_Z || c == EOF) {
        file->at_end = true;
        return EOF;
    }
    return c;
}

char* dos_fgets(char* buf, int n, DosFile* file) {
    if (n <= 0) return nullptr;
    int count = 0;
    while (count < n - 1) {
        const int c = dos_getc(file);
        if (c == EOF) break;
        buf[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[count] = '\0';
    return count > 0 ? buf : nullptr;
}

std::size_t dos_fread(void* buffer, std::size_t size, DosFile* file) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (!file->text) {
        const std::size_t count = std::fread(bytes, 1, size, file->stream);
        if (count < size) file->at_end = true;
        return count;
    }
    std::size_t count = 0;
    for (int c; count < size && (c = dos_getc(file)) != EOF;)
        bytes[count++] = static_cast<unsigned char>(c);
    return count;
}

int dos_putc(int c, DosFile* file) {
    const bool ok = file->text && c == '\n' ? putc_unlocked('\r', file->stream) != EOF &&
                                                  putc_unlocked('\n', file->stream) != EOF
                                            : putc_unlocked(c, file->stream) != EOF;
    if (!ok) {
        file->failed = true;
        return EOF;
    }
    return static_cast<unsigned char>(c);
}

std::size_t dos_fwrite(const void* buffer, std::size_t size, DosFile* file) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (!file->text) {
        const std::size_t count = std::fwrite(bytes, 1, size, file->stream);
        if (count < size) file->failed = true;
        return count;
    }
    std::size_t count = 0;
    while (count < size && dos_putc(bytes[count], file) != EOF) ++count;
    return count;
}

int dos_fputs(const char* text, DosFile* file) {
    const std::size_t length = std::strlen(text);
    return dos_fwrite(text, length, file) == length ? 0 : EOF;
}

int dos_fprintf(DosFile* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return -1;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    const auto wanted = static_cast<std::size_t>(length);
    return dos_fwrite(text.data(), wanted, file) == wanted ? length : -1;
}

bool dos_feof(DosFile* file) {
    return file->at_end;
}

bool dos_ferror(DosFile* file) {
    return file->failed || std::ferror(file->stream);
}

int dos_remove(const char* path) {
    std::string resolved;
    dos_resolve_path(path, &resolved);
    return unlink(resolved.c_str()) == 0 ? 0 : -1;
}

int dos_rename(const char* from, const char* to) {
    std::string resolved_from;
    std::string resolved_to;
    dos_resolve_path(from, &resolved_from);
    dos_resolve_path(to, &resolved_to);
    // Like the system this program was written for, renaming never overwrites a file.
    if (std::strcmp(resolved_from.c_str(), resolved_to.c_str()) != 0 && dos_exists(to)) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(resolved_from.c_str(), resolved_to.c_str()) == 0 ? 0 : -1;
}

bool dos_may_replace(const char* path) {
    std::string resolved;
    if (dos_resolve_path(path, &resolved) != 0) {
        const std::string directory = dos_split_path(resolved.c_str()).directory;
        return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
    }
    struct stat info {};
    return stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode) && may_write(info, resolved);
}

// The data of `from` flushed to the disk, so that a crash after the rename cannot leave an
// empty file in the place of the old one.
static bool synced(const char* from) {
    const int fd = open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// Copies `from` into `to` through a stream, which replaces an existing `to` only when the
// copy is whole; a new `to` that could not be written whole is removed.
static int copy_over(const char* from, const std::string& to, bool existed) {
    DosFile* in = dos_fopen(from, "rb");
    DosFile* out = in ? dos_fopen(to.c_str(), "wb") : nullptr;
    bool ok = out != nullptr;
    char buffer[64 * 1024];
    for (std::size_t n; ok && (n = dos_fread(buffer, sizeof buffer, in)) > 0;) {
        ok = dos_fwrite(buffer, n, out) == n;
    }
    ok = ok && !dos_ferror(in);
    if (out && dos_fclose(out) != 0) ok = false;
    if (in) dos_fclose(in);
    const int saved = errno;
    if (!ok && out && !existed) unlink(to.c_str());
    if (ok) unlink(from);
    errno = saved;
    return ok ? 0 : -1;
}

int dos_replace_file(const char* from, const char* to) {
    std::string resolved;
    const bool exists = dos_resolve_path(to, &resolved) == 0;
    struct stat old {};
    if (exists && stat(resolved.c_str(), &old) != 0) return -1;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (exists && !may_write(old, resolved)) {
        errno = EACCES;
        return -1;
    }
    // The new file has the permissions of the one it replaces, or those of a new file.
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~mask;
    if (chmod(from, mode) != 0 || !synced(from)) return -1;
    if (std::rename(from, resolved.c_str()) == 0) return 0;
    if (errno != EXDEV) return -1;
    return copy_over(from, resolved, exists);
}
