// What the port layer tells the modem listener, and the wait the listener uses.
#pragma once

#include <cstdint>

#include "port.h"

// The listener lent by modem_attend, or nullptr while attention is off.
ModemWatch* attended_watch();

// A command goes out to the modem on `port`: its answer is awaited from now on.
void reply_watch_begin(int port);

// `count` bytes were taken from the front of the port's receive ring.
void reply_watch_took(int port, const uint8_t* bytes, int count);

// The port's receive ring is about to be emptied.
void reply_watch_discarded(int port);

// The driver's wait of up to `us` microseconds until the port's receive ring holds
// `wanted` bytes. Returns the driver's status (10 when the time passed first); *waiting =
// bytes in the ring.
int port_wait_more_input(int port, int wanted, int64_t us, int* waiting);

// The microseconds of `ticks` timer ticks, rounded down: a wait of that long never reaches
// past the tick deadline.
int64_t port_ticks_to_us(long ticks);
