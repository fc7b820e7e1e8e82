// Line protocol, the peer's turn: receiving frames, answering them, delivering their data.
#include "test_line_fixture.h"

namespace {

using LineReceive = LineTest;

// A frame with any body, CRC included: for frames the program itself never builds.
std::string raw_frame(int seq, const std::string& body) {
    std::string frame = bytes({LINE_SOH, seq}) + body + bytes({LINE_ETX});
    const uint16_t crc =
        crc16_arc(reinterpret_cast<const uint8_t*>(frame.data()) + 1, frame.size() - 1);
    return frame + bytes({crc & 0xFF, crc >> 8});
}

TEST_F(LineReceive, DlePairsAndRawEot) {
    struct Case {
        std::string data;  // as it travels, before the EOT
        std::string delivered;
    };
    const Case cases[] = {
        {bytes({0x10, 0x41}) + "ab", bytes({0x01}) + "ab"},
        {bytes({0x10, 0x43, 0x10, 0x44, 0x10, 0x46, 0x10, 0x50, 0x10, 0x55}),
         bytes({0x03, 0x04, 0x06, 0x10, 0x15})},
        {"", ""},  // the EOT alone delivers nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delivered);
        fresh_line();
        peer_turn(0x50);
        arrive(data_frame(0x51, c.data, true));
        EXPECT_EQ(read_turn(), c.delivered);
        EXPECT_EQ(written(), ack(0x51));  // the last frame is acknowledged at once
        EXPECT_EQ(line.line_state, 'T');
        EXPECT_EQ(line.line_seq, 0x52);
        EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_TURN);
    }
}

TEST_F(LineReceive, AckWaitsUntilTheNextFrameIsWanted) {
    peer_turn(0x50);
    arrive(data_frame(0x51, "abcdef"));
    answer({{data_frame(0x52, "g", true)}});
    uint8_t buffer[3];
    ASSERT_EQ(line_read(line, buffer, 3), 3);
    ASSERT_EQ(line_read(line, buffer, 3), 3);
    EXPECT_EQ(as_string(buffer, 3), "def");
    EXPECT_EQ(written(), "");
    EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_FRAME);
    ASSERT_EQ(line_read(line, buffer, 3), 1);
    EXPECT_EQ(buffer[0], 'g');
    EXPECT_EQ(written(), ack(0x51) + ack(0x52));
    EXPECT_EQ(line.line_state, 'T');
}

TEST_F(LineReceive, CrcErrorIsAnsweredByNakOfTheExpectedNumber) {
    peer_turn(0x50);
    const std::string frame = data_frame(0x51, "data", true);
    arrive(garbled(frame));
    answer({{frame}});
    EXPECT_EQ(read_turn(), "data");
    EXPECT_EQ(written(), nak(0x51) + ack(0x51));
}

TEST_F(LineReceive, RepeatedFrameIsAcknowledgedAgainNotDeliveredTwice) {
    peer_turn(0x50);
    const std::string first = data_frame(0x51, "one ");
    arrive(first);
    // Our ACK of the first frame is lost: the peer sends it again, gets the ACK again, and
    // goes on with the next.
    answer({{first}, {data_frame(0x52, "two", true)}});
    EXPECT_EQ(read_turn(), "one two");
    EXPECT_EQ(written(), ack(0x51) + ack(0x51) + ack(0x52));
}

TEST_F(LineReceive, SilenceGivesThreeNaksAndFails) {
    peer_turn(0x50);
    const long start = port_ticks();
    uint8_t buffer[80];
    EXPECT_EQ(line_receive_record(line, buffer, 80), -1);
    EXPECT_EQ(line.line_error, LINE_NO_FRAME);
    EXPECT_EQ(error_code, ERROR_LINE_READ);
    EXPECT_EQ(written(), nak(0x51) + nak(0x51) + nak(0x51));
    EXPECT_EQ(ticks_since(start), 3 * 144);  // 8 seconds for each attempt
    EXPECT_EQ(line.line_state, 'R');
}

TEST_F(LineReceive, TimeOutsRunAcrossMidnight) {
    bios_fake_clock_set(local_epoch(23, 59, 58));
    peer_turn(0x50);
    line.line_timeout = LINE_TIMEOUT_FRAME;
    const int64_t start_us = bios_now_us();
    uint8_t buffer[80];
    EXPECT_EQ(line_read(line, buffer, 80), -1);
    EXPECT_EQ(written(), nak(0x51) + nak(0x51) + nak(0x51));
    // Three waits of 54 ticks, about 3 seconds each, not a day.
    const int64_t waited_us = bios_now_us() - start_us;
    EXPECT_GT(waited_us, 8'800'000);
    EXPECT_LT(waited_us, 9'100'000);
}

