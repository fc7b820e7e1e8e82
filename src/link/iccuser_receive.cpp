// The peer's turn: receiving frames, acknowledging them, and delivering their data.
#include <algorithm>
#include <cstring>

#include "iccuser.h"
#include "iccuser_port.h"
#include "iccuser_verdict.h"
#include "state/face.h"

static constexpr int RECEIVE_ATTEMPTS = 3;

int line_read(LineModule& line, uint8_t* buffer, int count) {
    if (line.line_state != 'R' && line.line_state != 'y') {
        return line_fail(line, LINE_WRONG_STATE);
    }
    if (count < 1 || count > FRAME_DATA_MAX) return line_fail(line, LINE_PROTOCOL);
    int delivered = 0;
    for (;;) {
        const int run = std::min(count - delivered, line.receive_fill - line.receive_read);
        std::memcpy(buffer + delivered, line.receive_buffer + line.receive_read,
                    static_cast<std::size_t>(run));
        delivered += run;
        line.receive_read += run;
        const bool remaining = line.receive_read < line.receive_fill;
        if (!remaining) line.receive_read = line.receive_fill = 0;
        if (remaining || delivered == count) return delivered;
        if (line.line_state == 'y') {
            // The peer's turn is over once its last byte has been delivered.
            line.line_state = 'T';
            line.line_timeout = LINE_TIMEOUT_TURN;
            return delivered;
        }
        if (receive_data_frame(line) != 0) return -1;
        line.line_timeout = LINE_TIMEOUT_FRAME;
    }
}

int receive_data_frame(LineModule& line) {
    const uint8_t seq = line.line_seq;
    // A frame is acknowledged only once its data have been taken and the next is wanted,
    // which paces the peer by our speed.
    if (line.ack_pending) {
        send_control_frame(line, LINE_ACK, seq);
        line.ack_pending = false;
    }
    FrameReceiver frame;
    const Verdict verdict =
        line_exchange(line, nullptr, 0, RECEIVE_ATTEMPTS, RECEIVE_VERDICTS, seq, &frame);
    switch (verdict) {
        case VERDICT_SUCCESS:
            return accept_data_frame(line, frame);
        default:
            return exchange_failed(line, verdict, LINE_NO_FRAME);
    }
}

int accept_data_frame(LineModule& line, const FrameReceiver& frame) {
    if (store_received(line, frame.data, frame.length) != 0) return -1;
    line.line_seq = frame.seq;
    if (line.line_state == 'y') {
        // The peer's last frame is acknowledged at once: our turn comes next.
        send_control_frame(line, LINE_ACK, line.line_seq);
        line.line_seq = line_successor(line.line_seq);
    } else {
        line.ack_pending = true;
    }
    return 0;
}

int store_received(LineModule& line, const uint8_t* data, int length) {
    // Made plain behind what is waiting; a broken frame leaves the count as it was.
    bool eot = false;
    const int count = unescape_frame_data(data, length, line.receive_buffer + line.receive_fill,
                                          FRAME_DATA_MAX - line.receive_fill, &eot);
    if (count < 0) return line_fail(line, LINE_PROTOCOL);
    line.receive_fill += count;
    if (eot) line.line_state = 'y';
    return 0;
}

int receive_frame(LineModule& line, FrameReceiver* frame) {
    line.line_error = LINE_OK;
    if (cancel_requested() != 0) return line_fail(line, LINE_CANCELLED);
    *frame = FrameReceiver{};
    frame_timer_start(&line.timer, line.line_timeout);
    bool complete = false;
    int byte = 0;
    while (!complete) {
        // What the line has taken from the port already is fed without a call per byte.
        line.input_read += frame_receiver_take(frame, line.input + line.input_read,
                                               line.input_fill - line.input_read);
        complete = frame->phase == FRAME_COMPLETE;
        if (complete) break;
        // Likely as long as the last frame of its kind: the answer to a data frame of ours is
        // a control frame, unless its body shows a data frame.
        const bool control = line.sent_data && frame->length <= 1;
        const int likely = line.last_frame_bytes[control ? 1 : 0];
        byte = get_line_char(line, frame_receiver_missing(frame),
                             likely - frame_receiver_taken(frame));
        if (byte < 0) break;
        complete = frame_receiver_feed(frame, static_cast<uint8_t>(byte));
    }
    frame_timer_stop(&line.timer);
    if (complete) line.last_frame_bytes[frame->length <= 1 ? 1 : 0] = frame_receiver_taken(frame);
    if (byte == LINE_PORT_CANCELLED) return line_fail(line, LINE_CANCELLED);
    if (!complete) return line_fail(line, LINE_TIMEOUT);
    if (!frame_receiver_crc_ok(frame)) return line_fail(line, LINE_BAD_CRC);
    return 0;
}

int get_line_char(LineModule& line, int at_least, int expected) {
    for (;;) {
        // What has come is taken before the clock is asked.
        const int byte = line_port_take_byte(line);
        if (byte >= 0) return byte;
        if (!frame_timer_running(&line.timer)) return -1;
        const int status = line_port_wait(line, line.timer, at_least, expected);
        if (status == LINE_PORT_CANCELLED) return LINE_PORT_CANCELLED;
        if (status == LINE_PORT_UNUSABLE) return -1;
    }
}
