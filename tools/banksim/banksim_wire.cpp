// Frames of the line: the CRC bit by bit, the DLE pairs, and the collector.
#include "banksim_wire.h"

namespace {

constexpr uint16_t CRC_POLYNOMIAL = 0xA001;  // x^16 + x^15 + x^2 + 1, taken low bit first

}  // namespace

uint16_t wire_crc(const std::string& bytes, uint16_t crc) {
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool low = crc & 1;
            crc >>= 1;
            if (low) crc ^= CRC_POLYNOMIAL;
        }
    }
    return crc;
}

uint8_t wire_next(uint8_t seq) {
    return seq == 0xFF ? WIRE_SEQ_FIRST : static_cast<uint8_t>(seq + 1);
}

uint8_t wire_previous(uint8_t seq) {
    return seq <= WIRE_SEQ_FIRST ? 0xFF : static_cast<uint8_t>(seq - 1);
}

bool wire_escaped(uint8_t byte) {
    switch (byte) {
        case WIRE_SOH:
        case WIRE_ETX:
        case WIRE_EOT:
        case WIRE_ACK:
        case WIRE_DLE:
        case WIRE_NAK:
            return true;
        default:
            return false;
    }
}

std::string wire_frame(uint8_t seq, const std::string& escaped, bool eot) {
    std::string checked(1, static_cast<char>(seq));
    checked += escaped;
    if (eot) checked += static_cast<char>(WIRE_EOT);
    checked += static_cast<char>(WIRE_ETX);
    const uint16_t crc = wire_crc(checked);
    return static_cast<char>(WIRE_SOH) + checked + static_cast<char>(crc & 0xFF) +
           static_cast<char>(crc >> 8);
}

std::string wire_control(uint8_t code, uint8_t seq) {
    return wire_frame(seq, std::string(1, static_cast<char>(code)), false);
}

int wire_unescape(const std::string& body, std::string* plain, bool* eot) {
    plain->clear();
    *eot = false;
    for (size_t i = 0; i < body.size(); ++i) {
        auto byte = static_cast<uint8_t>(body[i]);
        if (byte == WIRE_EOT) {
            *eot = true;
            continue;
        }
        if (byte == WIRE_DLE) {
            if (++i == body.size()) return -1;
            byte = static_cast<uint8_t>(body[i]) ^ 0x40;
        }
        if (plain->size() == WIRE_DATA_MAX) return -1;
        *plain += static_cast<char>(byte);
    }
    return 0;
}

bool wire_collect(WireCollector* c, uint8_t byte, WireFrame* frame) {
    if (byte == WIRE_SOH && (c->stage == WireCollector::HUNT || c->stage == WireCollector::BODY)) {
        c->frame = WireFrame{};
        c->stage = WireCollector::SEQ;
        return false;
    }
    switch (c->stage) {
        case WireCollector::HUNT:
            return false;
        case WireCollector::SEQ:
            c->frame.seq = byte;
            c->stage = WireCollector::BODY;
            return false;
        case WireCollector::BODY:
            if (byte == WIRE_ETX) {
                c->stage = WireCollector::CRC_LOW;
            } else if (c->frame.body.size() == WIRE_BODY_MAX) {
                c->stage = WireCollector::HUNT;  // too long for a frame: noise
            } else {
                c->frame.body += static_cast<char>(byte);
            }
            return false;
        case WireCollector::CRC_LOW:
            c->crc_bytes = byte;
            c->stage = WireCollector::CRC_HIGH;
            return false;
        case WireCollector::CRC_HIGH: {
            c->stage = WireCollector::HUNT;
            std::string checked(1, static_cast<char>(c->frame.seq));
            checked += c->frame.body;
            checked += static_cast<char>(WIRE_ETX);
            checked += static_cast<char>(c->crc_bytes);
            checked += static_cast<char>(byte);
            c->frame.crc_ok = wire_crc(checked) == 0;
            *frame = std::move(c->frame);
            c->frame = WireFrame{};
            return true;
        }
    }
    return false;
}
