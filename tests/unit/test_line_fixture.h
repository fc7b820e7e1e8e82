// The setting of the line protocol's tests: COM1 open on the scripted device with the fake
// clock, a fresh line, and a peer that answers each piece the program writes with bytes
// from a list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/iccuser.h"
#include "platform/screen.h"
#include "state/messages.h"
#include "test_serial_fixture.h"

// A data frame numbered seq holding `data` as it travels (already transparent).
inline std::string data_frame(int seq, const std::string& data, bool eot = false) {
    uint8_t frame[FRAME_BYTES_MAX];
    const int length =
        build_frame(static_cast<uint8_t>(seq), reinterpret_cast<const uint8_t*>(data.data()),
                    static_cast<int>(data.size()), eot, frame);
    return std::string(reinterpret_cast<const char*>(frame), static_cast<size_t>(length));
}

inline std::string control_frame(uint8_t code, int seq) {
    uint8_t frame[CONTROL_FRAME_BYTES];
    build_control_frame(code, static_cast<uint8_t>(seq), frame);
    return std::string(reinterpret_cast<const char*>(frame), CONTROL_FRAME_BYTES);
}

inline std::string ack(int seq) {
    return control_frame(LINE_ACK, seq);
}

inline std::string nak(int seq) {
    return control_frame(LINE_NAK, seq);
}

// The frame with its last CRC byte spoiled.
inline std::string garbled(std::string frame) {
    frame.back() = static_cast<char>(frame.back() ^ 0x5A);
    return frame;
}

inline std::string as_string(const uint8_t* bytes, int length) {
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

class LineTest : public ScriptedSerialTest {
protected:
    static constexpr int PORT = COM1;

    // The line under test, as a transfer's session holds it; fresh for each case.
    LineModule line;

    struct Reply {
        std::string bytes;     // "" for silence
        long after_ticks = 1;  // since the write it answers
    };

    void SetUp() override {
        ScriptedSerialTest::SetUp();
        fresh_line();
    }

    // A fresh device and line, COM1 open, no answers yet: for each case of a table.
    void fresh_line() {
        port_close(PORT);
        scripted_serial_reset();
        ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
        line = LineModule{};
        error_code = ERROR_NONE;
        replies_.clear();
        writes_ = 0;
        scripted_serial_on_write([this](int port, const std::string&) {
            if (port != PORT) return;
            const size_t n = writes_++;
            if (n < replies_.size() && !replies_[n].bytes.empty()) {
                scripted_serial_receive(PORT, replies_[n].bytes, replies_[n].after_ticks);
            }
        });
    }

    void TearDown() override {
        screen_stop();
        ScriptedSerialTest::TearDown();
    }

    // The peer's answers to the program's writes, in order: one per frame written.
    void answer(std::vector<Reply> replies) { replies_ = std::move(replies); }

    // Bytes that arrive without being asked for, `after_ticks` from now.
    static void arrive(const std::string& bytes, long after_ticks = 1) {
        scripted_serial_receive(PORT, bytes, after_ticks);
    }

    // Everything the program wrote to the line.
    static std::string written() { return scripted_serial_written(PORT); }

    // The line in our turn with line_seq = seq.
    void our_turn(int seq) {
        open_line(seq);
        line.line_state = 'T';
    }

    // The line in the peer's turn after our last frame numbered seq.
    void peer_turn(int seq) {
        open_line(seq);
        line.line_state = 'R';
        line.last_sent_seq = static_cast<uint8_t>(seq);
    }

    // The cancel key, waiting in the input queue of a headless screen.
    static void press_cancel() {
        ASSERT_EQ(screen_start(&headless_backend), 0);
        headless_reset();
        headless_push_key(INPUT_ESC);
    }

    // Reads until the peer's turn ends or the line fails; the bytes delivered, or the
    // failure as "error N".
    std::string read_turn() {
        std::string got;
        for (;;) {
            uint8_t buffer[FRAME_DATA_MAX];
            const int n = line_read(line, buffer, FRAME_DATA_MAX);
            if (n < 0) return "error " + std::to_string(line.line_error);
            got += as_string(buffer, n);
            if (n < FRAME_DATA_MAX) return got;
        }
    }

private:
    void open_line(int seq) {
        line.open = true;
        line.g_comport = PORT;
        line.line_seq = static_cast<uint8_t>(seq);
    }

    std::vector<Reply> replies_;
    size_t writes_ = 0;
};
