// Line protocol, the parts without a line: CRC-16/ARC, frames as built and as collected
// from the line, transparency and the sequence numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "line_golden.h"
#include "link/iccuser.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(LineCrc, KnownAnswers) {
    for (const line_golden::CrcAnswer& c : line_golden::CRC_ANSWERS) {
        const Bytes input = bytes_of(c.input);
        EXPECT_EQ(crc16_arc(input.data(), input.size()), c.crc) << c.input;
    }
    EXPECT_EQ(CRC16_ARC_TABLE[0], 0x0000);
    EXPECT_EQ(CRC16_ARC_TABLE[1], 0xC0C1);
    EXPECT_EQ(CRC16_ARC_TABLE[2], 0xC181);
    EXPECT_EQ(CRC16_ARC_TABLE[3], 0x0140);
    EXPECT_EQ(CRC16_ARC_TABLE[255], 0x4040);
}

TEST(LineCrc, ContinuesAcrossPiecesAndChecksToZero) {
    const Bytes text = bytes_of("123456789");
    const uint16_t first = crc16_arc(text.data(), 4);
    EXPECT_EQ(crc16_arc(text.data() + 4, 5, first), 0xBB3D);
    const uint8_t crc_bytes[2] = {0x3D, 0xBB};
    EXPECT_EQ(crc16_arc(crc_bytes, 2, 0xBB3D), 0);
}

TEST(LineSeq, WrapsBothWays) {
    EXPECT_EQ(line_successor(0x20), 0x21);
    EXPECT_EQ(line_successor(0xFE), 0xFF);
    EXPECT_EQ(line_successor(0xFF), 0x20);
    EXPECT_EQ(line_predecessor(0x21), 0x20);
    EXPECT_EQ(line_predecessor(0x20), 0xFF);
}

TEST(LineFrames, GoldenFrames) {
    uint8_t control[CONTROL_FRAME_BYTES];
    build_control_frame(LINE_ACK, 0x20, control);
    EXPECT_EQ(Bytes(control, control + 6), bytes_of(line_golden::FRAME_ANSWERS[2].frame));
    build_control_frame(LINE_NAK, 0x20, control);
    EXPECT_EQ(Bytes(control, control + 6), bytes_of(line_golden::FRAME_ANSWERS[3].frame));

    for (const line_golden::FrameAnswer& g : line_golden::FRAME_ANSWERS) {
        const Bytes data = bytes_of(g.escaped);
        uint8_t frame[FRAME_BYTES_MAX];
        const int length =
            build_frame(g.seq, data.data(), static_cast<int>(data.size()), g.eot, frame);
        EXPECT_EQ(Bytes(frame, frame + length), bytes_of(g.frame)) << std::hex << int{g.seq};
    }
}

TEST(LineFrames, FullFrameCarriesCrcOverEverythingFromSeq) {
    uint8_t data[FRAME_DATA_MAX];
    for (int i = 0; i < FRAME_DATA_MAX; ++i) data[i] = static_cast<uint8_t>('A' + i % 26);
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(0x7F, data, FRAME_DATA_MAX, true, frame);
    ASSERT_EQ(length, FRAME_BYTES_MAX);
    EXPECT_EQ(frame[0], LINE_SOH);
    EXPECT_EQ(frame[1], 0x7F);
    EXPECT_EQ(std::memcmp(frame + 2, data, FRAME_DATA_MAX), 0);
    EXPECT_EQ(frame[130], LINE_EOT);
    EXPECT_EQ(frame[131], LINE_ETX);
    EXPECT_EQ(crc16_arc(frame + 1, FRAME_BYTES_MAX - 1), 0);
}

// Feeds bytes to a fresh receiver; the number of bytes taken until the frame completed
// (or all of them).
int feed_all(FrameReceiver* rx, const Bytes& bytes) {
    int taken = 0;
    for (uint8_t byte : bytes) {
        ++taken;
        if (frame_receiver_feed(rx, byte)) break;
    }
    return taken;
}

