// The bank's listener and the loop that joins a connection to the simulated bank.
#include "banksim_listen.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "banksim_log.h"
#include "banksim_os.h"
#include "banksim_telnet.h"

namespace {

// The bits lie as in the modem status register of a PC serial port, the layout that RFC 2217 uses
// for its modem state notices.
constexpr int MODEM_DCD = 0x80;
constexpr int MODEM_DSR = 0x20;
constexpr int MODEM_CTS = 0x10;

// Splits "[HOST:]PORT" (the host 127.0.0.1 when left out, an IPv6 address in brackets).
int split_address(const std::string& text, std::string* host, std::string* port) {
    *host = "127.0.0.1";
    // "[::1]:7000" gives host "::1" and port "7000". The brackets keep the colons of the address
    // apart from the one before the port.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) return -1;
        *host = text.substr(1, close - 1);
        *port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        *host = text.substr(0, colon);
        *port = text.substr(colon + 1);
    } else {
        *port = text;
    }
    // A bare ":7000" fails here, because the empty host replaces the default. The port must be all
    // digits; its range is not checked here.
    return host->empty() || port->empty() ||
                   port->find_first_not_of("0123456789") != std::string::npos
               ? -1
               : 0;
}

// The address a socket listens at, as "HOST:PORT" ("[HOST]:PORT" for IPv6).
std::string bound_address(int fd) {
    // sockaddr_storage is large enough for either family; ss_family then tells which of the two
    // views below may be read.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Asking the socket and not repeating the option's text shows the real port: with port 0 the
    // system picks a free one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const bool v6 = address.ss_family == AF_INET6;
    const auto* a4 = reinterpret_cast<const sockaddr_in*>(&address);
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&address);
    char host[INET6_ADDRSTRLEN] = "?";
    inet_ntop(address.ss_family, v6 ? static_cast<const void*>(&a6->sin6_addr) : &a4->sin_addr,
              host, sizeof host);
    char text[INET6_ADDRSTRLEN + 16];
    std::snprintf(text, sizeof text, v6 ? "[%s]:%d" : "%s:%d", host,
                  ntohs(v6 ? a6->sin6_port : a4->sin_port));
    return text;
}

// One connection: the program's port.
struct Connection {
    // An fd of -1 means that no program is connected; the serve loop tests this before it touches
    // the rest.
    int fd = -1;
    TelnetServer telnet;
    std::string pending;  // bytes for the program not yet sent
    bool port_open = false;
    int lines_told = -1;  // the modem lines last notified, -1 before the first
    long speed = 0;
    long data_bits = 8;
    long parity = 1;
    long stop_bits = 1;
    std::string settings_told;  // the line settings last logged
};

void open_port(Connection* c, Banksim* sim, int64_t now) {
    // The simulation hears of changes only. DTR switched on again, or a connection that closes
    // after DTR has dropped, must not report the same state twice.
    if (c->port_open) return;
    c->port_open = true;
    sim_port_opened(sim, now);
}

void close_port(Connection* c, Banksim* sim, int64_t now) {
    if (!c->port_open) return;
    c->port_open = false;
    sim_port_closed(sim, now);
}

// Logs the line's settings when they have changed: "9600 bit/s 8N1".
void log_line_settings(Connection* c) {
    constexpr const char* PARITIES = "?NOEMS";
    // RFC 2217 numbers the parities from 1, so 1 picks 'N' and 5 picks 'S'. The range check keeps
    // a value sent by the program from indexing outside the string.
    const char parity = c->parity >= 1 && c->parity <= 5 ? PARITIES[c->parity] : '?';
    const std::string settings = std::to_string(c->speed) + " bit/s " +
                                 std::to_string(c->data_bits) + parity +
                                 std::to_string(c->stop_bits);
    if (settings == c->settings_told) return;
    c->settings_told = settings;
    bank_log("line", "rfc2217: %s", settings.c_str());
}