TEST_F(LineReceive, StrayAnswerToOurLastFrameIsPassedOver) {
    // The peer answered a repeat of our last frame as well: its second answer comes while
    // we already wait for its data.
    for (const std::string& stray : {ack(0x50), nak(0x50)}) {
        fresh_line();
        peer_turn(0x50);
        arrive(stray + data_frame(0x51, "x", true));
        EXPECT_EQ(read_turn(), "x");
        EXPECT_EQ(written(), ack(0x51));
    }
}

TEST_F(LineReceive, NoiseBeforeAFrameIsPassedOver) {
    // An ETX in the noise must not end a frame and make the real SOH a CRC byte.
    peer_turn(0x50);
    arrive(bytes({'z', LINE_ETX, 0x7F, 0xFF}) + data_frame(0x51, "x", true));
    EXPECT_EQ(read_turn(), "x");
    EXPECT_EQ(written(), ack(0x51));
}

TEST_F(LineReceive, FramesThatBreakTheProtocol) {
    struct Case {
        const char* name;
        std::string frame;
    };
    const Case cases[] = {
        {"ACK of another number", ack(0x51)},
        {"NAK of another number", nak(0x4F)},
        {"a number out of turn", data_frame(0x53, "x", true)},
        {"130 data bytes", raw_frame(0x51, std::string(130, 'a'))},
        {"129 plain data bytes", raw_frame(0x51, std::string(129, 'a'))},
        {"a DLE without its byte", raw_frame(0x51, bytes({'a', LINE_DLE}))},
        {"the repeat of a frame ending the turn", data_frame(0x50, "x", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_line();
        peer_turn(0x50);
        arrive(c.frame);
        uint8_t buffer[80];
        EXPECT_EQ(line_receive_record(line, buffer, 80), -1);
        EXPECT_EQ(line.line_error, LINE_PROTOCOL);
        EXPECT_EQ(error_code, ERROR_LINE_PROTOCOL);
        EXPECT_EQ(written(), "");
        EXPECT_EQ(line.line_state, 'R');
        EXPECT_EQ(line.receive_fill, 0);
    }
}

TEST_F(LineReceive, FullFrameWithEotIsAccepted) {
    peer_turn(0x50);
    const std::string data(FRAME_DATA_MAX, 'q');
    arrive(data_frame(0x51, data, true));
    EXPECT_EQ(read_turn(), data);
}

TEST_F(LineReceive, SequenceWrapsFrom0xFFTo0x20) {
    peer_turn(0xFE);
    arrive(data_frame(0xFF, "a"));
    answer({{data_frame(0x20, "b", true)}});
    EXPECT_EQ(read_turn(), "ab");
    EXPECT_EQ(written(), ack(0xFF) + ack(0x20));
    EXPECT_EQ(line.line_seq, 0x21);
}

TEST_F(LineReceive, ReadArgumentsAndState) {
    uint8_t buffer[130];
    peer_turn(0x50);
    for (int count : {0, 129, -1}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(line_read(line, buffer, count), -1);
        EXPECT_EQ(line.line_error, LINE_PROTOCOL);
    }
    for (char state : {'T', 'I', 'x'}) {
        SCOPED_TRACE(state);
        line.line_state = state;
        EXPECT_EQ(line_read(line, buffer, 10), -1);
        EXPECT_EQ(line.line_error, LINE_WRONG_STATE);
        EXPECT_EQ(line.line_state, state);
    }
    EXPECT_EQ(written(), "");
}

TEST_F(LineReceive, CancelKeyEndsAtOnceWithoutRetries) {
    peer_turn(0x50);
    press_cancel();
    const long start = port_ticks();
    uint8_t buffer[80];
    EXPECT_EQ(line_receive_record(line, buffer, 80), -1);
    EXPECT_EQ(line.line_error, LINE_CANCELLED);
    EXPECT_EQ(error_code, ERROR_LINE_CANCELLED);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(ticks_since(start), 0);
}

TEST_F(LineReceive, RightMouseButtonCancelsToo) {
    peer_turn(0x50);
    ASSERT_EQ(screen_start(&headless_backend), 0);
    headless_reset();
    headless_push_key('a');
    headless_push_click(INPUT_MOUSE_RIGHT, 3, 4);
    uint8_t buffer[80];
    EXPECT_EQ(line_read(line, buffer, 80), -1);
    EXPECT_EQ(line.line_error, LINE_CANCELLED);
    EXPECT_FALSE(screen_input_pending());  // every pending event was taken
}

}  // namespace
