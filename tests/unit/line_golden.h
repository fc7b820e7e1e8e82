// Known answers of the line, worked out apart from either end's code: they judge the
// program's frames and the simulated bank's alike.
#pragma once

#include <cstdint>
#include <string>

namespace line_golden {

struct CrcAnswer {
    std::string input;
    uint16_t crc;
};

inline const CrcAnswer CRC_ANSWERS[] = {
    {"", 0x0000},
    {"123456789", 0xBB3D},  // the check value of CRC-16/ARC
    {"A", 0x30C0},
    {"\x20\x06\x03", 0x6B42},  // SEQ, ACK, ETX
};

// A frame around data in transparent form, to the byte.
struct FrameAnswer {
    uint8_t seq;
    std::string escaped;
    bool eot;
    std::string frame;
};

inline const FrameAnswer FRAME_ANSWERS[] = {
    {0x20, "", false, "\x01\x20\x03\x59\xC1"},          // the connect frame
    {0x20, "", true, "\x01\x20\x04\x03\x43\x0B"},       // an empty end of a turn
    {0x20, "\x06", false, "\x01\x20\x06\x03\x42\x6B"},  // ACK 20
    {0x20, "\x15", false, "\x01\x20\x15\x03\x4F\x5B"},  // NAK 20
    {0x21,
     "A\x10\x43"
     "B",
     true,
     "\x01\x21"
     "A\x10\x43"
     "B\x04\x03\x08\x81"},
    {0xFF, "\x10\x41\x10\x50", false, "\x01\xFF\x10\x41\x10\x50\x03\xBC\x34"},
};

// The six bytes that travel as DLE pairs, and their pairs.
struct EscapeAnswer {
    uint8_t plain;
    std::string pair;
};

inline const EscapeAnswer ESCAPE_ANSWERS[] = {
    {0x01, "\x10\x41"}, {0x03, "\x10\x43"}, {0x04, "\x10\x44"},
    {0x06, "\x10\x46"}, {0x10, "\x10\x50"}, {0x15, "\x10\x55"},
};

}  // namespace line_golden
