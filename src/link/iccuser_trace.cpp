/*
 * Turns sent and received frames into line trace entries, the received ones with their verdict,
 * and does nothing while the trace is off.
 */
#include "iccuser_trace.h"

#include "state/line_trace.h"

namespace {

// Indexed by Verdict value, so the order must follow that enum.
const char* const VERDICT_NAMES[] = {
    "cancel",  "resend",     "wait",     "send-nak",  "ack-again",
    "success", "turnaround", "protocol", "exhausted",
};

}  // namespace

void trace_sent_frame(const uint8_t* bytes, int count) {
    if (!line_trace_on() || count < 2) return;
    // A data frame with a one-byte body is as long as a control frame, so the body byte decides.
    if (count == CONTROL_FRAME_BYTES && (bytes[2] == LINE_ACK || bytes[2] == LINE_NAK)) {
        line_trace_frame('>', bytes[2] == LINE_ACK ? "ack" : "nak", bytes[1], nullptr, 0, nullptr);
        return;
    }
    // SOH, SEQ, the body (data and perhaps EOT), ETX and two CRC bytes.
    const int body = count - 5;
    line_trace_frame('>', "data", bytes[1], bytes + 2, body > 0 ? body : 0, nullptr);
}

void trace_received_frame(const LineModule& line, int status, const FrameReceiver& frame,
                          Verdict verdict) {
    if (!line_trace_on()) return;
    const char* name = VERDICT_NAMES[verdict];
    // A failed receive can leave a partial frame, so its number and body are withheld; an unusable
    // port also shows as a time-out.
    if (status != 0) {
        const char* what = line.line_error == LINE_CANCELLED ? "cancel"
                           : line.line_error == LINE_BAD_CRC ? "bad-crc"
                                                             : "time-out";
        line_trace_frame('<', what, -1, nullptr, 0, name);
        return;
    }
    // With status 0, whatever is not ACK or NAK is KIND_DATA.
    const FrameKind kind = frame_kind(line, status, frame);
    const char* what = kind == KIND_ACK ? "ack" : kind == KIND_NAK ? "nak" : "data";
    line_trace_frame('<', what, frame.seq, frame.data, kind == KIND_DATA ? frame.length : 0, name);
}
