// Line protocol, our turn: how bytes are cut into frames, and what each answer of the peer
// does to a frame being sent.
#include "test_line_fixture.h"

namespace {

using LineSend = LineTest;

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST_F(LineSend, FullFrameGoesOutWithTheLastByte) {
    our_turn(0x30);
    answer({{ack(0x30)}});
    const std::string data(128, 'a');
    ASSERT_EQ(line_write(line, u8(data), 127), 0);
    EXPECT_EQ(written(), "");
    ASSERT_EQ(line_write(line, u8(data), 1), 0);
    EXPECT_EQ(written(), data_frame(0x30, data));
    EXPECT_EQ(line.line_seq, 0x31);
    EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_FRAME);
    EXPECT_EQ(line.send_length, 0);
    EXPECT_EQ(line.line_state, 'T');
}

TEST_F(LineSend, EscapePairNeverSpansTwoFrames) {
    our_turn(0x30);
    answer({{ack(0x30)}, {ack(0x31)}});
    const std::string data = std::string(127, 'b') + '\x03';
    ASSERT_EQ(line_write(line, u8(data), 128), 0);
    EXPECT_EQ(written(), data_frame(0x30, std::string(127, 'b')));
    EXPECT_EQ(line.send_length, 2);
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(written(), data_frame(0x30, std::string(127, 'b')) +
                             bytes({0x01, 0x31, 0x10, 0x43, 0x04, 0x03, 0xCA, 0x11}));
}

TEST_F(LineSend, EveryTransparencyByteIsEscaped) {
    our_turn(0x40);
    answer({{ack(0x40)}});
    const std::string data = bytes({0x01, 0x03, 0x04, 0x06, 0x10, 0x15, 0x02, 0x11, 0x13, 0xFF});
    ASSERT_EQ(line_write(line, u8(data), static_cast<int>(data.size())), 0);
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(written(), data_frame(0x40,
                                    bytes({0x10, 0x41, 0x10, 0x43, 0x10, 0x44, 0x10, 0x46, 0x10,
                                           0x50, 0x10, 0x55, 0x02, 0x11, 0x13, 0xFF}),
                                    true));
}

TEST_F(LineSend, EmptyEndFrameEndsTheTurn) {
    our_turn(0x52);
    answer({{ack(0x52)}});
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(written(), bytes({0x01, 0x52, 0x04, 0x03, 0xE3, 0x10}));
    EXPECT_EQ(line.line_state, 'R');
    EXPECT_EQ(line.line_seq, 0x52);  // the peer's first frame takes the next number
    EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_TURN);
}

TEST_F(LineSend, FailedEndOfTurnStaysInTheLastFrame) {
    our_turn(0x52);
    EXPECT_EQ(line_end_send(line), -1);
    EXPECT_EQ(line_error_code(line), ERROR_LINE_WRITE);
    EXPECT_EQ(line.line_state, 'x');
    EXPECT_EQ(written(),
              data_frame(0x52, "", true) + data_frame(0x52, "", true) + data_frame(0x52, "", true));
}

TEST_F(LineSend, AnswersToADataFrame) {
    struct Case {
        const char* name;
        int seq;
        bool last;                         // the last frame of our turn (state 'x')
        std::vector<std::string> answers;  // the peer's answer to each copy of our frame
        int result;
        int16_t error;
        int frames;  // copies of our frame written
        int seq_after;
    };
    const std::string peer_first = data_frame(0x34, "hi");
    const std::string peer_last_repeated = data_frame(0x32, "end", true);
    const Case cases[] = {
        {"ACK", 0x33, false, {ack(0x33)}, 0, 0, 1, 0x34},
        {"ACK of the last frame", 0x33, true, {ack(0x33)}, 0, 0, 1, 0x33},
        {"NAK asking for the next", 0x33, false, {nak(0x34)}, 0, 0, 1, 0x34},
        {"NAK, then ACK", 0x33, false, {nak(0x33), ack(0x33)}, 0, 0, 2, 0x34},
        {"garbled answer, then ACK", 0x33, false, {garbled(ack(0x33)), ack(0x33)}, 0, 0, 2, 0x34},
        {"late ACK, then ACK", 0x33, false, {ack(0x32) + ack(0x33)}, 0, 0, 1, 0x34},
        {"three late ACKs",
         0x33,
         false,
         {ack(0x32) + ack(0x32) + ack(0x32) + ack(0x33)},
         -1,
         LINE_NO_ACK,
         1,
         0x33},
        {"silence", 0x33, false, {}, -1, LINE_NO_ACK, 3, 0x33},
        {"ACK of another number", 0x33, false, {ack(0x34)}, -1, LINE_PROTOCOL, 1, 0x33},
        {"NAK of another number", 0x33, false, {nak(0x35)}, -1, LINE_PROTOCOL, 1, 0x33},
        {"data frame in mid-turn", 0x33, false, {peer_first}, -1, LINE_PROTOCOL, 1, 0x33},
        // After our last frame a NAK of the next number has nothing to ask for.
        {"NAK of the next after the last frame",
         0x33,
         true,
         {nak(0x34)},
         -1,
         LINE_PROTOCOL,
         1,
         0x33},
        // The peer repeats the last frame of its turn: our ACK of it was lost. Our frame
        // may cross the repeat, so it is waited for once; a second repeat shows that it
        // did not arrive whole, and it goes again.
        {"peer repeats its last frame",
         0x33,
         false,
         {peer_last_repeated + ack(0x33)},
         0,
         0,
         1,
         0x34},
        {"peer repeats its last frame twice",
         0x33,
         false,
         {peer_last_repeated + peer_last_repeated, ack(0x33)},
         0,
         0,
         2,
         0x34},
        {"wrap: ACK of 0xFF", 0xFF, false, {ack(0xFF)}, 0, 0, 1, 0x20},
        {"wrap: late ACK of 0xFF before 0x20", 0x20, false, {ack(0xFF) + ack(0x20)}, 0, 0, 1, 0x21},
        {"wrap: NAK asking for 0x20", 0xFF, false, {nak(0x20)}, 0, 0, 1, 0x20},
    };
    const std::string data = "payload";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_line();
        our_turn(c.seq);
        if (c.last) line.line_state = 'x';
        std::vector<Reply> replies;
        for (const std::string& a : c.answers) replies.push_back({a});
        answer(replies);
        EXPECT_EQ(send_data_frame(line, u8(data), static_cast<int>(data.size())), c.result);
        EXPECT_EQ(line.line_error, c.error);
        std::string expected;
        for (int i = 0; i < c.frames; ++i) expected += data_frame(c.seq, data, c.last);
        EXPECT_EQ(written(), expected);
        EXPECT_EQ(line.line_seq, c.seq_after);
    }
}

