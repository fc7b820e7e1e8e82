// How the termios backend expresses a port's settings in a terminal's termios.
#pragma once

#include <termios.h>

#include "serial.h"

// Sets speed, character size, parity (mark and space through CMSPAR), stop bits and flow
// control of config into t, leaving its other flags. Returns 0, or -1 for a speed that
// termios lacks (t unchanged).
int serial_termios_apply(const SerialConfig& config, termios* t);
