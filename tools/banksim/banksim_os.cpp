// The POSIX side of the simulated bank: pty, symbolic link, poll, clock, signals.
#include "banksim_os.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

volatile sig_atomic_t stop_signal = 0;

// The settings of the device opened with pty_open_device, given back when it is closed.
struct {
    termios saved{};
    bool saved_valid = false;
} device_state;

void on_stop_signal(int) {
    stop_signal = 1;
}

struct SpeedName {
    speed_t code;
    long speed;
};

constexpr SpeedName SPEEDS[] = {
    {B110, 110},     {B150, 150},     {B300, 300},     {B600, 600},
    {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
    {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
};

std::string system_error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

int pty_open(PtyLine* line, std::string* error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        *error = system_error("cannot open a pty");
        if (master >= 0) ::close(master);
        return -1;
    }
    // Raw from the start, so that nothing echoes before the program sets up its side.
    termios raw{};
    if (tcgetattr(master, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    line->master = master;
    line->device = name;
    return 0;
}

int pty_open_device(PtyLine* line, const std::string& path, std::string* error) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    termios raw{};
    if (fd < 0 || tcgetattr(fd, &raw) != 0) {
        *error = system_error(("cannot open the terminal device " + path).c_str());
        if (fd >= 0) ::close(fd);
        return -1;
    }
    device_state.saved = raw;
    device_state.saved_valid = true;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &raw);
    line->master = fd;
    line->device = path;
    line->own_pty = false;
    return 0;
}

int pty_make_link(PtyLine* line, const std::string& path, std::string* error) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        *error = path + " exists and is not a symbolic link";
        return -1;
    }
    const std::string temporary = path + ".banksim-new";
    ::unlink(temporary.c_str());
    if (symlink(line->device.c_str(), temporary.c_str()) != 0 ||
        rename(temporary.c_str(), path.c_str()) != 0) {
        *error = system_error(("cannot make the link " + path).c_str());
        ::unlink(temporary.c_str());
        return -1;
    }
    line->link = path;
    return 0;
}

void pty_close(PtyLine* line) {
    if (!line->link.empty()) {
        // Only the link that still points at this pty is ours to remove.
        char target[256];
        const ssize_t n = readlink(line->link.c_str(), target, sizeof target - 1);
        if (n >= 0 && line->device == std::string(target, static_cast<size_t>(n))) {
            ::unlink(line->link.c_str());
        }
        line->link.clear();
    }
    if (line->master >= 0) {
        if (!line->own_pty && device_state.saved_valid) {
            tcsetattr(line->master, TCSANOW, &device_state.saved);
            device_state.saved_valid = false;
        }
        ::close(line->master);
    }
    line->master = -1;
}

int pty_wait(const PtyLine* line, bool want_write, int64_t timeout_us) {
    pollfd fd{line->master, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0};
    const int64_t ms = timeout_us <= 0 ? 0 : (timeout_us + 999) / 1000;
    const int ready = poll(&fd, 1, ms > 60000 ? 60000 : static_cast<int>(ms));
    if (ready <= 0) return 0;  // the time passed, or a signal
    return (fd.revents & POLLIN ? PTY_READABLE : 0) | (fd.revents & POLLOUT ? PTY_WRITABLE : 0) |
           (fd.revents & (POLLHUP | POLLERR) ? PTY_HANGUP : 0);
}

long pty_read(const PtyLine* line, uint8_t* buffer, size_t max) {
    for (;;) {
        const ssize_t n = ::read(line->master, buffer, max);
        if (n > 0) return n;
        if (n == 0) return -1;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;  // EIO: nobody has the other side open
    }
}

long pty_write(const PtyLine* line, const uint8_t* bytes, size_t count) {
    for (;;) {
        const ssize_t n = ::write(line->master, bytes, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void pty_flush(const PtyLine* line) {
    tcflush(line->master, TCIOFLUSH);
}

long pty_speed(const PtyLine* line) {
    termios t{};
    if (!line->own_pty || tcgetattr(line->master, &t) != 0) return 0;
    const speed_t code = cfgetospeed(&t);
    for (const SpeedName& s : SPEEDS) {
        if (s.code == code) return s.speed;
    }
    return 0;
}

int64_t os_monotonic_us() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void os_sleep_us(int64_t us) {
    const timespec pause{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    nanosleep(&pause, nullptr);
}

void os_catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool os_stop_requested() {
    return stop_signal != 0;
}
