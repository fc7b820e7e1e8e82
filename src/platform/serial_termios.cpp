// The termios backend: each port is a terminal device (a serial line or a pty), opened
// without becoming the controlling terminal, non-blocking, in raw mode, and given back
// with the settings it had. Devices without modem lines (ptys) report CTS and DSR on and
// no carrier, and ignore DTR and RTS.
//
// A device is taken exclusively while its port is open, as Linux terminal programs take
// theirs: a UUCP lock file LCK..name in /run/lock or /var/lock (where writable), checked
// before the device is touched, and flock on the device itself. A port held by another
// program is refused before its settings are read, so that program is never disturbed.
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bios.h"
#include "lock_holder.h"
#include "serial.h"
#include "serial_termios.h"

namespace {

struct TermiosPort {
    int fd = -1;
    std::string lock_file;  // the lock file this port made, "" when none
    termios saved{};
    long speed = 0;
    bool has_lines = false;   // the device answers the modem-line ioctls
    bool has_counts = false;  // the device keeps error counters
    serial_icounter_struct counts{};
};

struct {
    TermiosPort ports[SERIAL_PORTS];
    char failures[SERIAL_PORTS][256];  // why the last open of each port failed
} termios_state;

TermiosPort& port_of(int port) {
    return termios_state.ports[port - 1];
}

struct SpeedCode {
    long speed;
    speed_t code;
};
constexpr SpeedCode speed_codes[] = {
    {110, B110},   {150, B150},   {300, B300},   {600, B600},     {1200, B1200},
    {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
};

int open_device(const char* path) {
    for (;;) {
        const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Notes why port could not be opened: "COMn = DEVICE: reason", the reason being the
// system's text of error and, where it helps, what to look at.
void note_failure(int port, const char* device, int error, const std::string& hint) {
    char* text = termios_state.failures[port - 1];
    std::snprintf(text, sizeof termios_state.failures[0], "COM%d = %s: %s%s%s", port, device,
                  strerrordesc_np(error), hint.empty() ? "" : " ", hint.c_str());
    // The text goes to the output window: bytes outside printable ASCII are not shown.
    for (char* c = text; *c; ++c) {
        if (*c < 0x20 || *c > 0x7E) *c = '?';
    }
}

// The lock file of a device: LCK.. and its path below /dev with "/" as "_" (LCK..ttyS0,
// LCK..pts_3), in the first writable lock directory; "" when there is none.
std::string lock_file_of(const char* device) {
    constexpr const char* LOCK_DIRECTORIES[] = {"/run/lock", "/var/lock"};
    const char* directory = nullptr;
    for (const char* d : LOCK_DIRECTORIES) {
        if (!directory && access(d, W_OK | X_OK) == 0) directory = d;
    }
    if (!directory) return "";
    std::string name = device;
    const std::size_t slash = name.rfind('/');
    if (name.compare(0, 5, "/dev/") == 0) {
        name.erase(0, 5);
    } else if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return std::string(directory) + "/LCK.." + name;
}

// The process that a lock file names (ten digits of ASCII, or the four binary bytes of
// older programs), or 0.
pid_t lock_file_owner(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n == 4) {
        int binary = 0;
        std::memcpy(&binary, text, 4);
        return binary;
    }
    return n > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

bool process_alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Whether one of this program's own open ports made the lock file.
bool own_lock_file(const std::string& path) {
    for (const TermiosPort& p : termios_state.ports) {
        if (p.fd >= 0 && p.lock_file == path) return true;
    }
    return false;
}

// Makes the lock file of a device. 0 when it was made (or no lock directory is writable:
// the flock still guards the device); -1 when a living process other than this one holds
// it, with *holder set. A lock file of a process that has ended is removed.
int take_lock_file(const std::string& path, pid_t* holder) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char text[16];
            const int length =
                std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
            ::close(fd);
            if (!written) unlink(path.c_str());
            return 0;
        }
        if (errno != EEXIST) return 0;
        const pid_t owner = lock_file_owner(path);
        if (owner == getpid() ? own_lock_file(path) : process_alive(owner)) {
            *holder = owner;
            return -1;
        }
        unlink(path.c_str());  // stale
    }
    return 0;
}

// A hint for a device that may not be opened: the group that may.
std::string permission_hint(const char* device) {
    struct stat st {};
    const group* g = stat(device, &st) == 0 ? getgrgid(st.st_gid) : nullptr;
    return std::string("(is the user in the group ") + (g ? g->gr_name : "dialout") + "?)";
}

// Opens the device of a port and takes it exclusively. The descriptor, or -1 with the
// reason noted.
int open_exclusive(int port, const char* device, std::string* lock_file) {
    char resolved[PATH_MAX];
    const char* real = realpath(device, resolved) ? resolved : device;
    *lock_file = lock_file_of(real);
    pid_t holder = 0;
    if (!lock_file->empty() && take_lock_file(*lock_file, &holder) != 0) {
        lock_file->clear();
        note_failure(port, device, EBUSY, held_by(holder));
        return -1;
    }
    const int fd = open_device(device);
    if (fd < 0) {
        const int error = errno;
        note_failure(port, device, error, error == EACCES ? permission_hint(device) : "");
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        note_failure(port, device, EBUSY, held_by(flock_holder(fd)));
        ::close(fd);
    } else {
        return fd;
    }
    if (!lock_file->empty()) unlink(lock_file->c_str());
    lock_file->clear();
    return -1;
}

void release(TermiosPort& p) {
    ::close(p.fd);  // not retried: on Linux the descriptor is gone after EINTR; the flock goes
    if (!p.lock_file.empty() && lock_file_owner(p.lock_file) == getpid()) {
        unlink(p.lock_file.c_str());
    }
    p = TermiosPort{};
}

int termios_open(int port) {
    char name[32];
    std::snprintf(name, sizeof name, "SANDROVA_COM%d", port);
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "/dev/ttyS%d", port - 1);
    const char* env = std::getenv(name);
    const char* path = env ? env : fallback;
    termios_state.failures[port - 1][0] = '\0';
    if (*path == '\0') {
        std::snprintf(termios_state.failures[port - 1], sizeof termios_state.failures[0],
                      "COM%d: no device (%s is empty)", port, name);
        return SERIAL_NO_DEVICE;
    }
    TermiosPort& p = port_of(port);
    std::string lock_file;
    const int fd = open_exclusive(port, path, &lock_file);
    if (fd < 0) return SERIAL_INVALID;
    TermiosPort opened;
    opened.fd = fd;
    opened.lock_file = lock_file;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        note_failure(port, path, errno, errno == ENOTTY ? "(not a terminal device)" : "");
        release(opened);
        return SERIAL_INVALID;
    }
    // Raw bytes; a read that finds nothing returns at once (the descriptor is
    // non-blocking), so end of file means the device hung up.
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        note_failure(port, path, errno, "");
        release(opened);
        return SERIAL_INVALID;
    }
    p = opened;
    p.saved = saved;
    int lines = 0;
    p.has_lines = ioctl(fd, TIOCMGET, &lines) == 0;
    p.has_counts = ioctl(fd, TIOCGICOUNT, &p.counts) == 0;
    return 0;
}