TEST_F(LineSend, LateAckWaitsWithoutResending) {
    // The late ACK does not restart the sending; the silence after it does.
    our_turn(0x60);
    answer({{ack(0x5F)}, {ack(0x60)}});
    const long start = port_ticks();
    ASSERT_EQ(send_data_frame(line, u8(std::string("z")), 1), 0);
    std::vector<long> sent;
    for (const ScriptedEvent& e : scripted_serial_timeline()) {
        if (e.kind == ScriptedEvent::WRITE) sent.push_back(e.tick - start);
    }
    // Sent at 0; the late ACK at 1; the wait that follows runs out 144 ticks later.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1] - sent[0], 1 + 144);
}

TEST_F(LineSend, CancelKeyWhileWaitingForTheAck) {
    our_turn(0x21);
    press_cancel();
    const std::string data(128, 'c');
    EXPECT_EQ(line_send_record(line, u8(data), 128), -1);
    EXPECT_EQ(line.line_error, LINE_CANCELLED);
    EXPECT_EQ(error_code, ERROR_LINE_CANCELLED);
    EXPECT_EQ(written(), data_frame(0x21, data));  // sent once, never again
}

TEST_F(LineSend, PeerAnswersOurLastFrameWithItsWholeTurn) {
    // The ACK of our last frame is implied by the peer's first frame, here also its last.
    our_turn(0x44);
    answer({{data_frame(0x45, "reply", true)}});
    ASSERT_EQ(line_write(line, u8(std::string("req")), 3), 0);
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(line.line_state, 'y');
    EXPECT_EQ(written(), data_frame(0x44, "req", true) + ack(0x45));
    EXPECT_EQ(line.line_seq, 0x46);
    EXPECT_EQ(read_turn(), "reply");
    EXPECT_EQ(line.line_state, 'T');
    EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_TURN);
}

TEST_F(LineSend, PeerAnswersOurLastFrameWithItsFirstOfMany) {
    // Its ACK waits until its data have been taken and the next frame is wanted.
    our_turn(0x44);
    answer({{data_frame(0x45, "one ")}, {data_frame(0x46, "two", true)}});
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(line.line_state, 'R');
    EXPECT_TRUE(line.ack_pending);
    EXPECT_EQ(written(), data_frame(0x44, "", true));
    EXPECT_EQ(read_turn(), "one two");
    EXPECT_EQ(written(), data_frame(0x44, "", true) + ack(0x45) + ack(0x46));
    EXPECT_EQ(line.line_seq, 0x47);
    EXPECT_EQ(line.line_state, 'T');
}

TEST_F(LineSend, WritingOutsideOurTurnChangesNothing) {
    for (char state : {'I', 'x', 'R', 'y'}) {
        SCOPED_TRACE(state);
        line.line_state = state;
        EXPECT_EQ(line_write(line, u8(std::string("a")), 1), -1);
        EXPECT_EQ(line.line_error, LINE_WRONG_STATE);
        EXPECT_EQ(line_end_send(line), -1);
        EXPECT_EQ(line.line_error, LINE_WRONG_STATE);
        EXPECT_EQ(line.line_state, state);
        EXPECT_EQ(line.send_length, 0);
    }
    EXPECT_EQ(written(), "");
}

}  // namespace
