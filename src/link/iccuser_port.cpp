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
    line.sent_data =
        !(count == CONTROL_FRAME_BYTES && (bytes[2] == LINE_ACK || bytes[2] == LINE_NAK));
    int accepted = 0;
    port_write(line.g_comport, count, bytes, &accepted);
}

int line_port_check(const LineModule& line) {
    int waiting = 0;
    int errors = 0;
    return port_input_status(line.g_comport, &waiting, &errors);
}

int line_port_take_byte(LineModule& line) {
    if (line.input_read < line.input_fill) return line.input[line.input_read++];
    if (line.ring_empty) return -1;
    // What the ring holds comes over in one read, not a driver call per byte; asking for no
    // more than it holds lets the driver serve the read from the ring alone.
    int read = 0;
    int waiting = 0;
    int errors = 0;
    const int wanted = std::clamp(line.ring_waiting, 1, static_cast<int>(sizeof line.input));
    const int status = port_read(line.g_comport, wanted, line.input, &read, &waiting, &errors);
    line.input_read = 0;
    line.input_fill = status == 0 ? read : 0;
    line.ring_waiting = waiting;
    line.ring_empty = status != 0 || waiting == 0;
    return line.input_fill > 0 ? line.input[line.input_read++] : -1;
}

void line_port_forget_input(LineModule& line) {
    line.input_read = line.input_fill = 0;
    line.ring_empty = true;
    line.ring_waiting = 0;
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
        line.ring_waiting = waiting;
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
