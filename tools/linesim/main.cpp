// linesim: a serial line between two ptys, paced like a real line of a given speed, with
// optional latency and seeded faults. Each end is a pty that a program opens as its
// serial device; what one end writes comes out at the other.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "line.h"

namespace {

const char usage_text[] =
    "Usage: linesim [options]\n"
    "\n"
    "A serial line between two ptys. linesim prints the terminal path of each end as\n"
    "\"A <path>\" and \"B <path>\" on standard output, then carries the bytes written at one\n"
    "end to the other, each character taking 10 bit times (start bit, 8 data bits, stop\n"
    "bit) at the line speed. It runs until it gets SIGINT, SIGTERM or SIGHUP and then\n"
    "prints what it carried on standard error. Like a serial port, an end takes at most\n"
    "256 characters ahead of the line; beyond that its writer waits (or is told to try\n"
    "again) until the line has sent some. As on a serial port, a character starts on\n"
    "the line when its writer handed it over: a pty passes written bytes on only after a\n"
    "hop through the kernel, so what comes from a pty is dated back by the least such\n"
    "hop, measured at the start.\n"
    "\n"
    "Options:\n"
    "  --speed BPS         line speed in bit/s (default 9600)\n"
    "  --latency MS        one-way delay in milliseconds added to every character,\n"
    "                      in each direction (default 0)\n"
    "  --bit-errors P      chance that a data bit arrives flipped, 0..1 (default 0)\n"
    "  --lost-bytes P      chance that a character never arrives, 0..1 (default 0)\n"
    "  --seed N            seed of the faults; the same seed gives the same faults for\n"
    "                      the same bytes (default 1)\n"
    "  --faults-after TEXT the line is clean until TEXT has crossed it in either\n"
    "                      direction (such as a modem's CONNECT); the faults begin with\n"
    "                      the byte after it\n"
    "  --link-a PATH       also make PATH a symbolic link to end A (an existing\n"
    "                      symbolic link there is replaced; it is removed at the end)\n"
    "  --link-b PATH       the same for end B\n"
    "  --listen-a tcp:[HOST:]PORT\n"
    "                      end A is a TCP port in place of a pty: the program connects\n"
    "                      to it as to a modem server (SANDROVA_COM1=tcp:HOST:PORT), one\n"
    "                      connection at a time; HOST is 127.0.0.1 unless given, port 0\n"
    "                      takes a free one, and the first line says \"A tcp:HOST:PORT\";\n"
    "                      it gets the line's bytes in runs, as a modem server sends\n"
    "                      them: a run ends at a pause of more than two characters or\n"
    "                      after 64 bytes\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Example: linesim --speed 9600 --link-a /tmp/com1 --link-b /tmp/bank\n"
    "then SANDROVA_COM1=/tmp/com1 for the program and /tmp/bank for the other side.\n";
const char usage_line[] = "Usage: linesim [options] (linesim --help tells more)\n";

struct Options {
    long speed = 9600;
    double latency_ms = 0;
    LineFaults faults;
    uint64_t seed = 1;
    const char* faults_after = nullptr;
    const char* link[2] = {nullptr, nullptr};
    const char* listen_a = nullptr;
};

// Holds the faults back until a text has crossed the line.
struct FaultGate {
    const char* text = nullptr;  // nullptr: the faults are there from the start
    size_t matched = 0;          // bytes of text seen so far
    LineFaults faults;
    LineDirection* directions[2] = {nullptr, nullptr};
};

struct End {
    int master = -1;    // the pty's master, or the TCP connection (-1 while there is none)
    int slave = -1;     // kept open, so that the master never sees a hang-up
    int listener = -1;  // a TCP end's listening socket
    char path[128] = {};
    bool linked = false;
    // A pty hands what its terminal side wrote to the master only after a hop through the
    // kernel (a worker thread, a wake-up), which a serial port's transmitter does not make
    // its bytes wait for: the least such hop measured at the start. 0 for a TCP end.
    int64_t hop_ns = 0;
};

// Characters a sender may hand over ahead of the line, as into a serial port's transmit
// buffer; more wait in the pty until the line has room.
constexpr size_t TRANSMIT_BUFFER = 256;
// The bytes that start or end a run are handed over at their time: the wait for them ends
// this much early and the rest is spent awake, as a wake-up may come tens of
// microseconds late, a good part of a character at high speeds.
constexpr int64_t EXACT_AHEAD_NS = 50000;
// Hops through a pty measured at the start, the least of which counts.
constexpr int HOP_SAMPLES = 16;
// The longest run of the line's bytes that a TCP end gets in one piece.
constexpr size_t TCP_RUN = 64;

volatile sig_atomic_t stop_requested = 0;

void on_signal(int) {
    stop_requested = 1;
}

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool parse_number(const char* text, double low, double high, double* out) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high)) {
        return false;
    }
    *out = value;
    return true;
}