// A frame of any body length, CRC included.
Bytes frame_of(uint8_t seq, const Bytes& body) {
    // Sized at once: GCC 12 at -O3 takes an insert behind a two-byte start for an overflow.
    Bytes frame(2 + body.size());
    frame[0] = LINE_SOH;
    frame[1] = seq;
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    frame.push_back(LINE_ETX);
    const uint16_t crc = crc16_arc(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

Bytes join(const Bytes& a, const Bytes& b) {
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

TEST(LineReceiver, CollectsAFrameAndChecksItsCrc) {
    const Bytes frame = frame_of(0x33, {'a', 'b', 0x10, 0x41});
    FrameReceiver rx;
    EXPECT_EQ(feed_all(&rx, frame), static_cast<int>(frame.size()));
    ASSERT_EQ(rx.phase, FRAME_COMPLETE);
    EXPECT_EQ(rx.seq, 0x33);
    EXPECT_EQ(Bytes(rx.data, rx.data + rx.length), (Bytes{'a', 'b', 0x10, 0x41}));
    EXPECT_TRUE(frame_receiver_crc_ok(&rx));

    Bytes damaged = frame;
    damaged[3] ^= 0x08;
    FrameReceiver bad;
    feed_all(&bad, damaged);
    EXPECT_EQ(bad.phase, FRAME_COMPLETE);
    EXPECT_FALSE(frame_receiver_crc_ok(&bad));
}

TEST(LineReceiver, CountsTheFramesBytesFromItsSoh) {
    // What the receive loop expects of the next frame: as many bytes as this one took.
    const Bytes noise = {'x', LINE_ETX};
    const Bytes frame = frame_of(0x21, {'a', 'b', 'c'});
    FrameReceiver rx;
    for (uint8_t byte : noise) frame_receiver_feed(&rx, byte);
    EXPECT_EQ(frame_receiver_taken(&rx), 0);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame_receiver_feed(&rx, frame[i]);
        EXPECT_EQ(frame_receiver_taken(&rx), static_cast<int>(i + 1)) << i;
    }
    EXPECT_EQ(rx.phase, FRAME_COMPLETE);
}

TEST(LineReceiver, FrameStartsOnlyAtSoh) {
    // Noise holding ETX before the frame must not end a frame: the real SOH that follows
    // would otherwise be taken as a CRC byte.
    const Bytes frame = frame_of(0x21, {'o', 'k'});
    FrameReceiver rx;
    feed_all(&rx, join({'z', LINE_ETX, 0x7E}, frame));
    ASSERT_EQ(rx.phase, FRAME_COMPLETE);
    EXPECT_EQ(rx.seq, 0x21);
    EXPECT_EQ(rx.length, 2);
    EXPECT_TRUE(frame_receiver_crc_ok(&rx));
}

TEST(LineReceiver, SohInsideTheBodyStartsAfresh) {
    const Bytes frame = frame_of(0x22, {'n', 'e', 'w'});
    FrameReceiver rx;
    feed_all(&rx, join({LINE_SOH, 0x21, 'o', 'l', 'd'}, frame));
    ASSERT_EQ(rx.phase, FRAME_COMPLETE);
    EXPECT_EQ(rx.seq, 0x22);
    EXPECT_EQ(Bytes(rx.data, rx.data + rx.length), bytes_of("new"));
    EXPECT_TRUE(frame_receiver_crc_ok(&rx));
}

TEST(LineReceiver, SeqAndCrcBytesMayHoldControlValues) {
    // The byte after SOH and the two after ETX are taken whatever they are.
    FrameReceiver rx;
    feed_all(&rx, {LINE_SOH, LINE_ETX, 'q', LINE_ETX, LINE_SOH, LINE_ETX});
    ASSERT_EQ(rx.phase, FRAME_COMPLETE);
    EXPECT_EQ(rx.seq, LINE_ETX);
    EXPECT_EQ(rx.length, 1);
    EXPECT_EQ(rx.crc_low, LINE_SOH);
    EXPECT_EQ(rx.crc_high, LINE_ETX);
}

TEST(LineReceiver, OverlongBodyIsDroppedUntilTheNextSoh) {
    Bytes noise = {LINE_SOH, 0x20};
    noise.insert(noise.end(), FRAME_COLLECT_MAX + 1, 'x');
    noise.push_back(LINE_ETX);  // no frame may end here
    noise.push_back('c');
    noise.push_back('c');
    const Bytes frame = frame_of(0x24, {'y'});
    FrameReceiver rx;
    feed_all(&rx, join(noise, frame));
    ASSERT_EQ(rx.phase, FRAME_COMPLETE);
    EXPECT_EQ(rx.seq, 0x24);
    EXPECT_EQ(rx.length, 1);
    EXPECT_TRUE(frame_receiver_crc_ok(&rx));

    // A body of exactly the collecting limit is still a frame (the caller judges it).
    FrameReceiver longest;
    Bytes body(FRAME_COLLECT_MAX, 'x');
    feed_all(&longest, frame_of(0x25, body));
    EXPECT_EQ(longest.phase, FRAME_COMPLETE);
    EXPECT_EQ(longest.length, FRAME_COLLECT_MAX);
}

TEST(LineReceiver, TakingRunsEqualsFeedingByteByByte) {
    // The receive loop hands the receiver what the line holds in pieces of any size: each
    // piece must leave the receiver as byte-by-byte feeding does, and stop at the frame's
    // end, leaving the next frame's bytes to the next receiver.
    Bytes overlong = {LINE_SOH, 0x20};
    overlong.insert(overlong.end(), FRAME_COLLECT_MAX + 1, 'x');
    const Bytes streams[] = {
        join({'z', LINE_ETX, 0x7E}, frame_of(0x21, {'o', 'k'})),
        join({LINE_SOH, 0x21, 'o', 'l', 'd'}, frame_of(0x22, bytes_of("new"))),
        {LINE_SOH, LINE_ETX, 'q', LINE_ETX, LINE_SOH, LINE_ETX, 'n', 'e', 'x', 't'},
        join(join(overlong, {LINE_ETX, 'c', 'c'}), frame_of(0x24, {'y'})),
        frame_of(0x25, Bytes(FRAME_COLLECT_MAX, 'x')),
        join(frame_of(0x26, Bytes(FRAME_DATA_MAX, 'd')), frame_of(0x27, {'e'})),
        join({LINE_SOH, 0x28}, Bytes(40, 'p')),  // cut short
    };
    for (const Bytes& stream : streams) {
        FrameReceiver one_by_one;
        const int fed = feed_all(&one_by_one, stream);
        for (int piece : {1, 2, 7, 64, 1000}) {
            FrameReceiver rx;
            int taken = 0;
            while (taken < static_cast<int>(stream.size()) && rx.phase != FRAME_COMPLETE) {
                const int n = std::min(piece, static_cast<int>(stream.size()) - taken);
                const int took = frame_receiver_take(&rx, stream.data() + taken, n);
                EXPECT_TRUE(took == n || rx.phase == FRAME_COMPLETE) << piece;
                taken += took;
            }
            EXPECT_EQ(taken, fed) << piece;
            EXPECT_EQ(rx.phase, one_by_one.phase) << piece;
            EXPECT_EQ(rx.seq, one_by_one.seq) << piece;
            EXPECT_EQ(Bytes(rx.data, rx.data + rx.length),
                      Bytes(one_by_one.data, one_by_one.data + one_by_one.length))
                << piece;
            EXPECT_EQ(rx.crc_low, one_by_one.crc_low) << piece;
            EXPECT_EQ(rx.crc_high, one_by_one.crc_high) << piece;
        }
    }
}

TEST(LineTransparency, EscapedBytesAndEot) {
    struct Case {
        Bytes data;
        int result;  // plain bytes, or -1
        Bytes plain;
        bool eot;
    };
    const Case cases[] = {
        {{0x10, 0x41, 'a', 0x10, 0x50}, 2 + 1, {0x01, 'a', 0x10}, false},
        {{'a', 0x04}, 1, {'a'}, true},
        {{0x04}, 0, {}, true},
        {{0x10, 0x43, 0x10, 0x44, 0x10, 0x46, 0x10, 0x55}, 4, {0x03, 0x04, 0x06, 0x15}, false},
        {{'a', 0x10}, -1, {}, false},  // a DLE without its byte
    };
    for (const Case& c : cases) {
        uint8_t out[FRAME_DATA_MAX];
        bool eot = false;
        const int n = unescape_frame_data(c.data.data(), static_cast<int>(c.data.size()), out,
                                          FRAME_DATA_MAX, &eot);
        ASSERT_EQ(n, c.result);
        if (n < 0) continue;
        EXPECT_EQ(Bytes(out, out + n), c.plain);
        EXPECT_EQ(eot, c.eot);
    }
    for (int byte = 0; byte < 256; ++byte) {
        const bool special = byte == 0x01 || byte == 0x03 || byte == 0x04 || byte == 0x06 ||
                             byte == 0x10 || byte == 0x15;
        EXPECT_EQ(line_needs_escape(static_cast<uint8_t>(byte)), special) << byte;
    }
}

TEST(LineTransparency, PlainDataBeyondCapacityIsRefused) {
    const Bytes data(FRAME_ACCEPT_MAX, 'a');
    uint8_t out[FRAME_ACCEPT_MAX];
    bool eot = false;
    EXPECT_EQ(unescape_frame_data(data.data(), FRAME_ACCEPT_MAX, out, FRAME_DATA_MAX, &eot), -1);
    EXPECT_EQ(unescape_frame_data(data.data(), FRAME_DATA_MAX, out, FRAME_DATA_MAX, &eot),
              FRAME_DATA_MAX);
}

}  // namespace
