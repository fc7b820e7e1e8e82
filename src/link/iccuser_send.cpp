// Our turn: assembling frames, sending them with their acknowledgement, and the turnaround
// when the peer answers our last frame with its own first one.
#include "iccuser.h"
#include "iccuser_port.h"
#include "iccuser_verdict.h"

static constexpr int SEND_ATTEMPTS = 3;

// Sends the frame assembled so far and empties the buffer. 0 or -1.
static int flush_send_buffer(LineModule& line) {
    const int status = send_data_frame(line, line.send_buffer, line.send_length);
    line.send_length = 0;
    return status;
}

// Sends a frame that line_write filled; the peer's answer to the next one is due sooner.
static int send_filled_frame(LineModule& line) {
    const int status = flush_send_buffer(line);
    line.line_timeout = LINE_TIMEOUT_FRAME;
    return status;
}

int line_write(LineModule& line, const uint8_t* data, int count) {
    if (line.line_state != 'T') return line_fail(line, LINE_WRONG_STATE);
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        const bool pair = line_needs_escape(byte);
        // An escape pair never spans two frames.
        if (pair && line.send_length == FRAME_DATA_MAX - 1 && send_filled_frame(line) != 0) {
            return -1;
        }
        if (pair) {
            line.send_buffer[line.send_length++] = LINE_DLE;
            line.send_buffer[line.send_length++] = byte ^ 0x40;
        } else {
            line.send_buffer[line.send_length++] = byte;
        }
        if (line.send_length == FRAME_DATA_MAX && send_filled_frame(line) != 0) return -1;
    }
    return 0;
}

int line_end_send(LineModule& line) {
    if (line.line_state != 'T') return line_fail(line, LINE_WRONG_STATE);
    line.line_state = 'x';
    if (flush_send_buffer(line) != 0) return -1;
    if (line.line_state != 'y') {
        line.line_state = 'R';
        line.line_timeout = LINE_TIMEOUT_TURN;
    }
    return 0;
}

int send_data_frame(LineModule& line, const uint8_t* data, int length) {
    const uint8_t seq = line.line_seq;
    const bool last = line.line_state == 'x';
    line.last_sent_seq = seq;
    uint8_t frame[FRAME_BYTES_MAX];
    const int frame_length = build_frame(seq, data, length, last, frame);
    FrameReceiver answer;
    const Verdict verdict =
        line_exchange(line, frame, frame_length, SEND_ATTEMPTS, SEND_VERDICTS, seq, &answer);
    switch (verdict) {
        case VERDICT_SUCCESS:
            // After the last frame of a turn the number stays, so that the peer's first
            // frame takes the next one.
            if (!last) line.line_seq = line_successor(seq);
            return 0;
        case VERDICT_TURNAROUND:
            return accept_data_frame(line, answer);
        default:
            return exchange_failed(line, verdict, LINE_NO_ACK);
    }
}

void send_control_frame(LineModule& line, uint8_t code, uint8_t seq) {
    uint8_t frame[CONTROL_FRAME_BYTES];
    build_control_frame(code, seq, frame);
    line_port_write(line, frame, CONTROL_FRAME_BYTES);
}
