// Arbitrary bytes from the line, fed to the frame receiver alone and to the whole protocol
// on the scripted device: neither may read or write out of bounds, deliver more than a
// frame can carry, or leave the line in a state it has no name for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_scripted_line.h"
#include "link/iccuser.h"
#include "link/port.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Every frame in the bytes, with its data made plain as the receiver would; taken in runs,
// the same frames come out at the same places.
void feed_receiver(const uint8_t* data, size_t size) {
    FrameReceiver rx;
    FrameReceiver runs;
    size_t runs_at = 0;
    for (size_t i = 0; i < size; ++i) {
        if (!frame_receiver_feed(&rx, data[i])) continue;
        while (runs.phase != FRAME_COMPLETE && runs_at < size) {
            const int piece = static_cast<int>(std::min<size_t>(size - runs_at, 1000));
            runs_at += static_cast<size_t>(frame_receiver_take(&runs, data + runs_at, piece));
        }
        check(runs_at == i + 1 && runs.phase == FRAME_COMPLETE && runs.seq == rx.seq &&
              runs.length == rx.length &&
              std::memcmp(runs.data, rx.data, static_cast<size_t>(rx.length)) == 0 &&
              runs.crc_low == rx.crc_low && runs.crc_high == rx.crc_high);
        runs = FrameReceiver{};
        check(rx.length >= 0 && rx.length <= FRAME_COLLECT_MAX);
        if (frame_receiver_crc_ok(&rx)) {
            uint8_t plain[FRAME_DATA_MAX];
            bool eot = false;
            const int n = unescape_frame_data(rx.data, rx.length, plain, FRAME_DATA_MAX, &eot);
            check(n >= -1 && n <= FRAME_DATA_MAX);
        }
        rx = FrameReceiver{};
    }
}

// The bytes as the peer's answers: after our last frame (first byte odd) or while we wait
// for its data (even), then the rest of its turn read to the end.
void run_line(const uint8_t* data, size_t size) {
    scripted_serial_reset();
    port_open(COM1, 256, 256, 0, 0);
    LineModule line;
    line.open = true;
    line.g_comport = COM1;
    line.line_seq = 0x20 + (size > 1 ? data[1] % 224 : 0);
    line.last_sent_seq = line.line_seq;
    const bool sending = size > 0 && (data[0] & 1);
    scripted_serial_receive(COM1, std::string(reinterpret_cast<const char*>(data), size), 1);
    if (sending) {
        line.line_state = 'T';
        const uint8_t request[3] = {'r', 0x10, 0x03};
        if (line_write(line, request, 3) != 0 || line_end_send(line) != 0) {
            port_close(COM1);
            return;
        }
    } else {
        line.line_state = 'R';
    }
    for (int reads = 0; reads < 1000; ++reads) {
        uint8_t buffer[FRAME_DATA_MAX + 1];
        buffer[FRAME_DATA_MAX] = 0xA5;
        const int n = line_read(line, buffer, FRAME_DATA_MAX);
        check(n >= -1 && n <= FRAME_DATA_MAX && buffer[FRAME_DATA_MAX] == 0xA5);
        check(std::strchr("IRTxy", line.line_state) != nullptr);
        check(line.receive_read <= line.receive_fill && line.receive_fill <= FRAME_DATA_MAX);
        if (n < FRAME_DATA_MAX) break;
    }
    port_close(COM1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    feed_receiver(data, size);
    run_line(data, size);
    return 0;
}
