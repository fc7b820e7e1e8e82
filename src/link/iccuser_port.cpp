// The line protocol's use of the port layer and of the input queue.
#include "iccuser_port.h"

#include <algorithm>

#include "iccuser_trace.h"
#include "port.h"
#include "state/face.h"

// About a tenth of a second for the modem to settle after the connection came up.
static constexpr int SETTLE_TICKS = 2;

void line_port_write(LineModule& line, const uint8_t* bytes, int count) {
    trace_sent_frame(bytes, count);
    int accepted = 0;
    port_write(line.g_comport, count, bytes, &accepted);
}

int line_port_check(const LineModule& line) {
    int waiting = 0;
    int errors = 0;
    return port_input_status(line.g_comport, &waiting, &errors);
}

int line_port_take_byte(LineModule& line) {
    if (line.ring_empty) return -1;
    uint8_t byte = 0;
    int waiting = 0;
    int errors = 0;
    const int status = port_read_char(line.g_comport, &byte, &waiting, &errors);
    line.ring_empty = status != 0 || waiting == 0;
    return status == 0 ? byte : -1;
}

int line_port_wait(LineModule& line, const FrameTimer& timer, int at_least, int expected) {
    // Whatever comes is taken next, also what came too late to make `at_least`.
    line.ring_empty = false;
    for (;;) {
        // Slices of the frame's time: between them the clock runs and the cancel key is
        // asked.
        const long limit = std::min(timer.limit, ticks_since(timer.start) + WAIT_SLICE_TICKS);
        int waiting = 0;
        const int status =
            port_wait_input(line.g_comport, timer.start, limit, &waiting, at_least, expected);
        if (status == 0 && waiting > 0) return 0;
        if (status != SERIAL_NOTHING) return LINE_PORT_UNUSABLE;
        if (limit >= timer.limit) return -1;
        face_idle();
        if (cancel_requested() != 0) return LINE_PORT_CANCELLED;
    }
}

void line_port_settle() {
    wait_ticks(SETTLE_TICKS);
}
