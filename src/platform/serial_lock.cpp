// Lock files of devices, shared by every backend whose device another program could use.
#include "serial_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Keeps a device to one program through files created exclusively, each holding its owner's
// process id. The list held tells this process's own locks from files that merely carry its id:
// serial_lock_take adds a path once the file is written, and serial_lock_release removes it.
struct {
    std::vector<std::string> held;  // the lock files this process made and still holds
} locks;

// The process that a lock file names (ten digits of ASCII, or the four binary bytes of
// older programs), or 0.
pid_t lock_file_owner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // Four bytes are read as a binary id before text is considered; longer content goes through
    // atol, which skips the padding blanks, so "      1234" gives 1234.
    if (n == 4) {
        int binary = 0;
        std::memcpy(&binary, text, 4);
        return binary;
    }
    return n > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

bool process_alive(pid_t pid) {
    // Signal 0 sends nothing and only tests for the process; EPERM means it exists under another
    // user. Ids of 0 or below are kept out because kill would address process groups.
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

bool held_here(const std::string& path) {
    return std::find(locks.held.begin(), locks.held.end(), path) != locks.held.end();
}

}  // namespace

std::string serial_lock_path(const std::string& name) {
    constexpr const char* LOCK_DIRECTORIES[] = {"/run/lock", "/var/lock"};
    const char* directory = nullptr;
    for (const char* d : LOCK_DIRECTORIES) {
        if (!directory && access(d, W_OK | X_OK) == 0) directory = d;
    }
    if (!directory) return "";
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '_');
    return std::string(directory) + "/LCK.." + file;
}

int serial_lock_take(const std::string& path, pid_t* holder) {
    if (path.empty()) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes test and creation one step, so of two programs starting together only one
        // gets the file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            const int length =
                std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
            ::close(fd);
            if (!written) {
                unlink(path.c_str());
                return 0;
            }
            locks.held.push_back(path);
            return 0;
        }
        if (errno != EEXIST) return 0;
        const pid_t owner = lock_file_owner(path);
        // A file with this process's own id that is not in held was left by an earlier process
        // with the same id, so it counts as stale.
        if (owner == getpid() ? held_here(path) : process_alive(owner)) {
            *holder = owner;
            return -1;
        }
        unlink(path.c_str());  // stale
    }
    return 0;
}

void serial_lock_release(std::string* path) {
    if (held_here(*path)) {
        // The file is read again first, so a lock that now names another process stays.
        if (lock_file_owner(*path) == getpid()) unlink(path->c_str());
        locks.held.erase(std::find(locks.held.begin(), locks.held.end(), *path));
    }
    path->clear();
}

void serial_failure_text(char* text, size_t size, int port, const char* device, const char* reason,
                         const std::string& hint) {
    std::snprintf(text, size, "COM%d = %s: %s%s%s", port, device, reason, hint.empty() ? "" : " ",
                  hint.c_str());
    for (char* c = text; *c; ++c) {
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test;
        // where it is unsigned, by the second.
        if (*c < 0x20 || *c > 0x7E) *c = '?';
    }
}
