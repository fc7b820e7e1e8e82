// What the backends of network ports share: a port name's host and port, the lock of a
// modem server's port, the connect with its own time limit, and the socket's bytes.
//
// A network port is "KIND:HOST:PORT" (an IPv6 address in brackets: "tcp:[::1]:2001"). Its
// lock file in the lock directory is named after host and port (LCK..net_HOST_PORT), so
// two programs on one machine never share a modem server's port, whichever kind each
// uses. The connect gives up after the connect limit or at a stop signal; the socket
// sends at once (TCP_NODELAY) and keeps the connection watched (SO_KEEPALIVE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct NetPort {
    int fd = -1;
    std::string lock_file;  // the lock file this port made, "" when none
    bool closed = false;    // the far end closed the connection or it broke
    int wake_bytes = 1;     // the socket's low mark: a poll finds input once this much came
};

// The connect limit, 10 s unless changed (tests shorten it).
constexpr int64_t NET_CONNECT_LIMIT_US = 10000000;
void serial_net_set_connect_limit(int64_t us);

// Splits "HOST:PORT" or "[ADDRESS]:PORT" into host and port. Returns 0, or -1 with
// *reason set (host and port unchanged).
int serial_net_split(const char* text, std::string* host, std::string* port, std::string* reason);

// Opens the network port `device` for port: `prefix_length` bytes of kind lead its name.
// Returns 0 with *p connected; SERIAL_BUSY when another program holds its lock; else
// SERIAL_INVALID. A failure names device, host and port and the system's reason in
// failure (size bytes); nothing is left open or locked.
int net_port_open(int port, const char* device, size_t prefix_length, NetPort* p, char* failure,
                  size_t size);

// Lets the socket send what it holds when `drain` (at most the time of its bytes at
// speed and a second more), then closes it and releases the lock.
void net_port_close(NetPort* p, bool drain, long speed);

// Takes up to max bytes without waiting: the count (0 when none), or -1 when the
// connection has closed (p->closed is set).
long net_port_read(NetPort* p, uint8_t* buffer, size_t max);

// Sends without waiting: the count taken (0 when the socket is full), or -1 when the
// connection has closed.
long net_port_write(NetPort* p, const uint8_t* bytes, size_t count);

// Bytes sent that the far end has not acknowledged yet.
long net_port_queued(const NetPort& p);

// Drops what has arrived and is not taken yet.
void net_port_drop_input(NetPort* p);

// A poll finds the socket readable only once `bytes` have arrived (the kernel holds the
// wake-up), or the connection has closed; 1 at the first byte.
void net_port_expect(NetPort* p, int bytes);

// Microseconds of the monotonic clock that network waits keep to (real time, even where
// the program's clock is faked).
int64_t net_monotonic_us();