enum Parsed { RUN, SHOW_HELP, SHOW_VERSION, USAGE_ERROR };

// One option with a value: its name and what reads the value into the options (false for
// a value it does not take).
struct ValueOption {
    const char* name;
    bool (*read)(const char* value, Options* o);
};

const ValueOption VALUE_OPTIONS[] = {
    {"--speed",
     [](const char* v, Options* o) {
         double n = 0;
         if (!parse_number(v, 50, 4000000, &n)) return false;
         o->speed = static_cast<long>(n);
         return true;
     }},
    {"--latency",
     [](const char* v, Options* o) { return parse_number(v, 0, 60000, &o->latency_ms); }},
    {"--bit-errors",
     [](const char* v, Options* o) { return parse_number(v, 0, 1, &o->faults.bit_error_rate); }},
    {"--lost-bytes",
     [](const char* v, Options* o) { return parse_number(v, 0, 1, &o->faults.lost_byte_rate); }},
    {"--seed",
     [](const char* v, Options* o) {
         double n = 0;
         if (!parse_number(v, 0, 1.8e19, &n)) return false;
         o->seed = static_cast<uint64_t>(n);
         return true;
     }},
    {"--faults-after",
     [](const char* v, Options* o) {
         o->faults_after = v;
         return *v != '\0';
     }},
    {"--link-a",
     [](const char* v, Options* o) {
         o->link[0] = v;
         return true;
     }},
    {"--link-b",
     [](const char* v, Options* o) {
         o->link[1] = v;
         return true;
     }},
    {"--listen-a",
     [](const char* v, Options* o) {
         o->listen_a = v;
         return std::strncmp(v, "tcp:", 4) == 0;
     }},
};

// Reads the command line into o; after a complaint on standard error USAGE_ERROR.
Parsed parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strcmp(name, "--help") == 0) return SHOW_HELP;
        if (std::strcmp(name, "--version") == 0) return SHOW_VERSION;
        const ValueOption* option = nullptr;
        for (const ValueOption& v : VALUE_OPTIONS) {
            if (std::strcmp(name, v.name) == 0) option = &v;
        }
        if (!option) {
            std::fprintf(stderr, "linesim: unknown option %s\n", name);
            return USAGE_ERROR;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "linesim: %s needs a value\n", name);
            return USAGE_ERROR;
        }
        const char* value = argv[++i];
        if (!option->read(value, o)) {
            std::fprintf(stderr, "linesim: bad value for %s: %s\n", name, value);
            return USAGE_ERROR;
        }
    }
    return RUN;
}

