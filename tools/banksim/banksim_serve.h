// The simulated bank serving its line: bytes from the program go to the bank, the bank's
// answers back, and time passes as the clock says. On the bank's own pty, the opening and
// closing of the program's side become the port opened and closed; on a device the port
// counts as open throughout, and the serving ends when the device hangs up. Waits block;
// nothing spins.
#pragma once

#include "banksim_os.h"
#include "banksim_sim.h"

// Serves the line until should_stop() says so, or until `calls` calls have ended (0: no
// limit). should_stop is asked at least once a second. Returns 0.
int banksim_serve(const PtyLine& line, Banksim* sim, int calls,
                  bool (*should_stop)() = os_stop_requested);
