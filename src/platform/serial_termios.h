// How the termios backend expresses a port's settings in a terminal's termios.
#pragma once

#include <termios.h>

#include <string>

#include "serial.h"

// Sets speed, character size, parity (mark and space through CMSPAR), stop bits and flow
// control of config into t, leaving its other flags. Returns 0, or -1 for a speed that
// termios lacks (t unchanged).
int serial_termios_apply(const SerialConfig& config, termios* t);

// What may let the user open `device` when it was refused: the group when the device's
// group may read and write it ("(is the user in the group dialout?)"), else its owner and
// mode ("(owner root, mode 0600)"); "" when the device cannot be looked at.
std::string serial_permission_hint(const char* device);
