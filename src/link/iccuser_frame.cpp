// Building frames, the sequence numbers, and the transparency of frame data.
#include <cstring>

#include "iccuser.h"

uint8_t line_successor(uint8_t seq) {
    return seq == 0xFF ? LINE_SEQ_FIRST : static_cast<uint8_t>(seq + 1);
}

uint8_t line_predecessor(uint8_t seq) {
    return seq == LINE_SEQ_FIRST ? 0xFF : static_cast<uint8_t>(seq - 1);
}

// Appends ETX and the CRC of out[1..at) plus ETX, low byte first; returns the length.
static int close_frame(uint8_t* out, int at) {
    out[at++] = LINE_ETX;
    const uint16_t crc = crc16_arc(out + 1, static_cast<std::size_t>(at - 1));
    out[at++] = static_cast<uint8_t>(crc & 0xFF);
    out[at++] = static_cast<uint8_t>(crc >> 8);
    return at;
}

int build_frame(uint8_t seq, const uint8_t* data, int length, bool eot,
                uint8_t out[FRAME_BYTES_MAX]) {
    int at = 0;
    out[at++] = LINE_SOH;
    out[at++] = seq;
    for (int i = 0; i < length; ++i) out[at++] = data[i];
    if (eot) out[at++] = LINE_EOT;
    return close_frame(out, at);
}

void build_control_frame(uint8_t code, uint8_t seq, uint8_t out[CONTROL_FRAME_BYTES]) {
    out[0] = LINE_SOH;
    out[1] = seq;
    out[2] = code;
    close_frame(out, 3);
}

bool line_needs_escape(uint8_t byte) {
    switch (byte) {
        case LINE_SOH:
        case LINE_ETX:
        case LINE_EOT:
        case LINE_ACK:
        case LINE_DLE:
        case LINE_NAK:
            return true;
        default:
            return false;
    }
}

int unescape_frame_data(const uint8_t* data, int length, uint8_t* out, int capacity, bool* eot) {
    int count = 0;
    for (int i = 0; i < length;) {
        // A run of plain bytes goes over in one copy.
        int end = i;
        while (end < length && data[end] != LINE_EOT && data[end] != LINE_DLE) ++end;
        if (end - i > capacity - count) return -1;
        std::memcpy(out + count, data + i, static_cast<std::size_t>(end - i));
        count += end - i;
        i = end;
        if (i == length) break;
        if (data[i++] == LINE_EOT) {
            *eot = true;
            continue;
        }
        // The sender never splits a pair, so a DLE without its byte is a broken frame.
        if (i == length || count == capacity) return -1;
        out[count++] = data[i++] ^ 0x40;
    }
    return count;
}