long queued_output(const TermiosPort& p) {
    int queued = 0;
    if (ioctl(p.fd, TIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

// Lets the device send what it holds, for at most the time the bytes need on the line
// and a second more: with the handshake holding the line, close must not hang.
void drain(const TermiosPort& p) {
    const long speed = p.speed > 0 ? p.speed : 110;
    const int64_t limit = bios_now_us() + queued_output(p) * 10 * 1000000 / speed + 1000000;
    for (long queued; (queued = queued_output(p)) > 0 && bios_now_us() < limit;) {
        bios_sleep_ms(std::max<long>(queued * 10 * 1000 / speed, 1));
    }
}

void termios_close(int port, bool drain_output) {
    TermiosPort& p = port_of(port);
    if (p.fd < 0) return;
    if (drain_output) {
        drain(p);
    } else {
        tcflush(p.fd, TCOFLUSH);
    }
    tcsetattr(p.fd, TCSANOW, &p.saved);
    release(p);
}

long termios_read(int port, uint8_t* buffer, size_t max) {
    const TermiosPort& p = port_of(port);
    for (;;) {
        const ssize_t n = ::read(p.fd, buffer, max);
        if (n > 0) return n;
        if (n == 0) return -1;  // end of file on a terminal: hung up
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

long termios_write(int port, const uint8_t* bytes, size_t count) {
    const TermiosPort& p = port_of(port);
    for (;;) {
        const ssize_t n = ::write(p.fd, bytes, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

long termios_output_queued(int port) {
    return queued_output(port_of(port));
}

}  // namespace

int serial_termios_apply(const SerialConfig& config, termios* t) {
    const SpeedCode* speed = nullptr;
    for (const SpeedCode& s : speed_codes) {
        if (s.speed == config.speed) speed = &s;
    }
    if (!speed) return -1;
    cfsetispeed(t, speed->code);
    cfsetospeed(t, speed->code);
    constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    constexpr tcflag_t parities[] = {0, PARENB | PARODD, PARENB, PARENB | CMSPAR | PARODD,
                                     PARENB | CMSPAR};
    t->c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t->c_cflag |= sizes[config.data_bits - 5] | parities[config.parity] | CLOCAL | CREAD;
    if (config.stop_bits == 2) t->c_cflag |= CSTOPB;
    if (config.cts_handshake) t->c_cflag |= CRTSCTS;
    t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (config.honour_xon_xoff) t->c_iflag |= IXON;
    if (config.send_xon_xoff) t->c_iflag |= IXOFF;
    return 0;
}

namespace {

int termios_configure(int port, const SerialConfig& config) {
    TermiosPort& p = port_of(port);
    termios t{};
    if (tcgetattr(p.fd, &t) != 0 || serial_termios_apply(config, &t) != 0) return -1;
    if (tcsetattr(p.fd, TCSANOW, &t) != 0) return -1;
    p.speed = config.speed;
    return 0;
}

int termios_modem_status(int port) {
    const TermiosPort& p = port_of(port);
    int lines = 0;
    if (!p.has_lines || ioctl(p.fd, TIOCMGET, &lines) != 0) return MODEM_CTS | MODEM_DSR;
    return (lines & TIOCM_CTS ? MODEM_CTS : 0) | (lines & TIOCM_DSR ? MODEM_DSR : 0) |
           (lines & TIOCM_RNG ? MODEM_RI : 0) | (lines & TIOCM_CAR ? MODEM_DCD : 0);
}

void termios_set_lines(int port, bool dtr, bool rts) {
    const TermiosPort& p = port_of(port);
    if (!p.has_lines) return;
    int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
    int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
    if (on) ioctl(p.fd, TIOCMBIS, &on);
    if (off) ioctl(p.fd, TIOCMBIC, &off);
}

void termios_discard(int port, bool input, bool output) {
    const TermiosPort& p = port_of(port);
    tcflush(p.fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
}

void termios_send_break(int port, int ms) {
    const TermiosPort& p = port_of(port);
    if (ioctl(p.fd, TIOCSBRK) != 0) return;
    bios_sleep_ms(ms);
    ioctl(p.fd, TIOCCBRK);
}

int termios_line_errors(int port) {
    TermiosPort& p = port_of(port);
    serial_icounter_struct now{};
    if (!p.has_counts || ioctl(p.fd, TIOCGICOUNT, &now) != 0) return 0;
    const serial_icounter_struct& was = p.counts;
    const int flags = (now.buf_overrun != was.buf_overrun ? 0x01 : 0) |
                      (now.parity != was.parity ? 0x10 : 0) |
                      (now.overrun != was.overrun ? 0x20 : 0) |
                      (now.frame != was.frame ? 0x40 : 0) | (now.brk != was.brk ? 0x80 : 0);
    p.counts = now;
    return flags;
}

// A device with modem lines is a serial line; one without (a pty) may have a paced line
// behind it, or a program that writes in bursts.
int termios_pacing(int port) {
    return port_of(port).has_lines ? PACE_LINE : PACE_TRICKLE;
}

unsigned termios_wait(unsigned readable, unsigned writable, int64_t timeout_us) {
    pollfd fds[SERIAL_PORTS];
    int port_of_fd[SERIAL_PORTS];
    nfds_t count = 0;
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        const unsigned bit = 1u << (port - 1);
        const TermiosPort& p = port_of(port);
        if (p.fd < 0 || !((readable | writable) & bit)) continue;
        port_of_fd[count] = port;
        fds[count++] = pollfd{
            p.fd,
            static_cast<short>((readable & bit ? POLLIN : 0) | (writable & bit ? POLLOUT : 0)), 0};
    }
    if (bios_clock_is_fake()) {
        // The fake clock only moves when told: look once, then let the time pass.
        if (poll(fds, count, 0) <= 0) bios_fake_clock_advance_us(timeout_us);
    } else {
        const timespec limit{static_cast<time_t>(timeout_us / 1000000),
                             static_cast<long>(timeout_us % 1000000) * 1000};
        // EINTR: nothing is ready, and the caller looks again.
        if (ppoll(fds, count, &limit, nullptr) <= 0) return 0;
    }
    unsigned ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        const unsigned bit = 1u << (port_of_fd[i] - 1);
        if ((readable & bit) && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) ready |= bit;
    }
    return ready;
}

}  // namespace

const SerialBackend termios_serial_backend = {
    termios_open,
    termios_close,
    termios_read,
    termios_write,
    termios_output_queued,
    termios_configure,
    termios_modem_status,
    termios_set_lines,
    termios_discard,
    termios_send_break,
    termios_line_errors,
    termios_wait,
    [](int port) -> const char* { return termios_state.failures[port - 1]; },
    termios_pacing,
};
