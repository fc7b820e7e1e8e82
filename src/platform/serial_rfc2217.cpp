// The backend of "rfc2217:HOST:PORT": Telnet with the COM port option, to a modem server
// that drives a real serial port (ser2net's telnet(rfc2217) accepter, a terminal server).
// The port's speed and character format go to the server as on a local port, DTR and RTS
// through SET-CONTROL (so a hang-up drops DTR), the carrier and the other modem lines come
// from its NOTIFY-MODEMSTATE, line errors from NOTIFY-LINESTATE, and the discards are
// PURGE-DATA; the Telnet bytes themselves are serial_telnet's.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bios.h"
#include "serial.h"
#include "serial_net.h"
#include "serial_poll.h"
#include "serial_telnet.h"
#include "stop_signals.h"

namespace {

constexpr size_t PREFIX_LENGTH = 8;  // "rfc2217:"

// COM port option commands, client to server.
enum : uint8_t {
    CPO_SET_BAUDRATE = 1,
    CPO_SET_DATASIZE = 2,
    CPO_SET_PARITY = 3,
    CPO_SET_STOPSIZE = 4,
    CPO_SET_CONTROL = 5,
    CPO_PURGE_DATA = 12,
};

// SET-CONTROL values.
enum : uint8_t {
    CONTROL_FLOW_NONE = 1,
    CONTROL_FLOW_XON_XOFF = 2,
    CONTROL_FLOW_HARDWARE = 3,
    CONTROL_BREAK_ON = 5,
    CONTROL_BREAK_OFF = 6,
    CONTROL_DTR_ON = 8,
    CONTROL_DTR_OFF = 9,
    CONTROL_RTS_ON = 11,
    CONTROL_RTS_OFF = 12,
    CONTROL_INBOUND_NONE = 14,
    CONTROL_INBOUND_XON_XOFF = 15,
};

// How long the server has to agree to the COM port option once connected.
constexpr int64_t AGREE_LIMIT_US = 5000000;
// Escaped bytes sent in one go; what the socket does not take waits in `held`.
constexpr size_t SEND_CHUNK = 512;

struct Rfc2217Port {
    NetPort net;
    TelnetClient telnet;
    std::string held;   // bytes for the server that its socket has not taken yet
    std::string early;  // data that came before the port was open, for the first read
    bool configured = false;
    SerialConfig sent{};  // the settings the server was last given
    int lines_sent = -1;  // DTR (bit 0) and RTS (bit 1) as last set, -1 before
};

struct {
    Rfc2217Port ports[SERIAL_PORTS];
    char failures[SERIAL_PORTS][256];
} rfc;

Rfc2217Port& port_of(int port) {
    return rfc.ports[port - 1];
}

void flush_held(int port) {
    Rfc2217Port& p = port_of(port);
    if (!p.held.empty()) {
        const long n =
            net_port_write(&p.net, reinterpret_cast<const uint8_t*>(p.held.data()), p.held.size());
        p.held.erase(0, n < 0 ? p.held.size() : static_cast<size_t>(n));
    }
    serial_poll_hold_output(port, !p.held.empty());
}

void send_raw(int port, const std::string& bytes) {
    port_of(port).held += bytes;
    flush_held(port);
}

void send_option(int port, uint8_t verb, uint8_t option) {
    std::string bytes;
    telnet_option(verb, option, &bytes);
    send_raw(port, bytes);
}

void send_command(int port, uint8_t command, const std::string& value) {
    std::string bytes;
    telnet_command(command, value, &bytes);
    send_raw(port, bytes);
}

void send_command(int port, uint8_t command, uint8_t value) {
    send_command(port, command, std::string(1, static_cast<char>(value)));
}

// Reads what the socket holds (at most max bytes of it) and decodes it into out.
long read_decoded(int port, uint8_t* out, size_t max) {
    Rfc2217Port& p = port_of(port);
    uint8_t raw[4096];
    const long n = net_port_read(&p.net, raw, std::min(max, sizeof raw));
    if (n <= 0) return n;
    std::string answer;
    const size_t data = telnet_client_take(&p.telnet, raw, static_cast<size_t>(n), out, &answer);
    if (!answer.empty()) send_raw(port, answer);
    return static_cast<long>(data);
}

// Waits until the server has agreed to the COM port option (or refused it): 0, or -1 with
// the reason.
int await_agreement(int port, std::string* reason) {
    Rfc2217Port& p = port_of(port);
    const int64_t deadline = net_monotonic_us() + AGREE_LIMIT_US;
    while (!p.telnet.com_port && !p.telnet.com_port_refused) {
        if (stop_signal_received()) {
            *reason = "stopped while the server was asked for the COM port option";
            return -1;
        }
        if (p.net.closed) {
            *reason = "the server closed the connection";
            return -1;
        }
        if (net_monotonic_us() >= deadline) {
            *reason = "no answer to the COM port option (RFC 2217) within 5 s";
            return -1;
        }
        pollfd wait{p.net.fd, POLLIN, 0};
        poll(&wait, 1, 100);
        uint8_t data[4096];
        const long n = read_decoded(port, data, sizeof data);
        if (n > 0) p.early.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
        flush_held(port);
    }
    if (p.telnet.com_port_refused) {
        *reason =
            "the server refuses the COM port option (RFC 2217): is it a telnet(rfc2217) port?";
        return -1;
    }
    return 0;
}

int rfc2217_open(int port, const char* device) {
    Rfc2217Port& p = port_of(port);
    char* failure = rfc.failures[port - 1];
    const int status =
        net_port_open(port, device, PREFIX_LENGTH, &p.net, failure, sizeof rfc.failures[0]);
    if (status != SERIAL_DONE) return status;
    serial_poll_attach(port, p.net.fd, flush_held);
    send_option(port, TELNET_WILL, TELNET_COM_PORT);
    send_option(port, TELNET_WILL, TELNET_BINARY);
    send_option(port, TELNET_DO, TELNET_BINARY);
    send_option(port, TELNET_WILL, TELNET_SGA);
    send_option(port, TELNET_DO, TELNET_SGA);
    std::string reason;
    if (await_agreement(port, &reason) != 0) {
        std::snprintf(failure, sizeof rfc.failures[0], "COM%d = %s: %s", port, device,
                      reason.c_str());
        serial_poll_detach(port);
        net_port_close(&p.net, false, 0);
        p = Rfc2217Port{};
        return SERIAL_INVALID;
    }
    return SERIAL_DONE;
}

void rfc2217_close(int port, bool drain) {
    Rfc2217Port& p = port_of(port);
    if (drain) {
        // What waits for room goes first, within a second.
        const int64_t limit = net_monotonic_us() + 1000000;
        while (!p.held.empty() && !p.net.closed && net_monotonic_us() < limit) {
            pollfd wait{p.net.fd, POLLOUT, 0};
            poll(&wait, 1, 50);
            flush_held(port);
        }
    }
    serial_poll_detach(port);
    net_port_close(&p.net, drain, p.sent.speed);
    p = Rfc2217Port{};
}

long rfc2217_read(int port, uint8_t* buffer, size_t max) {
    Rfc2217Port& p = port_of(port);
    flush_held(port);
    if (!p.early.empty()) {
        const size_t n = std::min(max, p.early.size());
        std::copy_n(p.early.begin(), n, buffer);
        p.early.erase(0, n);
        return static_cast<long>(n);
    }
    return read_decoded(port, buffer, max);
}

long rfc2217_write(int port, const uint8_t* bytes, size_t count) {
    Rfc2217Port& p = port_of(port);
    flush_held(port);
    if (p.net.closed) return -1;
    if (!p.held.empty() || p.telnet.suspended) return 0;
    std::string escaped;
    size_t taken = 0;
    while (taken < count && escaped.size() < SEND_CHUNK) {
        telnet_client_data(p.telnet, bytes[taken++], &escaped);
    }
    send_raw(port, escaped);
    return p.net.closed ? -1 : static_cast<long>(taken);
}

std::string baudrate_value(long speed) {
    std::string value(4, '\0');
    for (size_t i = 0; i < 4; ++i) value[i] = static_cast<char>(speed >> (24 - 8 * i) & 0xFF);
    return value;
}

// Sends the settings that differ from what the server was last given.
int rfc2217_configure(int port, const SerialConfig& config) {
    Rfc2217Port& p = port_of(port);
    const bool all = !p.configured;
    const SerialConfig& was = p.sent;
    if (all || config.speed != was.speed)
        send_command(port, CPO_SET_BAUDRATE, baudrate_value(config.speed));
    if (all || config.data_bits != was.data_bits)
        send_command(port, CPO_SET_DATASIZE, static_cast<uint8_t>(config.data_bits));
    // The option counts parity from 1: none, odd, even, mark, space.
    if (all || config.parity != was.parity)
        send_command(port, CPO_SET_PARITY, static_cast<uint8_t>(config.parity + 1));
    if (all || config.stop_bits != was.stop_bits)
        send_command(port, CPO_SET_STOPSIZE, static_cast<uint8_t>(config.stop_bits));
    if (all || config.cts_handshake != was.cts_handshake ||
        config.honour_xon_xoff != was.honour_xon_xoff) {
        send_command(port, CPO_SET_CONTROL,
                     config.cts_handshake     ? CONTROL_FLOW_HARDWARE
                     : config.honour_xon_xoff ? CONTROL_FLOW_XON_XOFF
                                              : CONTROL_FLOW_NONE);
    }
    if (all || config.send_xon_xoff != was.send_xon_xoff) {
        send_command(port, CPO_SET_CONTROL,
                     config.send_xon_xoff ? CONTROL_INBOUND_XON_XOFF : CONTROL_INBOUND_NONE);
    }
    p.sent = config;
    p.configured = true;
    return p.net.closed ? -1 : 0;
}

int rfc2217_modem_status(int port) {
    Rfc2217Port& p = port_of(port);
    // Notifications that came meanwhile are in the socket: take them (data waits in early).
    uint8_t data[4096];
    const long n = read_decoded(port, data, sizeof data);
    if (n > 0) p.early.append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    return p.net.closed ? p.telnet.modem_lines & ~MODEM_DCD : p.telnet.modem_lines;
}

void rfc2217_set_lines(int port, bool dtr, bool rts) {
    Rfc2217Port& p = port_of(port);
    const int lines = (dtr ? 1 : 0) | (rts ? 2 : 0);
    if (p.lines_sent < 0 || ((p.lines_sent ^ lines) & 1))
        send_command(port, CPO_SET_CONTROL, dtr ? CONTROL_DTR_ON : CONTROL_DTR_OFF);
    if (p.lines_sent < 0 || ((p.lines_sent ^ lines) & 2))
        send_command(port, CPO_SET_CONTROL, rts ? CONTROL_RTS_ON : CONTROL_RTS_OFF);
    p.lines_sent = lines;
}

// PURGE-DATA 1 empties the server's buffer of what the line received, 2 what waits to be
// sent on it; what has already arrived here goes too.
void rfc2217_discard(int port, bool input, bool output) {
    Rfc2217Port& p = port_of(port);
    if (input || output) {
        send_command(port, CPO_PURGE_DATA,
                     static_cast<uint8_t>((input ? 1 : 0) | (output ? 2 : 0)));
    }
    if (input) {
        p.early.clear();
        uint8_t data[4096];
        for (int reads = 0; reads < 16 && read_decoded(port, data, sizeof data) > 0; ++reads) {
        }
    }
}

void rfc2217_send_break(int port, int ms) {
    send_command(port, CPO_SET_CONTROL, CONTROL_BREAK_ON);
    bios_sleep_ms(ms);
    send_command(port, CPO_SET_CONTROL, CONTROL_BREAK_OFF);
}

int rfc2217_line_errors(int port) {
    Rfc2217Port& p = port_of(port);
    const int errors = p.telnet.line_errors;
    p.telnet.line_errors = 0;
    return errors;
}

}  // namespace

const SerialBackend rfc2217_serial_backend = {
    rfc2217_open,
    rfc2217_close,
    rfc2217_read,
    rfc2217_write,
    [](int port) {
        flush_held(port);
        return static_cast<long>(port_of(port).held.size()) + net_port_queued(port_of(port).net);
    },
    rfc2217_configure,
    rfc2217_modem_status,
    rfc2217_set_lines,
    rfc2217_discard,
    rfc2217_send_break,
    rfc2217_line_errors,
    serial_poll_wait,
    [](int port) -> const char* { return rfc.failures[port - 1]; },
    // A modem server hands on what its line received in runs.
    [](int) { return PACE_RUNS; },
    // An escaped byte or a notification makes the socket's count larger than the data's,
    // never smaller: the wait may only come early.
    [](int port, int bytes) {
        Rfc2217Port& p = port_of(port);
        net_port_expect(&p.net, bytes - static_cast<int>(p.early.size()));
    },
};
