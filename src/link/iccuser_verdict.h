// What the line protocol does with each frame it receives while it waits: the verdict
// tables of the connect handshake, of sending a data frame and of receiving one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iccuser.h"

// What came back from receive_frame.
enum FrameKind : uint8_t {
    KIND_CANCELLED,  // the cancel key
    KIND_FAILED,     // time-out or bad CRC
    KIND_ACK,        // a one-byte frame holding ACK
    KIND_NAK,        // a one-byte frame holding NAK
    KIND_DATA,       // any other frame
};

// The received frame's number against the frame S being sent or last received.
enum SeqRelation : uint8_t { SEQ_SAME, SEQ_NEXT, SEQ_PREV, SEQ_OTHER, SEQ_ANY };

// Facts about the frame and the line that some verdicts depend on.
enum FrameFact : uint8_t {
    FACT_LAST_FRAME = 1,  // line_state is 'x': our frame is the last of our turn
    FACT_ENDS_EOT = 2,    // the frame's last data byte is a raw EOT
    FACT_TOO_LONG = 4,    // more than 129 data bytes
    FACT_OUR_LAST = 8,    // the frame's number is that of our last data frame
    FACT_WAITED = 16,     // the attempt before ended in a wait without sending
};

enum Verdict : uint8_t {
    VERDICT_CANCEL,      // fail; line_error stays -8
    VERDICT_RESEND,      // next attempt, sending our frame again
    VERDICT_WAIT,        // next attempt without sending anything
    VERDICT_SEND_NAK,    // ask for the expected frame with a NAK, next attempt
    VERDICT_ACK_AGAIN,   // acknowledge the frame already received again, next attempt
    VERDICT_SUCCESS,     // the frame answers ours / is the one expected
    VERDICT_TURNAROUND,  // the peer answers our last frame with its first data frame
    VERDICT_PROTOCOL,    // fail with line_error -1
    VERDICT_EXHAUSTED,   // every attempt was used up
};

// One row: the frame kind and number relation it matches (SEQ_ANY for every number), the
// facts that must hold and those that must not.
struct VerdictRow {
    FrameKind kind;
    SeqRelation seq;
    uint8_t when;
    uint8_t unless;
    Verdict verdict;
};

struct VerdictTable {
    const VerdictRow* rows;
    std::size_t size;
};

extern const VerdictTable CONNECT_VERDICTS;
extern const VerdictTable SEND_VERDICTS;
extern const VerdictTable RECEIVE_VERDICTS;

// Sets line_error to `error`; returns -1.
int line_fail(LineModule& line, int16_t error);

// Ends an exchange that did not succeed: line_error stays -8 after a cancel, becomes
// `exhausted` when every attempt was used up, -1 otherwise. Returns -1.
int exchange_failed(LineModule& line, Verdict verdict, int16_t exhausted);

// Takes the data frame the peer sent next after line_seq: stores its data and moves
// line_seq to its number; when it ended the peer's turn, acknowledges it at once and moves
// line_seq past it, else leaves the acknowledgement pending. Returns 0, or -1 with
// line_error -1 (nothing changed) when its data break the protocol.
int accept_data_frame(LineModule& line, const FrameReceiver& frame);

// The relation of `seq` to `reference`.
SeqRelation seq_relation(uint8_t seq, uint8_t reference);

// The kind of a receive_frame result (status and frame).
FrameKind frame_kind(const LineModule& line, int status, const FrameReceiver& frame);

// The facts of a received frame on the line as it stands.
uint8_t frame_facts(const LineModule& line, const FrameReceiver& frame);

// The verdict of the first matching row; VERDICT_PROTOCOL when none matches.
Verdict judge_frame(const VerdictTable& table, FrameKind kind, SeqRelation seq, uint8_t facts);

// Up to `attempts` rounds of: write `out` (when out_length > 0 and the last verdict was
// not to wait), receive a frame into `frame`, judge it against `table` with the numbers
// taken relative to `reference`, and act on the verdict (a NAK asks for reference + 1, an
// ACK answers reference). Returns the verdict that ended the rounds: VERDICT_SUCCESS,
// VERDICT_TURNAROUND, VERDICT_CANCEL, VERDICT_PROTOCOL or VERDICT_EXHAUSTED.
Verdict line_exchange(LineModule& line, const uint8_t* out, int out_length, int attempts,
                      const VerdictTable& table, uint8_t reference, FrameReceiver* frame);
