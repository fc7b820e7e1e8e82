// The simulated bank as a modem server on the network: a TCP listener of its own
// ("tcp:[HOST:]PORT", a raw stream as from a terminal server's port) or Telnet with the
// COM port option ("rfc2217:[HOST:]PORT", as ser2net's telnet(rfc2217) accepter). The host
// is 127.0.0.1 unless given; an IPv6 address goes in brackets; port 0 takes a free one.
//
// One connection at a time is the program's port: its opening and closing are the port
// opened and closed; on RFC 2217 also the DTR that the program drops and raises. The
// settings the program sends (speed, framing, DTR, RTS, purges) go to the log, and the
// modem's carrier goes back to the program with NOTIFY-MODEMSTATE.
#pragma once

#include <string>

#include "banksim_sim.h"

struct NetListener {
    int fd = -1;
    bool telnet = false;  // rfc2217: rather than tcp:
    std::string address;  // as it listens, "tcp:127.0.0.1:2001"
};

// Starts listening at `where`. Returns 0, or -1 with *error set.
int listen_open(NetListener* listener, const std::string& where, std::string* error);
void listen_close(NetListener* listener);

// Serves connections until should_stop() says so, or until `calls` calls have ended (0: no
// limit). should_stop is asked at least once a second. Returns 0.
int banksim_serve_listen(const NetListener& listener, Banksim* sim, int calls,
                         bool (*should_stop)());