// What the program asked of its port through the COM port option.
void apply(Connection* c, Banksim* sim, const TelnetEvent& e, int64_t now) {
    switch (e.request) {
        case TELNET_SPEED:
            c->speed = e.value;
            // The speed is the one line setting passed on to the simulation; data bits, parity and
            // stop bits are just kept for the log.
            sim_set_port_speed(sim, e.value);
            log_line_settings(c);
            break;
        case TELNET_DATA_BITS:
            c->data_bits = e.value;
            log_line_settings(c);
            break;
        case TELNET_PARITY:
            c->parity = e.value;
            log_line_settings(c);
            break;
        case TELNET_STOP_BITS:
            c->stop_bits = e.value;
            log_line_settings(c);
            break;
        case TELNET_DTR:
            bank_log("line", "rfc2217: DTR %s", e.value ? "on" : "off");
            // DTR is what a modem sees of the port: its drop ends a call.
            if (e.value) {
                open_port(c, sim, now);
            } else {
                close_port(c, sim, now);
            }
            break;
        case TELNET_RTS:
            bank_log("line", "rfc2217: RTS %s", e.value ? "on" : "off");
            break;
        case TELNET_PURGE:
            bank_log("line", "rfc2217: purge %s",
                     e.value == 1   ? "received data"
                     : e.value == 2 ? "data to send"
                                    : "both ways");
            break;
    }
}

void take_from_program(Connection* c, Banksim* sim, const uint8_t* bytes, size_t n, bool telnet,
                       int64_t now) {
    if (!telnet) {
        sim_from_dte(sim, bytes, n, now);
        return;
    }
    std::string data;
    std::vector<TelnetEvent> events;
    // Replies of the telnet layer go straight into pending, ahead of whatever the simulation puts
    // out later in the same round.
    telnet_from_client(&c->telnet, bytes, n, &data, &c->pending, &events);
    // The settings of one read are applied before its data.
    for (const TelnetEvent& e : events) apply(c, sim, e, now);
    if (!data.empty()) {
        sim_from_dte(sim, reinterpret_cast<const uint8_t*>(data.data()), data.size(), now);
    }
}

// The modem's lines as the program should see them: DSR and CTS, and the carrier while a
// call is up (without a modem, while the port is open).
int modem_lines(const Connection& c, const Banksim& sim) {
    const bool carrier = sim.modem.options.manual ? c.port_open : modem_connected(&sim.modem);
    return MODEM_DSR | MODEM_CTS | (carrier ? MODEM_DCD : 0);
}

void accept_connection(const NetListener& listener, Connection* c, Banksim* sim, int64_t now) {
    // The new socket is non-blocking and close-on-exec from the start, with no separate calls in
    // between.
    const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // The port serves one program at a time. The newcomer is accepted and closed at once, because
    // leaving it in the queue would keep the listener readable and poll would return without
    // pause.
    if (c->fd >= 0) {
        bank_log("line", "a second connection refused: the port is in use");
        ::close(fd);
        return;
    }
    const int on = 1;
    // Frames and ACKs are small and the other end waits for them, so they must not be held back to
    // be joined with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    *c = Connection{};
    c->fd = fd;
    bank_log("line", "connection on %s", listener.address.c_str());
    // A raw stream has no lines: the connection is the port. Over RFC 2217 DTR is taken to
    // be on until the program says otherwise.
    open_port(c, sim, now);
}

void end_connection(Connection* c, Banksim* sim, int64_t now) {
    bank_log("line", "connection closed");
    // This has to come before the reset, which clears port_open; otherwise the simulation would
    // never learn that its port has closed.
    close_port(c, sim, now);
    ::close(c->fd);
    *c = Connection{};
}

}  // namespace

