// The line protocol's use of the port layer, in one place: every byte goes out and comes
// in here, and here alone the protocol waits.
#pragma once

#include <cstdint>

#include "iccuser.h"

// Writes `count` bytes to the line's port in one piece. The status is not looked at: a
// frame that did not go out shows as a missing answer.
void line_port_write(const uint8_t* bytes, int count);

// 0 when the port of the line answers a status query, else the port's status.
int line_port_check();

// The next byte waiting on the line's port (0..255), or -1 when none is waiting.
int line_port_take_byte();

// Blocks until a byte is waiting on the line's port or the timer runs out. Returns 0 when
// a byte is waiting, -1 when the time ran out or the port cannot be used.
int line_port_wait(const FrameTimer& timer);

// The short pause that lets the line settle before the connect handshake.
void line_port_settle();
