// The peer's turn: receiving frames, acknowledging them, and delivering their data.
#include "iccuser.h"
#include "iccuser_port.h"
#include "iccuser_verdict.h"
#include "state/face.h"

static constexpr int RECEIVE_ATTEMPTS = 3;

int line_read(uint8_t* buffer, int count) {
    if (iccuser.line_state != 'R' && iccuser.line_state != 'y') {
        return line_fail(LINE_WRONG_STATE);
    }
    if (count < 1 || count > FRAME_DATA_MAX) return line_fail(LINE_PROTOCOL);
    int delivered = 0;
    for (;;) {
        while (delivered < count && iccuser.receive_read < iccuser.receive_fill) {
            buffer[delivered++] = iccuser.receive_buffer[iccuser.receive_read++];
        }
        const bool remaining = iccuser.receive_read < iccuser.receive_fill;
        if (!remaining) iccuser.receive_read = iccuser.receive_fill = 0;
        if (remaining || delivered == count) return delivered;
        if (iccuser.line_state == 'y') {
            // The peer's turn is over once its last byte has been delivered.
            iccuser.line_state = 'T';
            iccuser.line_timeout = LINE_TIMEOUT_TURN;
            return delivered;
        }
        if (receive_data_frame() != 0) return -1;
        iccuser.line_timeout = LINE_TIMEOUT_FRAME;
    }
}

int receive_data_frame() {
    const uint8_t seq = iccuser.line_seq;
    // A frame is acknowledged only once its data have been taken and the next is wanted,
    // which paces the peer by our speed.
    if (iccuser.ack_pending) {
        send_control_frame(LINE_ACK, seq);
        iccuser.ack_pending = false;
    }
    FrameReceiver frame;
    const Verdict verdict =
        line_exchange(nullptr, 0, RECEIVE_ATTEMPTS, RECEIVE_VERDICTS, seq, &frame);
    switch (verdict) {
        case VERDICT_SUCCESS:
            return accept_data_frame(frame);
        default:
            return exchange_failed(verdict, LINE_NO_FRAME);
    }
}

int accept_data_frame(const FrameReceiver& frame) {
    if (store_received(frame.data, frame.length) != 0) return -1;
    iccuser.line_seq = frame.seq;
    if (iccuser.line_state == 'y') {
        // The peer's last frame is acknowledged at once: our turn comes next.
        send_control_frame(LINE_ACK, iccuser.line_seq);
        iccuser.line_seq = line_successor(iccuser.line_seq);
    } else {
        iccuser.ack_pending = true;
    }
    return 0;
}

int store_received(const uint8_t* data, int length) {
    uint8_t plain[FRAME_DATA_MAX];
    bool eot = false;
    const int count =
        unescape_frame_data(data, length, plain, FRAME_DATA_MAX - iccuser.receive_fill, &eot);
    if (count < 0) return line_fail(LINE_PROTOCOL);
    for (int i = 0; i < count; ++i) iccuser.receive_buffer[iccuser.receive_fill++] = plain[i];
    if (eot) iccuser.line_state = 'y';
    return 0;
}

int receive_frame(FrameReceiver* frame) {
    iccuser.line_error = LINE_OK;
    if (cancel_requested() != 0) return line_fail(LINE_CANCELLED);
    *frame = FrameReceiver{};
    frame_timer_start(&iccuser.timer, iccuser.line_timeout);
    bool complete = false;
    int byte = 0;
    while (!complete) {
        const int missing = frame_receiver_missing(frame);
        byte = get_line_char(missing, iccuser.last_frame_bytes - frame_receiver_taken(frame));
        if (byte < 0) break;
        complete = frame_receiver_feed(frame, static_cast<uint8_t>(byte));
    }
    frame_timer_stop(&iccuser.timer);
    if (complete) iccuser.last_frame_bytes = frame_receiver_taken(frame);
    if (byte == LINE_PORT_CANCELLED) return line_fail(LINE_CANCELLED);
    if (!complete) return line_fail(LINE_TIMEOUT);
    if (!frame_receiver_crc_ok(frame)) return line_fail(LINE_BAD_CRC);
    return 0;
}

int get_line_char(int at_least, int expected) {
    for (;;) {
        // What has come is taken before the clock is asked.
        const int byte = line_port_take_byte();
        if (byte >= 0) return byte;
        if (!frame_timer_running(&iccuser.timer)) return -1;
        const int status = line_port_wait(iccuser.timer, at_least, expected);
        if (status == LINE_PORT_CANCELLED) return LINE_PORT_CANCELLED;
        if (status == LINE_PORT_UNUSABLE) return -1;
    }
}
