// The backend of "rfc2217:HOST:PORT": Telnet with the COM port option, to a modem server
// that drives a real serial port (ser2net's telnet(rfc2217) accepter, a terminal server).
// The port's speed and character format go to the server as on a local port, DTR and RTS
// through SET-CONTROL (so a hang-up drops DTR), the carrier and the other modem lines come
// from its NOTIFY-MODEMSTATE, line errors from NOTIFY-LINESTATE, and the discards are
// PURGE-DATA. Data bytes 255 travel doubled (IAC IAC) both ways; where the server does not
// agree to binary transmission, a carriage return travels as CR NUL.
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bios.h"
#include "serial.h"
#include "serial_net.h"
#include "serial_poll.h"
#include "stop_signals.h"

namespace {

constexpr size_t PREFIX_LENGTH = 8;  // "rfc2217:"

// Telnet commands and options.
enum : uint8_t {
    SE = 240,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
    OPT_BINARY = 0,
    OPT_SGA = 3,
    OPT_COM_PORT = 44,
};

// COM port option commands, client to server (the server answers with + 100).
enum : uint8_t {
    CPO_SET_BAUDRATE = 1,
    CPO_SET_DATASIZE = 2,
    CPO_SET_PARITY = 3,
    CPO_SET_STOPSIZE = 4,
    CPO_SET_CONTROL = 5,
    CPO_NOTIFY_LINESTATE = 6,
    CPO_NOTIFY_MODEMSTATE = 7,
    CPO_FLOWCONTROL_SUSPEND = 8,
    CPO_FLOWCONTROL_RESUME = 9,
    CPO_PURGE_DATA = 12,
    CPO_SERVER = 100,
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
constexpr size_t SUBNEGOTIATION_MAX = 64;

enum ParseState { IN_DATA, AFTER_IAC, AFTER_VERB, IN_SB, IN_SB_IAC };

struct Rfc2217Port {
    NetPort net;
    std::string held;   // bytes for the server that its socket has not taken yet
    std::string early;  // data that came before the port was open, for the first read
    ParseState state = IN_DATA;
    uint8_t verb = 0;
    std::string subnegotiation;
    bool after_cr = false;  // the last data byte was a CR (NUL after it is padding)
    // Options: what each side has agreed to, and what we asked for.
    bool com_port = false;
    bool com_port_refused = false;
    bool binary_out = false;                  // we send binary
    bool binary_in = false;                   // the server sends binary
    bool suspended = false;                   // the server asked us to hold our data
    int modem_lines = MODEM_CTS | MODEM_DSR;  // until the server tells
    int line_errors = 0;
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
    send_raw(port, std::string{static_cast<char>(IAC), static_cast<char>(verb),
                               static_cast<char>(option)});
}

// A COM port option command with its value, IAC in the value doubled.
void send_command(int port, uint8_t command, const std::string& value) {
    std::string bytes{static_cast<char>(IAC), static_cast<char>(SB),
                      static_cast<char>(OPT_COM_PORT), static_cast<char>(command)};
    for (char c : value) {
        bytes += c;
        if (static_cast<uint8_t>(c) == IAC) bytes += c;
    }
    bytes += static_cast<char>(IAC);
    bytes += static_cast<char>(SE);
    send_raw(port, bytes);
}

void send_command(int port, uint8_t command, uint8_t value) {
    send_command(port, command, std::string(1, static_cast<char>(value)));
}

// Our answer to the server's WILL, WONT, DO or DONT: binary and suppress-go-ahead both
// ways, and the COM port option from our side; nothing else.
void negotiate(int port, uint8_t verb, uint8_t option) {
    Rfc2217Port& p = port_of(port);
    switch (verb) {
        case DO:
            if (option == OPT_COM_PORT) p.com_port = true;
            if (option == OPT_BINARY) p.binary_out = true;
            if (option != OPT_COM_PORT && option != OPT_BINARY && option != OPT_SGA) {
                send_option(port, WONT, option);
            }
            break;
        case DONT:
            if (option == OPT_COM_PORT) p.com_port_refused = true;
            if (option == OPT_BINARY) p.binary_out = false;
            break;
        case WILL:
            if (option == OPT_BINARY) p.binary_in = true;
            if (option != OPT_BINARY && option != OPT_SGA) send_option(port, DONT, option);
            break;
        case WONT:
            if (option == OPT_BINARY) p.binary_in = false;
            break;
        default:
            break;
    }
}

// What the server tells through the COM port option.
void take_subnegotiation(Rfc2217Port& p) {
    const std::string& s = p.subnegotiation;
    if (s.size() < 3 || static_cast<uint8_t>(s[0]) != OPT_COM_PORT) return;
    const uint8_t value = static_cast<uint8_t>(s[2]);
    switch (static_cast<uint8_t>(s[1])) {
        case CPO_SERVER + CPO_NOTIFY_MODEMSTATE:
            p.modem_lines = value & (MODEM_CTS | MODEM_DSR | MODEM_RI | MODEM_DCD);
            break;
        case CPO_SERVER + CPO_NOTIFY_LINESTATE:
            p.line_errors |= (value & 0x02 ? 0x20 : 0) | (value & 0x04 ? 0x10 : 0) |
                             (value & 0x08 ? 0x40 : 0) | (value & 0x10 ? 0x80 : 0);
            break;
        default:
            break;
    }
    if (static_cast<uint8_t>(s[1]) == CPO_SERVER + CPO_FLOWCONTROL_SUSPEND) p.suspended = true;
    if (static_cast<uint8_t>(s[1]) == CPO_SERVER + CPO_FLOWCONTROL_RESUME) p.suspended = false;
}

// Takes what came from the server: Telnet commands are acted on, data bytes go to out
// (which has room for n). Returns the count of data bytes.
size_t decode(int port, const uint8_t* raw, size_t n, uint8_t* out) {
    Rfc2217Port& p = port_of(port);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = raw[i];
        switch (p.state) {
            case IN_DATA:
                if (c == IAC) {
                    p.state = AFTER_IAC;
                } else if (!(c == 0 && p.after_cr && !p.binary_in)) {
                    out[count++] = c;
                }
                p.after_cr = c == '\r';
                break;
            case AFTER_IAC:
                p.state = IN_DATA;
                p.after_cr = false;
                if (c == IAC) {
                    out[count++] = c;
                } else if (c >= WILL) {
                    p.verb = c;
                    p.state = AFTER_VERB;
                } else if (c == SB) {
                    p.subnegotiation.clear();
                    p.state = IN_SB;
                }
                break;
            case AFTER_VERB:
                negotiate(port, p.verb, c);
                p.state = IN_DATA;
                break;
            case IN_SB:
                if (c == IAC) {
                    p.state = IN_SB_IAC;
                } else if (p.subnegotiation.size() < SUBNEGOTIATION_MAX) {
                    p.subnegotiation += static_cast<char>(c);
                }
                break;
            case IN_SB_IAC:
                if (c == SE) {
                    take_subnegotiation(p);
                    p.state = IN_DATA;
                } else {
                    // IAC IAC: a value byte 255. Anything else ends a broken subnegotiation.
                    if (c == IAC && p.subnegotiation.size() < SUBNEGOTIATION_MAX) {
                        p.subnegotiation += static_cast<char>(c);
                    }
                    p.state = c == IAC ? IN_SB : IN_DATA;
                }
                break;
        }
    }
    return count;
}

// Reads what the socket holds (at most max bytes of it) and decodes it into out.
long read_decoded(int port, uint8_t* out, size_t max) {
    uint8_t raw[4096];
    const long n = net_port_read(&port_of(port).net, raw, std::min(max, sizeof raw));
    if (n <= 0) return n;
    return static_cast<long>(decode(port, raw, static_cast<size_t>(n), out));
}

// Waits until the server has agreed to the COM port option (or refused it): 0, or -1 with
// the reason.
int await_agreement(int port, std::string* reason) {
    Rfc2217Port& p = port_of(port);
    const int64_t deadline = net_monotonic_us() + AGREE_LIMIT_US;
    while (!p.com_port && !p.com_port_refused) {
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
    if (p.com_port_refused) {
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
    send_option(port, WILL, OPT_COM_PORT);
    send_option(port, WILL, OPT_BINARY);
    send_option(port, DO, OPT_BINARY);
    send_option(port, WILL, OPT_SGA);
    send_option(port, DO, OPT_SGA);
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
    if (!p.held.empty() || p.suspended) return 0;
    std::string escaped;
    size_t taken = 0;
    while (taken < count && escaped.size() < SEND_CHUNK) {
        const uint8_t c = bytes[taken++];
        escaped += static_cast<char>(c);
        if (c == IAC) escaped += static_cast<char>(IAC);
        if (c == '\r' && !p.binary_out) escaped += '\0';
    }
    send_raw(port, escaped);
    return p.net.closed ? -1 : static_cast<long>(taken);
}

std::string baudrate_value(long speed) {
    std::string value(4, '\0');
    for (int i = 0; i < 4; ++i) value[i] = static_cast<char>(speed >> (24 - 8 * i) & 0xFF);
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
    return p.net.closed ? p.modem_lines & ~MODEM_DCD : p.modem_lines;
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
    const int errors = p.line_errors;
    p.line_errors = 0;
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
    // Bytes from a modem come no faster than its line.
    [](int) { return PACE_TRICKLE; },
};
