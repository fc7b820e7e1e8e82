// The client's side of Telnet with the COM port option (RFC 2217): what comes from a
// modem server taken apart (data bytes, its answers to option requests, its COM port
// notifications) and what goes to it put together (data, option requests, commands).
// Data bytes 255 travel doubled (IAC IAC); where binary transmission is not agreed, a CR
// travels as CR NUL. Nothing here does I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial.h"

enum : uint8_t {
    TELNET_SE = 240,
    TELNET_SB = 250,
    TELNET_WILL = 251,
    TELNET_WONT = 252,
    TELNET_DO = 253,
    TELNET_DONT = 254,
    TELNET_IAC = 255,
    TELNET_BINARY = 0,
    TELNET_SGA = 3,
    TELNET_COM_PORT = 44,
};

struct TelnetClient {
    enum State { DATA, AFTER_IAC, AFTER_VERB, IN_SB, IN_SB_IAC } state = DATA;
    uint8_t verb = 0;
    std::string subnegotiation;
    bool after_cr = false;  // the last data byte was a CR (a NUL after it is padding)
    bool com_port = false;  // the server agreed to the COM port option
    bool com_port_refused = false;
    bool binary_out = false;                  // we send binary
    bool binary_in = false;                   // the server sends binary
    bool suspended = false;                   // the server asked us to hold our data
    int modem_lines = MODEM_CTS | MODEM_DSR;  // as the server last told them
    int line_errors = 0;  // the driver's error flags from NOTIFY-LINESTATE, gathered
};

// Takes n bytes from the server: data bytes go to out (room for n) and their count is
// returned; what we answer to its option requests is appended to *answer. A
// subnegotiation longer than 64 bytes is cut short; bytes split across calls are joined.
size_t telnet_client_take(TelnetClient* t, const uint8_t* raw, size_t n, uint8_t* out,
                          std::string* answer);

// Appends one data byte as it goes to the server.
void telnet_client_data(const TelnetClient& t, uint8_t byte, std::string* out);

// Appends an option request: IAC verb option.
void telnet_option(uint8_t verb, uint8_t option, std::string* out);

// Appends a COM port option command with its value (bytes 255 of the value doubled).
void telnet_command(uint8_t command, const std::string& value, std::string* out);
