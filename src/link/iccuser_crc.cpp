// CRC-16/ARC by table: polynomial x^16 + x^15 + x^2 + 1 taken least significant bit first
// (0xA001), initial value 0, no final inversion.
#include "iccuser.h"

static constexpr std::array<uint16_t, 256> make_crc_table() {
    std::array<uint16_t, 256> table{};
    for (std::size_t index = 0; index < 256; ++index) {
        uint16_t crc = static_cast<uint16_t>(index);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        table[index] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> CRC16_ARC_TABLE = make_crc_table();

uint16_t crc16_arc(const uint8_t* data, std::size_t length, uint16_t crc) {
    // The state is two bytes: the table entry of (byte XOR low) gives the new low byte
    // (XOR the old high byte) and the new high byte.
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(CRC16_ARC_TABLE[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    }
    return crc;
}
