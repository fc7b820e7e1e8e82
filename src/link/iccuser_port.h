// The line protocol's use of the port layer, in one place: every byte goes out and comes
// in here, and here alone the protocol waits.
#pragma once

#include <cstdint>

#include "iccuser.h"

// Writes `count` bytes to the line's port in one piece. The status is not looked at: a
// frame that did not go out shows as a missing answer.
void line_port_write(LineModule& line, const uint8_t* bytes, int count);

// 0 when the port of the line answers a status query, else the port's status.
int line_port_check(const LineModule& line);

// The next byte waiting on the line's port (0..255), or -1 when none is waiting (also
// when the bytes taken before emptied the ring: line_port_wait looks for more). The ring's
// bytes are taken in one read and handed out from the line's own buffer.
int line_port_take_byte(LineModule& line);

// Forgets what was taken from the ring and not handed out yet, as a line opens or closes.
void line_port_forget_input(LineModule& line);

// What line_port_wait returns when the cancel key ended the wait, and when the port
// cannot be used.
constexpr int LINE_PORT_CANCELLED = -2;
constexpr int LINE_PORT_UNUSABLE = -3;

// Blocks until `at_least` bytes are waiting on the line's port (fewer cannot complete
// what is being collected) or the timer runs out, asking the cancel key (and running the
// face's idle work) every WAIT_SLICE_TICKS. Returns 0 when bytes are waiting, -1 when the
// time ran out (bytes that came meanwhile are still there to be taken), LINE_PORT_UNUSABLE
// when the port cannot be used, LINE_PORT_CANCELLED when the cancel key was pressed.
// `expected` bytes are likely on their way (the rest of a frame as long as the last one):
// on a paced line the wait sleeps for their time rather than waking for every few bytes.
int line_port_wait(LineModule& line, const FrameTimer& timer, int at_least, int expected);

// The short pause that lets the line settle before the connect handshake.
void line_port_settle();
