// The frames of the line as the bank puts them on it and takes them off it.
//
// A frame is SOH, a sequence number, the data, an EOT when it is the last frame of a
// turn, ETX and a CRC-16 (the reflected polynomial 0xA001, starting at 0: CRC-16/ARC)
// over everything from the sequence number to ETX, low byte first. Six byte values may
// not travel as data: each goes as DLE and the byte with bit 6 flipped. Acknowledgements
// are frames whose data is the single byte ACK or NAK. Sequence numbers run 0x20..0xFF
// and wrap to 0x20.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t WIRE_SOH = 0x01;
constexpr uint8_t WIRE_ETX = 0x03;
constexpr uint8_t WIRE_EOT = 0x04;
constexpr uint8_t WIRE_ACK = 0x06;
constexpr uint8_t WIRE_DLE = 0x10;
constexpr uint8_t WIRE_NAK = 0x15;

constexpr uint8_t WIRE_SEQ_FIRST = 0x20;
constexpr size_t WIRE_DATA_MAX = 128;    // escaped data in one frame, and plain data taken
constexpr size_t WIRE_ACCEPT_MAX = 129;  // data and EOT of a frame the bank takes
constexpr size_t WIRE_BODY_MAX = 133;    // a longer body is noise, not a frame

// The CRC of `bytes`, continued from `crc`. Run over a frame from its sequence number to
// its last CRC byte it gives 0 for a sound frame.
uint16_t wire_crc(const std::string& bytes, uint16_t crc = 0);

uint8_t wire_next(uint8_t seq);
uint8_t wire_previous(uint8_t seq);

// The byte has to go as a DLE pair.
bool wire_escaped(uint8_t byte);

// A whole frame around `escaped` data (already in transparent form).
std::string wire_frame(uint8_t seq, const std::string& escaped, bool eot);

// The ACK or NAK frame numbered seq.
std::string wire_control(uint8_t code, uint8_t seq);

// The plain data of a frame's body: DLE pairs undone, a bare EOT taken as the end of the
// turn (*eot) and dropped. Returns 0, or -1 for a DLE with nothing after it or more than
// WIRE_DATA_MAX plain bytes.
int wire_unescape(const std::string& body, std::string* plain, bool* eot);

// A frame taken off the line.
struct WireFrame {
    uint8_t seq = 0;
    std::string body;  // between the sequence number and ETX, as it came
    bool crc_ok = false;
};

// Collects frames out of the bytes of the line: everything before an SOH is passed over,
// an SOH starts a frame afresh, and a body longer than WIRE_BODY_MAX is dropped.
struct WireCollector {
    enum Stage : uint8_t { HUNT, SEQ, BODY, CRC_LOW, CRC_HIGH } stage = HUNT;
    WireFrame frame;
    uint16_t crc_bytes = 0;
};

// Takes one byte. Returns true when it completed a frame, which is then in *frame.
bool wire_collect(WireCollector* collector, uint8_t byte, WireFrame* frame);
