// Collecting one frame from the bytes of the line, as a table of phases.
#include <algorithm>
#include <cstring>

#include "iccuser.h"

namespace {

enum ByteClass : uint8_t { BYTE_SOH, BYTE_ETX, BYTE_OTHER, BYTE_CLASSES };

enum Action : uint8_t {
    IGNORE,     // pass the byte over
    START,      // a frame starts: forget the body collected so far
    TAKE_SEQ,   // the sequence number
    APPEND,     // a body byte
    TAKE_LOW,   // first CRC byte
    TAKE_HIGH,  // second CRC byte
};

struct Step {
    Action action;
    FramePhase next;
};

// What each byte does in each phase. Only an SOH starts a frame; the byte after it is the
// sequence number whatever its value, and so are the two bytes after ETX the CRC.
constexpr Step STEPS[FRAME_COMPLETE + 1][BYTE_CLASSES] = {
    /* FRAME_HUNT */ {{START, FRAME_SEQ}, {IGNORE, FRAME_HUNT}, {IGNORE, FRAME_HUNT}},
    /* FRAME_SEQ */ {{TAKE_SEQ, FRAME_BODY}, {TAKE_SEQ, FRAME_BODY}, {TAKE_SEQ, FRAME_BODY}},
    /* FRAME_BODY */ {{START, FRAME_SEQ}, {IGNORE, FRAME_CRC_LOW}, {APPEND, FRAME_BODY}},
    /* FRAME_CRC_LOW */
    {{TAKE_LOW, FRAME_CRC_HIGH}, {TAKE_LOW, FRAME_CRC_HIGH}, {TAKE_LOW, FRAME_CRC_HIGH}},
    /* FRAME_CRC_HIGH */
    {{TAKE_HIGH, FRAME_COMPLETE}, {TAKE_HIGH, FRAME_COMPLETE}, {TAKE_HIGH, FRAME_COMPLETE}},
    /* FRAME_COMPLETE */
    {{IGNORE, FRAME_COMPLETE}, {IGNORE, FRAME_COMPLETE}, {IGNORE, FRAME_COMPLETE}},
};

ByteClass class_of(uint8_t byte) {
    return byte == LINE_SOH ? BYTE_SOH : byte == LINE_ETX ? BYTE_ETX : BYTE_OTHER;
}

}  // namespace

bool frame_receiver_feed(FrameReceiver* rx, uint8_t byte) {
    const Step step = STEPS[rx->phase][class_of(byte)];
    rx->phase = step.next;
    switch (step.action) {
        case IGNORE:
            break;
        case START:
            rx->length = 0;
            break;
        case TAKE_SEQ:
            rx->seq = byte;
            break;
        case APPEND:
            if (rx->length == FRAME_COLLECT_MAX) {
                // Too long for any frame: noise. Wait for the next SOH.
                rx->length = 0;
                rx->phase = FRAME_HUNT;
                break;
            }
            rx->data[rx->length++] = byte;
            break;
        case TAKE_LOW:
            rx->crc_low = byte;
            break;
        case TAKE_HIGH:
            rx->crc_high = byte;
            break;
    }
    return rx->phase == FRAME_COMPLETE;
}

int frame_receiver_take(FrameReceiver* rx, const uint8_t* bytes, int count) {
    int at = 0;
    while (at < count && rx->phase != FRAME_COMPLETE) {
        if (rx->phase == FRAME_BODY) {
            // Body bytes up to the next SOH or ETX, as far as the body has room: the byte
            // that would overflow it goes through the table like the rest.
            int end = at;
            const int room = std::min(count, at + FRAME_COLLECT_MAX - rx->length);
            while (end < room && bytes[end] != LINE_SOH && bytes[end] != LINE_ETX) ++end;
            std::memcpy(rx->data + rx->length, bytes + at, static_cast<std::size_t>(end - at));
            rx->length += end - at;
            at = end;
            if (at == count) break;
        }
        frame_receiver_feed(rx, bytes[at++]);
    }
    return at;
}

int frame_receiver_missing(const FrameReceiver* rx) {
    // SOH, SEQ, ETX and two CRC bytes make the shortest frame.
    constexpr int MISSING[FRAME_COMPLETE + 1] = {5, 4, 3, 2, 1, 0};
    return MISSING[rx->phase];
}

int frame_receiver_taken(const FrameReceiver* rx) {
    // SOH, SEQ, the body, ETX and the CRC bytes, as far as each phase has come.
    constexpr int FRAMING[FRAME_COMPLETE + 1] = {0, 1, 2, 3, 4, 5};
    return FRAMING[rx->phase] + rx->length;  // no body is kept while hunting
}

bool frame_receiver_crc_ok(const FrameReceiver* rx) {
    // The CRC run on through ETX and both received CRC bytes ends at 0 for a good frame.
    const uint8_t tail[3] = {LINE_ETX, rx->crc_low, rx->crc_high};
    uint16_t crc = crc16_arc(&rx->seq, 1);
    crc = crc16_arc(rx->data, static_cast<std::size_t>(rx->length), crc);
    return rx->phase == FRAME_COMPLETE && crc16_arc(tail, 3, crc) == 0;
}
