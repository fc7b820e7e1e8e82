// Sockets of network ports: name, lock, connect, bytes.
#include "serial_net.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bios.h"
#include "lock_holder.h"
#include "serial.h"
#include "serial_lock.h"
#include "stop_signals.h"

namespace {

// Turns a HOST:PORT name into a locked, connected, non-blocking socket and moves bytes over it.
// Opening goes through name, lock and connect in that order, and a failing step leaves neither
// lock nor descriptor. After that, reads and writes return at once, and the first one to find the
// connection gone marks the port closed for good. The limit kept here covers one whole connection
// attempt, not each address.
struct {
    int64_t connect_limit_us = NET_CONNECT_LIMIT_US;
} net;

// A connect is looked at this often, so that a stop signal ends it soon.
constexpr int CONNECT_SLICE_MS = 100;

bool valid_port_number(const std::string& text) {
    // At most five digits keeps atol far from overflow; "65535" passes, "65536" fails the range
    // test below.
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long n = std::atol(text.c_str());
    return n >= 1 && n <= 65535;
}

// Waits for a connect under way on fd: 0, or an errno value.
int finish_connect(int fd, int64_t deadline) {
    for (;;) {
        if (stop_signal_received()) return EINTR;
        const int64_t left = deadline - net_monotonic_us();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{fd, POLLOUT, 0};
        // The added millisecond keeps a remainder under 1 ms from becoming a zero timeout that
        // spins: 400 us left polls for 1 ms, 2 s left for the 100 ms slice.
        const int n =
            poll(&p, 1, static_cast<int>(std::min<int64_t>(left / 1000 + 1, CONNECT_SLICE_MS)));
        if (n < 0 && errno != EINTR) return errno;
        if (n <= 0) continue;
        // A socket also turns writable when its connect has failed, so the outcome has to be
        // fetched from SO_ERROR; 0 means connected.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
        return error;
    }
}

// Connects to one address: the descriptor, or -1 with *error set.
int connect_to(const addrinfo& a, int64_t deadline, int* error) {
    const int fd = socket(a.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    int status = connect(fd, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
    // An interrupted connect carries on in the kernel, so it is waited for like one in progress
    // rather than called again.
    if (status == EINPROGRESS || status == EINTR) status = finish_connect(fd, deadline);
    if (status != 0) {
        ::close(fd);
        *error = status;
        return -1;
    }
    const int on = 1;
    // Without TCP_NODELAY small writes could be held back until earlier ones are acknowledged.
    // Keepalive lets a peer that vanished silently show up as an error on a later read or write.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return fd;
}

// Connects to host and port: the descriptor, or -1 with *reason set.
int connect_host(const std::string& host, const std::string& port, std::string* reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int looked_up = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    const std::string where = "connecting to " + host + " port " + port + ": ";
    if (looked_up != 0) {
        *reason = where + "unknown host (" +
                  (looked_up == EAI_SYSTEM ? strerrordesc_np(errno) : gai_strerror(looked_up)) +
                  ")";
        return -1;
    }
    // All addresses of the host share this deadline, so one that never answers can use up the time
    // of those after it. The reason reported is that of the last address tried.
    const int64_t deadline = net_monotonic_us() + net.connect_limit_us;
    int error = ETIMEDOUT;
    int fd = -1;
    for (const addrinfo* a = found; a && fd < 0 && net_monotonic_us() < deadline; a = a->ai_next) {
        fd = connect_to(*a, deadline, &error);
    }
    freeaddrinfo(found);
    if (fd >= 0) return fd;
    *reason = where + strerrordesc_np(error);
    if (error == ETIMEDOUT) {
        *reason += " (no answer within " + std::to_string(net.connect_limit_us / 1000000) + " s)";
    }
    if (error == EINTR) *reason += " (stopped)";
    return -1;
}

}  // namespace

int64_t net_monotonic_us() {
    // The monotonic clock does not jump when the system time is set, so deadlines built on it
    // hold.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

void serial_net_set_connect_limit(int64_t us) {
    net.connect_limit_us = us;
}

// Splits at the colon before the port and sets host and port only on success; on failure only the
// reason is written. An address with several colons needs brackets, as its last group could not be
// told from a port.
int serial_net_split(const char* text, std::string* host, std::string* port, std::string* reason) {
    const std::string name = text;
    std::string h;
    std::string rest;
    if (!name.empty() && name[0] == '[') {
        const size_t close = name.find(']');
        if (close == std::string::npos || close + 1 >= name.size() || name[close + 1] != ':') {
            *reason = "an IPv6 address is written [ADDRESS]:PORT";
            return -1;
        }
        // For "[::1]:23" the bracket closes at index 4, giving "::1" and, from index 6, "23". An
        // empty host or port gets past here and is refused below.
        h = name.substr(1, close - 1);
        rest = name.substr(close + 2);
    } else {
        const size_t colon = name.find(':');
        if (colon == std::string::npos || name.find(':', colon + 1) != std::string::npos) {
            *reason = colon == std::string::npos
                          ? "no port: the name is HOST:PORT"
                          : "an IPv6 address goes in brackets, as [::1]:PORT";
            return -1;
        }
        h = name.substr(0, colon);
        rest = name.substr(colon + 1);
    }
    if (h.empty()) {
        *reason = "no host: the name is HOST:PORT";
        return -1;
    }
    if (!valid_port_number(rest)) {
        *reason = "the port must be a number from 1 to 65535";
        return -1;
    }
    *host = h;
    *port = rest;
    return 0;
}

int net_port_open(int port, const char* device, size_t prefix_length, NetPort* p, char* failure,
                  size_t size) {
    std::string host;
    std::string service;
    std::string reason;
    if (serial_net_split(device + prefix_length, &host, &service, &reason) != 0) {
        serial_failure_text(failure, size, port, device, reason.c_str(), "");
        // The status tells the failures apart: a malformed name is no device, a failed connect is
        // invalid, and only a held lock is busy, the one case for which devices_open tries again.
        return SERIAL_NO_DEVICE;
    }
    std::string lowered = host;
    // Host names ignore case, so spellings that differ only in case must meet in one lock file.
    // The cast is needed because tolower is undefined for negative values.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string lock_file = serial_lock_path("net_" + lowered + "_" + service);
    pid_t holder = 0;
    // The lock comes before the connect, so a port held by another program is not contacted at
    // all.
    if (serial_lock_take(lock_file, &holder) != 0) {
        serial_failure_text(failure, size, port, device, strerrordesc_np(EBUSY), held_by(holder));
        return SERIAL_BUSY;
    }
    const int fd = connect_host(host, service, &reason);
    if (fd < 0) {
        serial_lock_release(&lock_file);
        serial_failure_text(failure, size, port, device, reason.c_str(), "");
        return SERIAL_INVALID;
    }
    *p = NetPort{};
    p->fd = fd;
    p->lock_file = lock_file;
    failure[0] = '\0';
    return SERIAL_DONE;
}

void net_port_close(NetPort* p, bool drain, long speed) {
    if (p->fd < 0) return;
    if (drain && !p->closed) {
        const long rate = std::max(speed, 110L);
        // Ten bits per character, plus one second of grace: 960 bytes queued at 9600 bit/s give 1
        // s + 1 s. The floor of 110 avoids dividing by zero, and the limit ends the wait when the
        // peer stops taking bytes.
        const int64_t limit = bios_now_us() + net_port_queued(*p) * 10 * 1000000 / rate + 1000000;
        for (long queued; (queued = net_port_queued(*p)) > 0 && bios_now_us() < limit;) {
            bios_sleep_ms(std::max<long>(queued * 10 * 1000 / rate, 1));
        }
    }
    ::close(p->fd);
    // Released only after the socket is closed, so whoever takes the lock next does not meet this
    // connection still open.
    serial_lock_release(&p->lock_file);
    *p = NetPort{};
}

long net_port_read(NetPort* p, uint8_t* buffer, size_t max) {
    // Once closed, the port keeps answering -1 without touching the socket. max must be above 0,
    // since a recv result of 0 is taken as the end of the stream.
    if (p->closed) return -1;
    for (;;) {
        const ssize_t n = recv(p->fd, buffer, max, MSG_DONTWAIT);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        p->closed = true;  // end of stream or a broken connection: the carrier is gone
        return -1;
    }
}

long net_port_write(NetPort* p, const uint8_t* bytes, size_t count) {
    if (p->closed) return -1;
    for (;;) {
        // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE, which
        // would by default end the process. The count may be less than asked; the caller keeps the
        // rest.
        const ssize_t n = send(p->fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        p->closed = true;
        return -1;
    }
}

long net_port_queued(const NetPort& p) {
    int queued = 0;
    // For TCP this counts bytes the peer has not acknowledged, sent or not. A failed query reads
    // as 0, which also ends the drain in net_port_close.
    if (p.fd < 0 || ioctl(p.fd, SIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

void net_port_expect(NetPort* p, int bytes) {
    bytes = std::max(bytes, 1);
    if (p->fd < 0 || bytes == p->wake_bytes) return;  // frames are mostly of one size
    // With SO_RCVLOWAT set, poll reports input only once that many bytes are there or the stream
    // has ended. The size is remembered only on success, so a refused call is tried again next
    // time.
    if (setsockopt(p->fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
        p->wake_bytes = bytes;
}

void net_port_drop_input(NetPort* p) {
    // What is there now, not what keeps coming: a bounded number of reads.
    uint8_t buffer[4096];
    // Stops after 16 reads of 4096 bytes, 65536 in all, or earlier when nothing is left or the
    // connection has ended.
    for (int reads = 0; reads < 16 && net_port_read(p, buffer, sizeof buffer) > 0; ++reads) {
    }
}
