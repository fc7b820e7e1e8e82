/*
 * Opens, reads, appends to and creates files and directories meant for their owner alone.
 * private_file_open checks the opened descriptor and tightens its mode, and the append and stream
 * functions build on it. The line reader and private_file_create open files themselves: the reader
 * refuses a loose mode instead of changing it, and the creator accepts no existing file.
 * Descriptors are closed on the failure paths, with errno mostly saved around the close so that
 * the first error reaches the caller.
 */
#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Writes every byte, again after an interruption. Returns 0 or -1 with errno.
int write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        // write may take fewer bytes than offered: after 3 of 10, the next round offers the
        // remaining 7.
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

// "a\r\n\nb" gives "a", "" and "b". A line feed at the very end adds no empty line, and empty text
// gives no lines.
void split_lines(const std::string& text, std::vector<std::string>* lines) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines->push_back(line);
        start = end + 1;
    }
}

}  // namespace

int private_file_read_lines(const char* path, std::size_t max_bytes,
                            std::vector<std::string>* lines) {
    lines->clear();
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open, so that the type check
    // below can refuse it.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return PRIVATE_FILE_CANNOT_OPEN;
    struct stat info {};
    int status = 0;
    if (fstat(fd, &info) != 0) {
        status = PRIVATE_FILE_CANNOT_OPEN;
    } else if (!S_ISREG(info.st_mode)) {
        status = PRIVATE_FILE_NOT_REGULAR;
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Any group or other bit is enough: 0640 is refused, 0600 and 0400 pass.
        status = PRIVATE_FILE_OTHERS_READ;
    } else if (static_cast<std::size_t>(info.st_size) > max_bytes) {
        status = PRIVATE_FILE_TOO_LONG;
    }
    std::string text;
    char buffer[512];
    while (status == 0) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) status = PRIVATE_FILE_CANNOT_OPEN;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, because the file can grow after fstat, and some files, such
        // as those in /proc, report a size of 0.
        if (text.size() > max_bytes) status = PRIVATE_FILE_TOO_LONG;
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    if (status == 0) split_lines(text, lines);
    // The copy of the secret in `text` goes with it; the caller wipes what it keeps.
    for (char& c : text) c = 0;
    return status;
}

int private_file_open(const char* path, int flags) {
    int fd = -1;
    do {
        fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info {};
    int error = 0;
    if (fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
               fchmod(fd, info.st_mode & S_IRWXU) != 0) {
        // A 0644 file becomes 0600 and passes. Only a refused change gets here, and it is reported
        // as EPERM whatever fchmod said, which private_file_problem words as a mode problem.
        error = EPERM;
    }
    if (error == 0) {
        // Blocking from here on: O_NONBLOCK only kept a FIFO from holding up the open.
        (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    close(fd);
    // Set after close, which could otherwise overwrite it.
    errno = error;
    return -1;
}

std::string private_file_problem(int error) {
    switch (error) {
        case ELOOP:
            return "Symbolic link, not followed";
        case EINVAL:
            return "Not a regular file";
        case EPERM:
            return "Its mode cannot be made 0600";
        default:
            return strerrordesc_np(error);
    }
}

int private_file_append_line(const char* path, const char* bytes, std::size_t length) {
    // Reading is needed as well, for the look at the last byte; O_APPEND puts the write at the end
    // of the file wherever the offset stands.
    const int fd = private_file_open(path, O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0) return -1;
    struct stat info {};
    // An empty file keeps this value, so its first line gets no line feed in front.
    char last = '\n';
    int status = fstat(fd, &info) == 0 ? 0 : -1;
    if (status == 0 && info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) != 1) status = -1;
    if (status == 0) {
        // After a file ending in "abc", the line "def\n" is written as "\ndef\n".
        std::string line = last == '\n' ? "" : "\n";
        line.append(bytes, length);
        status = write_all(fd, line.data(), line.size());
    }
    if (status == 0 && fsync(fd) != 0) status = -1;
    const int saved = errno;
    if (close(fd) != 0 && status == 0) return -1;
    errno = saved;
    return status;
}

std::FILE* private_file_open_stream(const char* path) {
    const int fd = private_file_open(path, O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "a");
    // fdopen takes over the descriptor only when it succeeds; afterwards closing the stream closes
    // it.
    if (!stream) close(fd);
    return stream;
}

int private_dir_create(const char* path) {
    if (mkdir(path, 0700) == 0) return 0;
    // Trying mkdir first leaves no gap between a test for the directory and its creation. EEXIST
    // may also mean a file of that name, which the stat below tells apart.
    if (errno != EEXIST) return -1;
    struct stat info {};
    if (stat(path, &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    if (info.st_uid == geteuid() && chmod(path, 0700) != 0) return -1;
    return 0;
}

int private_file_create(const char* path, const char* bytes, std::size_t length) {
    // O_EXCL makes the open fail with EEXIST for any existing name, a symbolic link included, so
    // nothing is overwritten or followed.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    int status = write_all(fd, bytes, length);
    const int saved = errno;
    if (close(fd) != 0 && status == 0) return -1;
    errno = saved;
    return status;
}