// Opens a pty whose terminal side passes bytes unchanged.
bool open_end(End* e) {
    e->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (e->master < 0 || grantpt(e->master) != 0 || unlockpt(e->master) != 0 ||
        ptsname_r(e->master, e->path, sizeof e->path) != 0) {
        return false;
    }
    e->slave = open(e->path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (e->slave < 0) return false;
    termios t{};
    if (tcgetattr(e->slave, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(e->slave, TCSANOW, &t) != 0) return false;
    return fcntl(e->master, F_SETFL, fcntl(e->master, F_GETFL) | O_NONBLOCK) == 0;
}

// Measures the least time a byte written on the end's terminal side takes to show at its
// master, each time after a pause that lets the system go idle, as between two frames.
// Returns 0 when the pty does not pass the bytes.
int64_t measure_hop(const End& e) {
    int64_t least = -1;
    for (int i = 0; i < HOP_SAMPLES; ++i) {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
        const uint8_t byte = 0;
        const int64_t written = now_ns();
        if (write(e.slave, &byte, 1) != 1) return 0;
        pollfd fd{e.master, POLLIN, 0};
        if (poll(&fd, 1, 100) != 1) return 0;
        const int64_t hop = now_ns() - written;
        uint8_t taken = 0;
        if (read(e.master, &taken, 1) != 1) return 0;
        least = least < 0 || hop < least ? hop : least;
    }
    return least;
}

// Makes the end a TCP port listening at "tcp:[HOST:]PORT"; its path names where.
bool open_tcp_end(End* e, const char* where) {
    std::string address = where + 4;
    std::string host = "127.0.0.1";
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
        host = address.substr(0, colon);
        address.erase(0, colon + 1);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), address.c_str(), &hints, &found) != 0) {
        errno = EINVAL;
        return false;
    }
    e->listener = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    const bool bound = e->listener >= 0 &&
                       setsockopt(e->listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                       bind(e->listener, found->ai_addr, found->ai_addrlen) == 0 &&
                       listen(e->listener, 1) == 0;
    freeaddrinfo(found);
    sockaddr_storage bound_to{};
    socklen_t length = sizeof bound_to;
    if (!bound || getsockname(e->listener, reinterpret_cast<sockaddr*>(&bound_to), &length) != 0) {
        return false;
    }
    char name[INET6_ADDRSTRLEN] = "";
    const bool v6 = bound_to.ss_family == AF_INET6;
    const void* in =
        v6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&bound_to)->sin6_addr)
           : &reinterpret_cast<sockaddr_in*>(&bound_to)->sin_addr;
    inet_ntop(bound_to.ss_family, in, name, sizeof name);
    const int port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound_to)->sin6_port
                              : reinterpret_cast<sockaddr_in*>(&bound_to)->sin_port);
    std::snprintf(e->path, sizeof e->path, v6 ? "tcp:[%s]:%d" : "tcp:%s:%d", name, port);
    return true;
}