int listen_open(NetListener* listener, const std::string& where, std::string* error) {
    // The prefix chooses the mode, and its length (8 or 4) is what is cut off before the address
    // is split.
    const bool telnet = where.compare(0, 8, "rfc2217:") == 0;
    if (!telnet && where.compare(0, 4, "tcp:") != 0) {
        *error = "--listen: not tcp:[HOST:]PORT or rfc2217:[HOST:]PORT: " + where;
        return -1;
    }
    std::string host;
    std::string port;
    if (split_address(where.substr(telnet ? 8 : 4), &host, &port) != 0) {
        *error = "--listen: no [HOST:]PORT in " + where;
        return -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // getaddrinfo reports through its own return value, hence gai_strerror here and strerror for
    // the socket calls below.
    if (const int e = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); e != 0) {
        *error = "--listen: " + host + ": " + gai_strerror(e);
        return -1;
    }
    // Only the first address found is tried, even when the host name has several.
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    // Lets a restarted bank bind to its port while connections of the previous run still linger in
    // TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The tests run in order and stop at the first failure, so errno belongs to the call that
    // failed. The message is built before close, which could change errno.
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 4) != 0) {
        *error =
            "--listen: cannot listen at " + host + " port " + port + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    // *listener is written on success only; after a failure it holds what it held before.
    listener->fd = fd;
    listener->telnet = telnet;
    listener->address = std::string(telnet ? "rfc2217:" : "tcp:") + bound_address(fd);
    return 0;
}

void listen_close(NetListener* listener) {
    if (listener->fd >= 0) ::close(listener->fd);
    // With fd back at -1 a second close does nothing, and can't hit a descriptor that has since
    // been reused.
    listener->fd = -1;
}

int banksim_serve_listen(const NetListener& listener, Banksim* sim, int calls,
                         bool (*should_stop)()) {
    Connection c;
    // calls = 0 means no limit. Otherwise the loop ends once the simulation has counted that many
    // ended calls.
    while (!should_stop() && (calls == 0 || sim->calls_ended < calls)) {
        int64_t now = os_monotonic_us();
        // An overdue deadline gives 0, and a distant one at most a second, so should_stop is asked
        // about once a second even on an idle line.
        const int64_t wait = std::clamp<int64_t>(sim_deadline(sim) - now, 0, 1000000);
        pollfd fds[2] = {{listener.fd, POLLIN, 0}, {c.fd, POLLIN, 0}};
        // POLLOUT is requested only with bytes waiting; a socket is nearly always writable, and
        // poll would otherwise return at once each time.
        if (!c.pending.empty()) fds[1].events |= POLLOUT;
        std::fflush(nullptr);  // the log's lines, now that the answer has gone out
        // Rounded up to whole milliseconds: 1500 us become 2 ms. Rounding down would turn the last
        // fraction before a deadline into a wait of 0 and spin until it had passed.
        poll(fds, c.fd >= 0 ? 2 : 1, static_cast<int>((wait + 999) / 1000));
        now = os_monotonic_us();
        if (fds[0].revents & POLLIN) accept_connection(listener, &c, sim, now);
        // fds[1] belongs to the connection as it was before poll. One accepted just now has no
        // revents here and is first read in the next round.
        if (c.fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            uint8_t buffer[4096];
            const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                take_from_program(&c, sim, buffer, static_cast<size_t>(n), listener.telnet, now);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                end_connection(&c, sim, now);
            }
        }
        // Runs after the input, so an ACK that has just arrived is counted before its frame could
        // be found overdue.
        sim_tick(sim, now);
        if (c.fd < 0) continue;
        std::string output;
        sim_take_output(sim, &output);
        if (listener.telnet) {
            telnet_to_client(c.telnet, output, &c.pending);
            // Worked out after the output has been queued, so a dropped carrier is announced
            // behind the last bytes of the call.
            const int lines = modem_lines(c, *sim);
            if (c.telnet.com_port && lines != c.lines_told) {
                // Notices start once the program has agreed on the COM port option. For the first
                // one the old state is taken as all lines off, so the lines that are on count as
                // changed.
                telnet_modem_state(lines, c.lines_told < 0 ? 0 : c.lines_told, &c.pending);
                c.lines_told = lines;
            }
        } else {
            c.pending += output;
        }
        if (!c.pending.empty()) {
            const ssize_t n =
                send(c.fd, c.pending.data(), c.pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            // send may take a part only; the rest stays in order at the front and POLLOUT wakes
            // the loop for it. A failed send drops nothing, and a broken connection is noticed by
            // recv.
            if (n > 0) c.pending.erase(0, static_cast<size_t>(n));
        }
    }
    // Stopping with a program still connected closes the port in the simulation too, as if the
    // program had hung up.
    if (c.fd >= 0) end_connection(&c, sim, os_monotonic_us());
    return 0;
}
