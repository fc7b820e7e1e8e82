// The backend of "tcp:HOST:PORT": a raw stream to a modem server (a terminal server's
// port, ser2net's raw accepter). Every byte passes unchanged both ways. There are no modem
// control lines: DTR and RTS change nothing, so a hang-up is the modem's own escape and
// ATH; the carrier is on while the connection stands, and a closed connection is a lost
// carrier (the port hangs up). Line settings stay with the modem server.
#include <cstdio>

#include "serial.h"
#include "serial_net.h"
#include "serial_poll.h"

namespace {

constexpr size_t PREFIX_LENGTH = 4;  // "tcp:"

struct TcpPort {
    NetPort net;
    long speed = 0;  // what the port was set to, for the time a drain may take
};

struct {
    TcpPort ports[SERIAL_PORTS];
    char failures[SERIAL_PORTS][256];
} tcp;

TcpPort& port_of(int port) {
    return tcp.ports[port - 1];
}

int tcp_open(int port, const char* device) {
    TcpPort& p = port_of(port);
    const int status = net_port_open(port, device, PREFIX_LENGTH, &p.net, tcp.failures[port - 1],
                                     sizeof tcp.failures[0]);
    if (status == SERIAL_DONE) serial_poll_attach(port, p.net.fd, nullptr);
    return status;
}

void tcp_close(int port, bool drain) {
    TcpPort& p = port_of(port);
    serial_poll_detach(port);
    net_port_close(&p.net, drain, p.speed);
    p = TcpPort{};
}

int tcp_configure(int port, const SerialConfig& config) {
    port_of(port).speed = config.speed;
    return 0;
}

int tcp_modem_status(int port) {
    return MODEM_CTS | MODEM_DSR | (port_of(port).net.closed ? 0 : MODEM_DCD);
}

}  // namespace

const SerialBackend tcp_serial_backend = {
    tcp_open,
    tcp_close,
    [](int port, uint8_t* buffer, size_t max) {
        return net_port_read(&port_of(port).net, buffer, max);
    },
    [](int port, const uint8_t* bytes, size_t count) {
        return net_port_write(&port_of(port).net, bytes, count);
    },
    [](int port) { return net_port_queued(port_of(port).net); },
    tcp_configure,
    tcp_modem_status,
    [](int, bool, bool) {},
    [](int port, bool input, bool) {
        if (input) net_port_drop_input(&port_of(port).net);
    },
    [](int, int) {},
    [](int) { return 0; },
    serial_poll_wait,
    [](int port) -> const char* { return tcp.failures[port - 1]; },
    // A modem server hands on what its line received in runs.
    [](int) { return PACE_RUNS; },
    [](int port, int bytes) { net_port_expect(&port_of(port).net, bytes); },
};
