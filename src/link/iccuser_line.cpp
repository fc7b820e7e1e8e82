// The line's state, opening with the connect handshake, and closing.
#include "iccuser.h"
#include "iccuser_port.h"
#include "iccuser_verdict.h"

LineModule iccuser;

static constexpr int CONNECT_ATTEMPTS = 5;

ErrorCode line_error_code() {
    switch (iccuser.line_error) {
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
        default:
            return ERROR_LINE_INTERNAL;
    }
}

int line_fail(int16_t error) {
    iccuser.line_error = error;
    return -1;
}

int line_open(const char* port_text) {
    if (iccuser.line_state != 'I') return line_fail(LINE_WRONG_STATE);
    iccuser.ack_pending = false;
    iccuser.line_error = LINE_OK;
    // "COM1".."COM4": the digit after the first three characters.
    const char digit = port_text[0] && port_text[1] && port_text[2] ? port_text[3] : '\0';
    if (digit < '1' || digit > '4') return line_fail(LINE_PORT_DOWN);
    iccuser.g_comport = static_cast<int16_t>(digit - '0');
    iccuser.send_length = 0;
    iccuser.receive_read = iccuser.receive_fill = 0;
    iccuser.ring_empty = true;
    iccuser.last_frame_bytes = 0;
    if (line_port_check() != 0) return line_fail(LINE_PORT_DOWN);
    iccuser.open = true;
    iccuser.line_seq = LINE_SEQ_FIRST;
    iccuser.last_sent_seq = LINE_SEQ_FIRST;
    iccuser.line_timeout = LINE_TIMEOUT_TURN;
    line_port_settle();
    if (line_connect() != 0) {
        iccuser.line_state = 'I';
        return -1;
    }
    iccuser.line_state = 'T';
    iccuser.line_timeout = LINE_TIMEOUT_TURN;
    return 0;
}

int line_connect() {
    // The empty frame; the state is still 'I', so it carries no EOT.
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(iccuser.line_seq, nullptr, 0, false, frame);
    FrameReceiver answer;
    const Verdict verdict =
        line_exchange(frame, length, CONNECT_ATTEMPTS, CONNECT_VERDICTS, iccuser.line_seq, &answer);
    switch (verdict) {
        case VERDICT_SUCCESS:
            iccuser.line_seq = line_successor(iccuser.line_seq);
            return 0;
        default:
            return exchange_failed(verdict, LINE_NO_ACK);
    }
}

void line_close() {
    if (!iccuser.open) return;
    iccuser.open = false;
    iccuser.send_length = 0;
    iccuser.receive_read = iccuser.receive_fill = 0;
    frame_timer_stop(&iccuser.timer);
    iccuser.line_state = 'I';
}
