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
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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
#include "serial_lock.h"
#include "serial_poll.h"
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

// Notes why port could not be opened: the system's text of error and, where it helps,
// what to look at.
void note_failure(int port, const char* device, int error, const std::string& hint) {
    serial_failure_text(termios_state.failures[port - 1], sizeof termios_state.failures[0], port,
                        device, strerrordesc_np(error), hint);
}

// The lock file of a device: LCK.. and its path below /dev with "/" as "_" (LCK..ttyS0,
// LCK..pts_3).
std::string lock_file_of(const char* device) {
    std::string name = device;
    const std::size_t slash = name.rfind('/');
    if (name.compare(0, 5, "/dev/") == 0) {
        name.erase(0, 5);
    } else if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    return serial_lock_path(name);
}

// Opens the device of a port and takes it exclusively. The descriptor, or -1 with the
// reason noted and *busy telling whether another program holds the device.
int open_exclusive(int port, const char* device, std::string* lock_file, bool* busy) {
    char resolved[PATH_MAX];
    const char* real = realpath(device, resolved) ? resolved : device;
    *lock_file = lock_file_of(real);
    pid_t holder = 0;
    if (serial_lock_take(*lock_file, &holder) != 0) {
        lock_file->clear();
        *busy = true;
        note_failure(port, device, EBUSY, held_by(holder));
        return -1;
    }
    const int fd = open_device(device);
    if (fd < 0) {
        const int error = errno;
        note_failure(port, device, error, error == EACCES ? serial_permission_hint(device) : "");
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *busy = true;
        note_failure(port, device, EBUSY, held_by(flock_holder(fd)));
        ::close(fd);
    } else {
        return fd;
    }
    serial_lock_release(lock_file);
    return -1;
}

void release(TermiosPort& p) {
    ::close(p.fd);  // not retried: on Linux the descriptor is gone after EINTR; the flock goes
    serial_lock_release(&p.lock_file);
    p = TermiosPort{};
}

int termios_open(int port, const char* path) {
    termios_state.failures[port - 1][0] = '\0';
    if (*path == '\0') {
        std::snprintf(termios_state.failures[port - 1], sizeof termios_state.failures[0],
                      "COM%d: no device (SANDROVA_COM%d is empty)", port, port);
        return SERIAL_NO_DEVICE;
    }
    TermiosPort& p = port_of(port);
    std::string lock_file;
    // The waits sleep for the time the line's bytes need: they may not run late by the
    // kernel's default slack of 50 us, a good part of a character at high speeds.
    prctl(PR_SET_TIMERSLACK, 1UL);
    bool busy = false;
    const int fd = open_exclusive(port, path, &lock_file, &busy);
    if (fd < 0) return busy ? SERIAL_BUSY : SERIAL_INVALID;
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
    serial_poll_attach(port, fd, nullptr);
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
    serial_poll_detach(port);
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
    serial_poll_wait,
    [](int port) -> const char* { return termios_state.failures[port - 1]; },
    termios_pacing,
    [](int, int) {},  // a terminal wakes a poll at its first byte
};

// Only a device its group may read and write is opened by joining that group.
std::string serial_permission_hint(const char* device) {
    struct stat st {};
    if (stat(device, &st) != 0) return "";
    constexpr mode_t GROUP_READ_WRITE = S_IRGRP | S_IWGRP;
    if ((st.st_mode & GROUP_READ_WRITE) == GROUP_READ_WRITE) {
        const group* g = getgrgid(st.st_gid);
        return std::string("(is the user in the group ") +
               (g ? g->gr_name : std::to_string(st.st_gid)) + "?)";
    }
    const passwd* owner = getpwuid(st.st_uid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("(owner ") + (owner ? owner->pw_name : std::to_string(st.st_uid)) +
           ", mode " + mode + ")";
}
