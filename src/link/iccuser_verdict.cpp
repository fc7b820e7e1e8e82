// The verdict tables: what a received frame means while the line waits for an answer.
#include "iccuser_verdict.h"

#include <iterator>

#include "iccuser_port.h"
#include "iccuser_trace.h"
#include "state/progress.h"

namespace {

constexpr uint8_t NONE = 0;

// The connect handshake waits for the answer to the empty frame S.
constexpr VerdictRow CONNECT_ROWS[] = {
    {KIND_CANCELLED, SEQ_ANY, NONE, NONE, VERDICT_CANCEL},
    {KIND_FAILED, SEQ_ANY, NONE, NONE, VERDICT_RESEND},
    {KIND_ACK, SEQ_SAME, NONE, NONE, VERDICT_SUCCESS},
    {KIND_NAK, SEQ_NEXT, NONE, NONE, VERDICT_SUCCESS},
    {KIND_NAK, SEQ_SAME, NONE, NONE, VERDICT_RESEND},
};

// Sending data frame S: prev is a late duplicate, next the peer's wish for the following
// frame. In the last frame of our turn (FACT_LAST_FRAME) the peer may answer with its own
// first frame, S + 1. A repeat of the last frame of the peer's previous turn means that
// our acknowledgement of it was lost. Our frame S may still be on its way, so the first
// repeat is waited out; when the peer repeats its frame again, S has not reached it whole
// (else it would have taken S as the acknowledgement) and goes again.
constexpr VerdictRow SEND_ROWS[] = {
    {KIND_CANCELLED, SEQ_ANY, NONE, NONE, VERDICT_CANCEL},
    {KIND_FAILED, SEQ_ANY, NONE, NONE, VERDICT_RESEND},
    {KIND_ACK, SEQ_SAME, NONE, NONE, VERDICT_SUCCESS},
    {KIND_ACK, SEQ_PREV, NONE, NONE, VERDICT_WAIT},
    {KIND_NAK, SEQ_NEXT, NONE, FACT_LAST_FRAME, VERDICT_SUCCESS},
    {KIND_NAK, SEQ_SAME, NONE, NONE, VERDICT_RESEND},
    {KIND_DATA, SEQ_ANY, FACT_TOO_LONG, NONE, VERDICT_PROTOCOL},
    {KIND_DATA, SEQ_NEXT, FACT_LAST_FRAME, NONE, VERDICT_TURNAROUND},
    {KIND_DATA, SEQ_PREV, FACT_ENDS_EOT, FACT_WAITED, VERDICT_WAIT},
    {KIND_DATA, SEQ_PREV, FACT_ENDS_EOT | FACT_WAITED, NONE, VERDICT_RESEND},
};

// Receiving the frame after S. A late ACK or NAK of our last frame (the peer's answer to a
// repeat of it) is passed over.
constexpr VerdictRow RECEIVE_ROWS[] = {
    {KIND_CANCELLED, SEQ_ANY, NONE, NONE, VERDICT_CANCEL},
    {KIND_FAILED, SEQ_ANY, NONE, NONE, VERDICT_SEND_NAK},
    {KIND_ACK, SEQ_ANY, FACT_OUR_LAST, NONE, VERDICT_WAIT},
    {KIND_NAK, SEQ_ANY, FACT_OUR_LAST, NONE, VERDICT_WAIT},
    {KIND_DATA, SEQ_ANY, FACT_TOO_LONG, NONE, VERDICT_PROTOCOL},
    {KIND_DATA, SEQ_NEXT, NONE, NONE, VERDICT_SUCCESS},
    {KIND_DATA, SEQ_SAME, NONE, FACT_ENDS_EOT, VERDICT_ACK_AGAIN},
};

}  // namespace

const VerdictTable CONNECT_VERDICTS = {CONNECT_ROWS, std::size(CONNECT_ROWS)};
const VerdictTable SEND_VERDICTS = {SEND_ROWS, std::size(SEND_ROWS)};
const VerdictTable RECEIVE_VERDICTS = {RECEIVE_ROWS, std::size(RECEIVE_ROWS)};

SeqRelation seq_relation(uint8_t seq, uint8_t reference) {
    if (seq == reference) return SEQ_SAME;
    if (seq == line_successor(reference)) return SEQ_NEXT;
    if (seq == line_predecessor(reference)) return SEQ_PREV;
    return SEQ_OTHER;
}

FrameKind frame_kind(const LineModule& line, int status, const FrameReceiver& frame) {
    if (status != 0) return line.line_error == LINE_CANCELLED ? KIND_CANCELLED : KIND_FAILED;
    if (frame.length == 1 && frame.data[0] == LINE_ACK) return KIND_ACK;
    if (frame.length == 1 && frame.data[0] == LINE_NAK) return KIND_NAK;
    return KIND_DATA;
}

uint8_t frame_facts(const LineModule& line, const FrameReceiver& frame) {
    uint8_t facts = 0;
    if (line.line_state == 'x') facts |= FACT_LAST_FRAME;
    if (frame.length > 0 && frame.data[frame.length - 1] == LINE_EOT) facts |= FACT_ENDS_EOT;
    if (frame.length > FRAME_ACCEPT_MAX) facts |= FACT_TOO_LONG;
    if (frame.seq == line.last_sent_seq) facts |= FACT_OUR_LAST;
    return facts;
}

Verdict judge_frame(const VerdictTable& table, FrameKind kind, SeqRelation seq, uint8_t facts) {
    for (std::size_t i = 0; i < table.size; ++i) {
        const VerdictRow& row = table.rows[i];
        if (row.kind != kind) continue;
        if (row.seq != SEQ_ANY && row.seq != seq) continue;
        if ((facts & row.when) != row.when || (facts & row.unless) != 0) continue;
        return row.verdict;
    }
    return VERDICT_PROTOCOL;
}

Verdict line_exchange(LineModule& line, const uint8_t* out, int out_length, int attempts,
                      const VerdictTable& table, uint8_t reference, FrameReceiver* frame) {
    bool send = out_length > 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (send) line_port_write(line, out, out_length);
        const bool waited = out_length > 0 && !send;
        send = out_length > 0;
        const int status = receive_frame(line, frame);
        const uint8_t facts = frame_facts(line, *frame) | (waited ? FACT_WAITED : 0);
        const Verdict verdict = judge_frame(table, frame_kind(line, status, *frame),
                                            seq_relation(frame->seq, reference), facts);
        trace_received_frame(line, status, *frame, verdict);
        switch (verdict) {
            case VERDICT_RESEND:
                progress_retry();
                break;
            case VERDICT_WAIT:
                send = false;
                break;
            case VERDICT_SEND_NAK:
                progress_retry();
                send_control_frame(line, LINE_NAK, line_successor(reference));
                break;
            case VERDICT_ACK_AGAIN:
                send_control_frame(line, LINE_ACK, reference);
                break;
            default:
                return verdict;
        }
    }
    return VERDICT_EXHAUSTED;
}

int exchange_failed(LineModule& line, Verdict verdict, int16_t exhausted) {
    switch (verdict) {
        case VERDICT_CANCEL:
            return -1;
        case VERDICT_EXHAUSTED:
            return line_fail(line, exhausted);
        default:
            return line_fail(line, LINE_PROTOCOL);
    }
}
