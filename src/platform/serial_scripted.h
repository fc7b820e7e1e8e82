// The scripted serial device, for tests: bytes that "arrive" at given times on the clock
// (the fake clock of bios.h makes them instant), hooks that play the far end when the
// program writes or moves its modem lines, and a timeline of everything the program did
// to each port, stamped with the clock.
//
// Select it with serial_use_backend(&scripted_serial_backend).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial.h"

struct ScriptedEvent {
    enum Kind { OPEN, CLOSE, WRITE, LINES, BREAK };
    Kind kind;
    int port;
    long tick;          // bios_ticks() when it happened
    int64_t us;         // bios_now_us() when it happened
    std::string bytes;  // WRITE: the bytes as the device got them
    int value;          // LINES: MCR_DTR | MCR_RTS as set; BREAK: its length in ms
};

// Forgets every device, arrival, hook and event: all eight devices present, closed, with
// CTS and DSR on and no carrier.
void scripted_serial_reset();

// Bytes that arrive at the port `after_ticks` timer ticks from now, with line error flags
// (as the driver reports them) that come with them.
void scripted_serial_receive(int port, const std::string& bytes, long after_ticks = 0,
                             int errors = 0);

// Called with every piece the program hands to a device, after it was recorded.
void scripted_serial_on_write(std::function<void(int port, const std::string& bytes)> hook);

// Called whenever the program sets DTR and RTS, after it was recorded.
void scripted_serial_on_lines(std::function<void(int port, bool dtr, bool rts)> hook);

// The modem status bits (MODEM_*) the device reports from now on.
void scripted_serial_set_modem_status(int port, int bits);

// A missing device: opening it fails with driver status 4.
void scripted_serial_set_missing(int port, bool missing);

// While held, the device takes no bytes, as a line held by the handshake.
void scripted_serial_hold_output(int port, bool hold);

// What the program did, in order.
const std::vector<ScriptedEvent>& scripted_serial_timeline();

// Every byte written to the port since the reset, joined.
std::string scripted_serial_written(int port);

// The settings last applied to the port's device.
const SerialConfig& scripted_serial_config(int port);

// True while the port's device is open.
bool scripted_serial_is_open(int port);
