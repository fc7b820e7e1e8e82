// The line's state, opening with the connect handshake, and closing.
#include "iccuser.h"
#include "iccuser_port.h"
#include "iccuser_verdict.h"

static constexpr int CONNECT_ATTEMPTS = 5;

ErrorCode line_error_code(const LineModule& line) {
    switch (line.line_error) {
        case LINE_PROTOCOL:
            return ERROR_LINE_PROTOCOL;
        case LINE_NO_FRAME:
            return ERROR_LINE_READ;
        case LINE_NO_ACK:
            return ERROR_LINE_WRITE;
        case LINE_NO_MEMORY:
            return ERROR_LINE_NO_MEMORY;
        case LINE_PORT_DOWN:
            return ERROR_LINE_DOWN;
        case LINE_CANCELLED:
            return ERROR_LINE_CANCELLED;
        // LINE_WRONG_STATE ends up here along with the internal time-out and CRC values, and so
        // does LINE_OK, so the result means something only after a failure.
        default:
            return ERROR_LINE_INTERNAL;
    }
}

// Returns -1 so that a caller can record the error and leave in one statement.
int line_fail(LineModule& line, int16_t error) {
    line.line_error = error;
    return -1;
}

int line_open(LineModule& line, const char* port_text) {
    // A refused call alters line_error alone; a line in use keeps its turn, sequence number and
    // buffers.
    if (line.line_state != 'I') return line_fail(line, LINE_WRONG_STATE);
    line.ack_pending = false;
    line.line_error = LINE_OK;
    // "COM1".."COM4": the digit after the first three characters.
    const char digit = port_text[0] && port_text[1] && port_text[2] ? port_text[3] : '\0';
    // Only the fourth character counts: "COM3" gives port 3, while a text shorter than four
    // characters leaves digit at '\0' and fails here.
    if (digit < '1' || digit > '4') return line_fail(line, LINE_PORT_DOWN);
    line.g_comport = static_cast<int16_t>(digit - '0');
    line.send_length = 0;
    line.receive_read = line.receive_fill = 0;
    line_port_forget_input(line);
    line.last_frame_bytes[0] = line.last_frame_bytes[1] = 0;
    if (line_port_check(line) != 0) return line_fail(line, LINE_PORT_DOWN);
    // Set before the handshake, so after a failed one line_close still clears the buffers and
    // timer although line_state is 'I'.
    line.open = true;
    line.line_seq = LINE_SEQ_FIRST;
    line.last_sent_seq = LINE_SEQ_FIRST;
    line.line_timeout = LINE_TIMEOUT_TURN;
    line_port_settle();
    if (line_connect(line) != 0) {
        line.line_state = 'I';
        return -1;
    }
    line.line_state = 'T';
    line.line_timeout = LINE_TIMEOUT_TURN;
    return 0;
}

int line_connect(LineModule& line) {
    // The empty frame; the state is still 'I', so it carries no EOT.
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(line.line_seq, nullptr, 0, false, frame);
    FrameReceiver answer;
    const Verdict verdict = line_exchange(line, frame, length, CONNECT_ATTEMPTS, CONNECT_VERDICTS,
                                          line.line_seq, &answer);
    switch (verdict) {
        case VERDICT_SUCCESS:
            // The empty frame used up a number: after connecting with 0x20, the first data frame
            // goes out as 0x21.
            line.line_seq = line_successor(line.line_seq);
            return 0;
        default:
            return exchange_failed(line, verdict, LINE_NO_ACK);
    }
}

// Leaves line_error alone, so line_error_code can still report a failure after closing.
void line_close(LineModule& line) {
    if (!line.open) return;
    line.open = false;
    line.send_length = 0;
    line.receive_read = line.receive_fill = 0;
    line_port_forget_input(line);
    frame_timer_stop(&line.timer);
    line.line_state = 'I';
}
