// The bank's side of Telnet with the COM port option (RFC 2217), as a modem server speaks
// it: it agrees to the COM port option, to binary transmission and to suppressing go-ahead
// and refuses every other option; it takes the client's settings, control and purge
// commands, answers each as the option asks (the command + 100 with the value), and tells
// the client its modem lines with NOTIFY-MODEMSTATE. Data bytes 255 are doubled both ways;
// until the client agrees to binary, a CR travels as CR NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a client's command asks for.
enum TelnetRequest {
    TELNET_SPEED,      // value in bit/s
    TELNET_DATA_BITS,  // 5..8
    TELNET_PARITY,     // 1 none, 2 odd, 3 even, 4 mark, 5 space
    TELNET_STOP_BITS,  // 1, 2 (3: 1.5)
    TELNET_DTR,        // 1 on, 0 off
    TELNET_RTS,        // 1 on, 0 off
    TELNET_PURGE,      // 1 what the line received, 2 what waits to be sent, 3 both
};

struct TelnetEvent {
    TelnetRequest request;
    long value;
};

struct TelnetServer {
    enum State { DATA, AFTER_IAC, AFTER_VERB, IN_SB, IN_SB_IAC } state = DATA;
    uint8_t verb = 0;
    std::string subnegotiation;
    bool after_cr = false;
    bool com_port = false;    // the client has the COM port option on
    bool binary_in = false;   // the client sends binary
    bool binary_out = false;  // we send binary
};

// Takes bytes from the client: data bytes are appended to *data, what the server answers
// to *reply, the client's requests to *events.
void telnet_from_client(TelnetServer* t, const uint8_t* bytes, size_t count, std::string* data,
                        std::string* reply, std::vector<TelnetEvent>* events);

// Appends the bytes that carry data to the client.
void telnet_to_client(const TelnetServer& t, const std::string& data, std::string* out);

// Appends a NOTIFY-MODEMSTATE with the modem lines (DCD 0x80, DSR 0x20, CTS 0x10) and the
// bits of those that changed since `before`.
void telnet_modem_state(int lines, int before, std::string* out);
