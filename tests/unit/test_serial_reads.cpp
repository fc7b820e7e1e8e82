// How often the driver asks the device: one read for each time bytes arrived, none that
// finds nothing, while the line protocol collects a frame that comes in pieces.
#include "test_line_fixture.h"

namespace {

struct {
    int reads = 0;
    int empty_reads = 0;
} device_reads;

long counted_read(int port, uint8_t* buffer, size_t max) {
    const long n = scripted_serial_backend.read(port, buffer, max);
    ++device_reads.reads;
    if (n == 0) ++device_reads.empty_reads;
    return n;
}

class SerialReads : public LineTest {
protected:
    SerialBackend counting = scripted_serial_backend;

    void SetUp() override {
        LineTest::SetUp();
        counting.read = counted_read;
        serial_use_backend(&counting);  // closes COM1: opened again on the counting device
        ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
        device_reads = {};
    }
};

TEST_F(SerialReads, OneReadForEachArrivalAndNoneThatFindsNothing) {
    peer_turn(0x30);
    const std::string frame = data_frame(0x31, std::string(100, 'a'), true);
    // The frame in four pieces, a tick apart.
    for (int piece = 0; piece < 4; ++piece) {
        arrive(frame.substr(static_cast<size_t>(piece) * 30, 30), piece + 1);
    }
    EXPECT_EQ(read_turn(), std::string(100, 'a'));
    EXPECT_EQ(device_reads.reads, 4);
    EXPECT_EQ(device_reads.empty_reads, 0);
}

}  // namespace
