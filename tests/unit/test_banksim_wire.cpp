// The bank's frames against the known answers of the line, and its collector against the
// noise a line brings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tools/banksim/banksim_wire.h"
#include "line_golden.h"

namespace {

// Feeds one collector byte by byte, so what it holds between frames carries over from one frame to
// the next, as on a real line. Frames come back in the order they were completed; bytes that never
// complete a frame add nothing.
std::vector<WireFrame> collect(const std::string& bytes) {
    WireCollector collector;
    std::vector<WireFrame> frames;
    for (const char c : bytes) {
        WireFrame frame;
        if (wire_collect(&collector, static_cast<uint8_t>(c), &frame)) frames.push_back(frame);
    }
    return frames;
}

TEST(BanksimWire, CrcAndFramesGiveTheKnownAnswers) {
    for (const line_golden::CrcAnswer& c : line_golden::CRC_ANSWERS)
        EXPECT_EQ(wire_crc(c.input), c.crc) << c.input;
    // The second argument is the CRC so far, so "1234" and then "56789" must give the known check
    // value of "123456789".
    EXPECT_EQ(wire_crc("56789", wire_crc("1234")), 0xBB3D);  // continued across pieces

    for (const line_golden::FrameAnswer& g : line_golden::FRAME_ANSWERS) {
        SCOPED_TRACE(testing::Message() << std::hex << int{g.seq} << " " << g.escaped.size());
        EXPECT_EQ(wire_frame(g.seq, g.escaped, g.eot), g.frame);
        const std::vector<WireFrame> taken = collect(g.frame);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].seq, g.seq);
        // The collector hands over the body as sent: escape pairs stay in place and the EOT, when
        // there is one, is its last byte.
        EXPECT_EQ(taken[0].body, g.escaped + (g.eot ? "\x04" : ""));
        EXPECT_TRUE(taken[0].crc_ok);
        // Everything after the SOH, the two CRC bytes included, runs to zero. This holds only
        // while the CRC covers SEQ to ETX and is sent low byte first.
        EXPECT_EQ(wire_crc(g.frame.substr(1)), 0);
    }
    EXPECT_EQ(wire_control(WIRE_ACK, 0x20), line_golden::FRAME_ANSWERS[2].frame);
    EXPECT_EQ(wire_control(WIRE_NAK, 0x20), line_golden::FRAME_ANSWERS[3].frame);
}

TEST(BanksimWire, EscapesExactlyTheSixBytesAndUndoesThePairs) {
    std::string plain;
    std::string escaped;
    for (const line_golden::EscapeAnswer& e : line_golden::ESCAPE_ANSWERS) {
        plain += static_cast<char>(e.plain);
        escaped += e.pair;
    }
    int count = 0;
    // Counting over all 256 values catches a byte that is escaped needlessly, which the loop over
    // the table's own bytes could not show.
    for (int byte = 0; byte < 256; ++byte) count += wire_escaped(static_cast<uint8_t>(byte));
    EXPECT_EQ(count, 6);
    for (const char c : plain) EXPECT_TRUE(wire_escaped(static_cast<uint8_t>(c))) << int{c};

    struct Case {
        std::string body;
        int status;
        std::string plain;
        bool eot;
    };
    // The limit is 128 bytes of plain data. A closing EOT is not counted, so 128 bytes and an EOT
    // pass while 129 bytes are refused.
    const Case cases[] = {
        {escaped, 0, plain, false},
        {"ab\x04", 0, "ab", true},
        {"\x04", 0, "", true},
        {"a\x10", -1, "", false},  // a DLE without its byte
        {std::string(128, 'x'), 0, std::string(128, 'x'), false},
        {std::string(128, 'x') + "\x04", 0, std::string(128, 'x'), true},
        {std::string(129, 'x'), -1, "", false},
    };
    for (const Case& c : cases) {
        std::string out;
        bool eot = false;
        ASSERT_EQ(wire_unescape(c.body, &out, &eot), c.status) << c.body.size();
        if (c.status != 0) continue;
        EXPECT_EQ(out, c.plain);
        EXPECT_EQ(eot, c.eot);
    }
}

// Sequence numbers run from 0x20 to 0xFF, so the step past either end lands on the other and never
// among the control bytes.
TEST(BanksimWire, SequenceNumbersWrapBothWays) {
    EXPECT_EQ(wire_next(0x20), 0x21);
    EXPECT_EQ(wire_next(0xFF), 0x20);
    EXPECT_EQ(wire_previous(0x21), 0x20);
    EXPECT_EQ(wire_previous(0x20), 0xFF);
}

TEST(BanksimWire, CollectorPassesOverNoiseAndFindsDamage) {
    const std::string good = wire_frame(0x22, "new", false);
    struct Case {
        const char* what;
        std::string bytes;
        size_t frames;
    };
    // An ETX outside a frame is passed over, an SOH inside a body starts a new frame, and a body
    // one byte too long is dropped whole. "\x03" and "cc" are separate literals because a hex
    // escape would otherwise take in the two letters.
    const Case cases[] = {
        {"noise with ETX before", std::string("z\x03~") + good, 1},
        {"a frame cut short by SOH", std::string("\x01\x21old") + good, 1},
        {"an overlong body",
         "\x01\x20" + std::string(WIRE_BODY_MAX + 1, 'x') +
             "\x03"
             "cc" +
             good,
         1},
        {"two frames", good + good, 2},
    };
    for (const Case& c : cases) {
        const std::vector<WireFrame> frames = collect(c.bytes);
        ASSERT_EQ(frames.size(), c.frames) << c.what;
        EXPECT_EQ(frames.back().seq, 0x22) << c.what;
        EXPECT_EQ(frames.back().body, "new") << c.what;
        EXPECT_TRUE(frames.back().crc_ok) << c.what;
    }
    // The longest body still collected is a frame (the link judges its length).
    EXPECT_EQ(collect(wire_frame(0x25, std::string(WIRE_BODY_MAX, 'x'), false)).size(), 1u);
    // The byte after SOH and the two after ETX are taken whatever they are.
    const std::vector<WireFrame> odd = collect("\x01\x03q\x03\x01\x03");
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].seq, 0x03);
    EXPECT_EQ(odd[0].body, "q");
    // Starts at 1, since without its SOH there is no frame to judge. Damage to the ETX (0x03
    // becomes 0x0B) can leave the frame unended, so finding none is accepted; one that does arrive
    // must fail its CRC.
    for (size_t at = 1; at < good.size(); ++at) {
        std::string damaged = good;
        damaged[at] ^= 0x08;
        const std::vector<WireFrame> frames = collect(damaged);
        if (frames.size() == 1) {
            EXPECT_FALSE(frames[0].crc_ok) << at;
        }
    }
}

}  // namespace