// A connection to a TCP end becomes its line; another one while it has one is refused.
void accept_connection(End* e) {
    const int fd = accept4(e->listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (e->master >= 0) {
        close(fd);
        return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    e->master = fd;
}

// Points the symbolic link `path` at the end; refuses to replace anything but a link.
bool make_link(const char* path, End* e) {
    struct stat st {};
    if (lstat(path, &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "linesim: %s exists and is no symbolic link\n", path);
            return false;
        }
        unlink(path);
    }
    if (symlink(e->path, path) != 0) {
        std::fprintf(stderr, "linesim: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    e->linked = true;
    return true;
}

// Removes the link, unless someone has pointed it elsewhere meanwhile.
void remove_link(const char* path, const End& e) {
    char target[sizeof e.path] = {};
    if (readlink(path, target, sizeof target - 1) > 0 && std::strcmp(target, e.path) == 0) {
        unlink(path);
    }
}

// Puts bytes on the line; once the gate's text has passed, both directions get their
// faults, from the byte after the text on.
void send_through_gate(FaultGate* gate, LineDirection& d, const uint8_t* bytes, size_t count,
                       int64_t now) {
    size_t clean = 0;
    while (gate->text && clean < count) {
        const uint8_t c = bytes[clean++];
        if (c == static_cast<uint8_t>(gate->text[gate->matched])) {
            ++gate->matched;
        } else {
            gate->matched = c == static_cast<uint8_t>(gate->text[0]) ? 1 : 0;
        }
        if (gate->text[gate->matched] == '\0') {
            line_send(d, bytes, clean, now);
            bytes += clean;
            count -= clean;
            clean = 0;
            gate->text = nullptr;
            for (LineDirection* each : gate->directions) each->faults = gate->faults;
        }
    }
    line_send(d, bytes, count, now);
}

// Takes what the sender at `from` wrote and puts it on the line. The first bytes are put
// on as handed over at `handed_ns`; those of later reads came meanwhile. A TCP end whose
// connection has closed waits for the next one.
void take_sent(End* from, LineDirection& d, FaultGate* gate, int64_t handed_ns) {
    uint8_t buffer[TRANSMIT_BUFFER];
    for (bool first = true;; first = false) {
        const int64_t now = now_ns();
        const size_t room = TRANSMIT_BUFFER - line_backlog(d, now);
        if (room == 0) return;
        const ssize_t n = read(from->master, buffer, room);
        if (n > 0) {
            send_through_gate(gate, d, buffer, static_cast<size_t>(n), first ? handed_ns : now);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (from->listener >= 0 && (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))) {
            close(from->master);
            from->master = -1;
        }
        return;  // nothing more for now
    }
}

// When the next bytes for the end are due: a TCP end gets them in runs.
int64_t next_delivery(const LineDirection& d, const End& to) {
    return to.listener >= 0 ? line_run_due(d, TCP_RUN) : line_next_arrival(d);
}

// Hands what has arrived to the far end, as far as it takes it; true when some is left
// that it could not take yet.
bool deliver(LineDirection& d, const End& to) {
    uint8_t buffer[4096];
    const int64_t due = next_delivery(d, to);
    if (due < 0 || due > now_ns()) return false;
    for (;;) {
        const size_t n = line_peek_arrived(d, now_ns(), buffer, sizeof buffer);
        if (n == 0) return false;
        if (to.master < 0) {
            line_consume(d, n);  // nobody is connected: the bytes are gone
            continue;
        }
        const ssize_t written = write(to.master, buffer, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return true;
        line_consume(d, static_cast<size_t>(written));
    }
}

void report(const char* name, const LineStats& s) {
    std::fprintf(
        stderr, "linesim: %s sent %llu, delivered %llu, bits flipped %llu, bytes lost %llu\n", name,
        static_cast<unsigned long long>(s.sent), static_cast<unsigned long long>(s.delivered),
        static_cast<unsigned long long>(s.bit_errors), static_cast<unsigned long long>(s.lost));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    switch (parse_options(argc, argv, &options)) {
        case RUN:
            break;
        case SHOW_HELP:
            std::fputs(usage_text, stdout);
            return 0;
        case SHOW_VERSION:
            std::printf("linesim %s\n", SANDROVA_VERSION);
            return 0;
        case USAGE_ERROR:
            std::fputs(usage_line, stderr);
            return 2;
    }

    // Each character is delivered at its time: the kernel may not let the waits run late
    // by its default slack of 50 us, a good part of a character at high speeds.
    prctl(PR_SET_TIMERSLACK, 1UL);

    // Signals only interrupt the wait, so that none is lost between two waits.
    sigset_t blocked;
    sigset_t during_wait;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &during_wait);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, on_signal);
    std::signal(SIGPIPE, SIG_IGN);

    End ends[2];
    if (options.listen_a && !open_tcp_end(&ends[0], options.listen_a)) {
        std::fprintf(stderr, "linesim: cannot listen at %s: %s\n", options.listen_a,
                     std::strerror(errno));
        return 1;
    }
    for (End& e : ends) {
        if (e.listener < 0 && !open_end(&e)) {
            std::fprintf(stderr, "linesim: cannot open a pty: %s\n", std::strerror(errno));
            return 1;
        }
        if (e.listener < 0) e.hop_ns = measure_hop(e);
    }
    if (options.listen_a && options.link[0]) {
        std::fprintf(stderr, "linesim: --listen-a and --link-a exclude each other\n");
        return 2;
    }
    int status = 0;
    for (int i = 0; i < 2 && status == 0; ++i) {
        if (options.link[i] && !make_link(options.link[i], &ends[i])) status = 1;
    }

    const int64_t latency_ns = static_cast<int64_t>(options.latency_ms * 1e6);
    // Each direction draws its faults from its own stream of the seed.
    FaultGate gate;
    gate.text = options.faults_after;
    gate.faults = options.faults;
    const LineFaults from_start = gate.text ? LineFaults{} : options.faults;
    LineDirection a_to_b = line_direction(options.speed, latency_ns, from_start, options.seed * 2);
    LineDirection b_to_a =
        line_direction(options.speed, latency_ns, from_start, options.seed * 2 + 1);
    gate.directions[0] = &a_to_b;
    gate.directions[1] = &b_to_a;
    LineDirection* towards[2] = {&b_to_a, &a_to_b};  // what arrives at end i
    LineDirection* from[2] = {&a_to_b, &b_to_a};     // what end i sends

    if (status == 0) {
        std::printf("A %s\nB %s\n", ends[0].path, ends[1].path);
        std::fflush(stdout);
    }
    bool blocked_end[2] = {false, false};
    while (status == 0 && !stop_requested) {
        pollfd fds[3];
        int64_t next = -1;
        bool exact = false;  // the next moment is the delivery of a run's edge to a pty
        for (int i = 0; i < 2; ++i) {
            // A full transmit buffer takes nothing until the line has sent a character.
            const int64_t now = now_ns();
            const bool full = line_backlog(*from[i], now) >= TRANSMIT_BUFFER;
            fds[i] = {ends[i].master,
                      static_cast<short>((full ? 0 : POLLIN) | (blocked_end[i] ? POLLOUT : 0)), 0};
            const int64_t room_at = line_backlog_drops_to(*from[i], TRANSMIT_BUFFER - 1, now);
            if (full && (next < 0 || room_at < next)) {
                next = room_at;
                exact = false;
            }
            const int64_t arrival = next_delivery(*towards[i], ends[i]);
            if (!blocked_end[i] && arrival >= 0 && (next < 0 || arrival < next)) {
                next = arrival;
                exact = ends[i].listener < 0 && line_next_at_run_edge(*towards[i]);
            }
        }
        timespec wait{};
        timespec* limit = nullptr;
        const int64_t looked = now_ns();
        if (next >= 0) {
            const int64_t wake = exact ? next - EXACT_AHEAD_NS : next;
            const int64_t left = wake > looked ? wake - looked : 0;
            wait = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
            limit = &wait;
        }
        fds[2] = {ends[0].listener, POLLIN, 0};
        const int ready = ppoll(fds, 3, limit, &during_wait);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "linesim: poll: %s\n", std::strerror(errno));
            status = 1;
        }
        const int64_t woke = now_ns();
        if (ready == 0 && exact) {
            while (now_ns() < next) {
            }
        }
        if (fds[2].revents & POLLIN) accept_connection(&ends[0]);
        for (int i = 0; i < 2; ++i) {
            // What woke the wait was handed over at least a hop before: dated back by it,
            // but never to before the wait began (it came later, or the hop was longer).
            const int64_t handed = woke - std::min(ends[i].hop_ns, woke - looked);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                take_sent(&ends[i], *from[i], &gate, handed);
            }
        }
        for (int i = 0; i < 2; ++i) blocked_end[i] = deliver(*towards[i], ends[i]);
    }

    report("A->B", a_to_b.stats);
    report("B->A", b_to_a.stats);
    for (int i = 0; i < 2; ++i) {
        if (ends[i].linked) remove_link(options.link[i], ends[i]);
    }
    return status;
}
