// The wait shared by the backends whose devices are descriptors of the system (terminals
// and sockets): one poll() over the descriptors of every port, whatever kind each is, so
// that ports of different kinds can be open and waited on together.
#pragma once

#include <cstdint>

// Makes fd the descriptor of port. `flush` (may be null) sends what the backend holds
// back for the port itself (a partly sent escape, a protocol answer); it is called when
// the descriptor can take bytes while serial_poll_hold_output says something is held.
void serial_poll_attach(int port, int fd, void (*flush)(int port));
// The port has no descriptor any more.
void serial_poll_detach(int port);
// Whether the port's backend holds bytes back that wait for room in the descriptor.
void serial_poll_hold_output(int port, bool holding);

// The SerialBackend wait over the attached descriptors: blocks up to timeout_us until a
// port of `readable` has input (or has hung up) or one of `writable` can take bytes.
// Returns the ports of `readable` whose descriptor holds input or has hung up. With the
// fake clock it looks once and lets the time pass.
unsigned serial_poll_wait(unsigned readable, unsigned writable, int64_t timeout_us);
