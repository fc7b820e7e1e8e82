// The line protocol's use of the port layer and of the input queue.
#include "iccuser_port.h"

#include "iccuser_trace.h"
#include "port.h"

// About a tenth of a second for the modem to settle after the connection came up.
static constexpr int SETTLE_TICKS = 2;

void line_port_write(const uint8_t* bytes, int count) {
    trace_sent_frame(bytes, count);
    int accepted = 0;
    port_write(iccuser.g_comport, count, bytes, &accepted);
}

int line_port_check() {
    int waiting = 0;
    int errors = 0;
    return port_input_status(iccuser.g_comport, &waiting, &errors);
}

int line_port_take_byte() {
    uint8_t byte = 0;
    int waiting = 0;
    int errors = 0;
    return port_read_char(iccuser.g_comport, &byte, &waiting, &errors) == 0 ? byte : -1;
}

int line_port_wait(const FrameTimer& timer) {
    int waiting = 0;
    const int status = port_wait_input(iccuser.g_comport, timer.start, timer.limit, &waiting);
    return status == 0 && waiting > 0 ? 0 : -1;
}

void line_port_settle() {
    wait_ticks(SETTLE_TICKS);
}
