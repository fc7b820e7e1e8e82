// The start of every fuzz target that talks to a serial port: the scripted device instead
// of the terminal driver, and the fake clock at a fixed time, so that waits take no time.
#pragma once

#include "platform/bios.h"
#include "platform/serial.h"
#include "platform/serial_scripted.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bios_fake_clock_set(1772442000);
    serial_use_backend(&scripted_serial_backend);
    return 0;
}
