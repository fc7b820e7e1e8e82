// Line protocol: opening the line with the connect handshake, and closing it.
#include "test_line_fixture.h"

namespace {

const std::string CONNECT = bytes({0x01, 0x20, 0x03, 0x59, 0xC1});

using LineOpen = LineTest;

TEST_F(LineOpen, EachLineFailureHasItsOwnCode) {
    const std::pair<int16_t, ErrorCode> codes[] = {
        {LINE_PROTOCOL, ERROR_LINE_PROTOCOL},    {LINE_NO_FRAME, ERROR_LINE_READ},
        {LINE_NO_ACK, ERROR_LINE_WRITE},         {LINE_NO_MEMORY, ERROR_LINE_NO_MEMORY},
        {LINE_WRONG_STATE, ERROR_LINE_INTERNAL}, {LINE_PORT_DOWN, ERROR_LINE_DOWN},
        {LINE_CANCELLED, ERROR_LINE_CANCELLED},  {LINE_TIMEOUT, ERROR_LINE_INTERNAL},
    };
    for (const auto& [error, code] : codes) {
        line.line_error = error;
        EXPECT_EQ(line_error_code(line), code) << error;
    }
}

TEST_F(LineOpen, HandshakeAnswers) {
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the peer's answer to each connect frame
        int result;
        int16_t error;
        int frames;  // connect frames written
    };
    const std::string data = data_frame(0x20, "x");
    const Case cases[] = {
        {"ACK", {ack(0x20)}, 0, 0, 1},
        {"NAK of the next number", {nak(0x21)}, 0, 0, 1},
        {"NAK, then ACK", {nak(0x20), ack(0x20)}, 0, 0, 2},
        {"garbled, then ACK", {garbled(ack(0x20)), ack(0x20)}, 0, 0, 2},
        {"ACK of another number", {ack(0x21)}, -1, LINE_PROTOCOL, 1},
        {"NAK of another number", {nak(0x22)}, -1, LINE_PROTOCOL, 1},
        {"a data frame", {data}, -1, LINE_PROTOCOL, 1},
        {"silence", {}, -1, LINE_NO_ACK, 5},
        {"NAKs only", {nak(0x20), nak(0x20), nak(0x20), nak(0x20), nak(0x20)}, -1, LINE_NO_ACK, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_line();
        std::vector<Reply> replies;
        for (const std::string& a : c.answers) replies.push_back({a});
        answer(replies);
        EXPECT_EQ(line_open(line, "COM1"), c.result);
        EXPECT_EQ(line.line_error, c.error);
        std::string expected;
        for (int i = 0; i < c.frames; ++i) expected += CONNECT;
        EXPECT_EQ(written(), expected);
        EXPECT_EQ(line.line_state, c.result == 0 ? 'T' : 'I');
        EXPECT_EQ(line.line_seq, c.result == 0 ? 0x21 : 0x20);
        EXPECT_EQ(line.line_timeout, LINE_TIMEOUT_TURN);
    }
}

TEST_F(LineOpen, SilentPeerTakesFiveTimeoutsOfEightSeconds) {
    const long start = port_ticks();
    EXPECT_EQ(line_open(line, "COM1"), -1);
    EXPECT_EQ(line_error_code(line), ERROR_LINE_WRITE);
    // Each connect frame goes out when the 8 seconds (144 ticks) of the one before are up.
    std::vector<long> sent;
    for (const ScriptedEvent& e : scripted_serial_timeline()) {
        if (e.kind == ScriptedEvent::WRITE) sent.push_back(e.tick - start);
    }
    ASSERT_EQ(sent.size(), 5u);
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 144) << i;
    EXPECT_EQ(ticks_since(start) - sent[4], 144);
}

TEST_F(LineOpen, CancelKeyEndsTheHandshakeAtOnce) {
    press_cancel();
    EXPECT_EQ(line_open(line, "COM1"), -1);
    EXPECT_EQ(line.line_error, LINE_CANCELLED);
    EXPECT_EQ(line_error_code(line), ERROR_LINE_CANCELLED);
    EXPECT_EQ(written(), CONNECT);  // no second attempt
    EXPECT_EQ(line.line_state, 'I');
}

TEST_F(LineOpen, RefusedWithoutTouchingTheLine) {
    struct Case {
        const char* port_text;
        char state;
        int16_t error;
    };
    const Case cases[] = {
        {"COM1", 'T', LINE_WRONG_STATE},  // already open
        {"COM2", 'I', LINE_PORT_DOWN},    // a port the dialler has not opened
        {"COM5", 'I', LINE_PORT_DOWN},   {"COM", 'I', LINE_PORT_DOWN}, {"", 'I', LINE_PORT_DOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port_text);
        line = LineModule{};
        line.line_state = c.state;
        EXPECT_EQ(line_open(line, c.port_text), -1);
        EXPECT_EQ(line.line_error, c.error);
        EXPECT_EQ(line.line_state, c.state);
        EXPECT_FALSE(line.open);
    }
    EXPECT_EQ(written(), "");
}

TEST_F(LineOpen, CloseActsOnlyOnAnOpenLine) {
    answer({{ack(0x20)}});
    ASSERT_EQ(line_open(line, "COM1"), 0);
    ASSERT_EQ(line_write(line, reinterpret_cast<const uint8_t*>("abc"), 3), 0);
    line_close(line);
    EXPECT_EQ(line.line_state, 'I');
    EXPECT_FALSE(line.open);
    EXPECT_EQ(line.send_length, 0);
    EXPECT_TRUE(scripted_serial_is_open(PORT));  // the dialler closes the port

    // A line that never passed its port check is left as it is.
    line.line_state = 'T';
    line_close(line);
    EXPECT_EQ(line.line_state, 'T');
}

}  // namespace
