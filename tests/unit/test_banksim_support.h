// Helpers of the simulated bank's tests: the session log caught in memory, frames as the
// program would send and see them, and records laid out by hand.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "../../tools/banksim/banksim_log.h"
#include "data/seal.h"
#include "link/iccuser.h"
#include "state/settings.h"
#include "state/transfer_record.h"

// Catches the log lines for as long as it lives.
struct LogCatcher {
    std::vector<std::string> lines;
    LogCatcher() {
        bank_log_set_sink(
            [](void* context, const char* who, const std::string& text) {
                static_cast<LogCatcher*>(context)->lines.push_back(std::string(who) + " " + text);
            },
            this);
    }
    ~LogCatcher() { bank_log_set_sink(nullptr, nullptr); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    bool has(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

// The Settings and the transfer's seal key a sealed scan of the program reads, with the
// 35-character seal key.
inline void set_scan_settings(const std::string& key, SealKeySource* seal_key) {
    settings_init_blank(&settings);
    std::memcpy(settings.modemtyp, "Hayes_standard_AT", 17);
    std::memcpy(settings.sigilldatum, "99-12-31", 8);
    key.copy(settings.sigillnyckel, 30);
    key.copy(seal_key->completion, 5, 30);
}

inline std::string bytes_text(std::initializer_list<int> bytes) {
    std::string text;
    for (const int b : bytes) text += static_cast<char>(b);
    return text;
}

// A data frame as the program sends it: data already in transparent form.
inline std::string data_frame(uint8_t seq, const std::string& data, bool eot) {
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(seq, reinterpret_cast<const uint8_t*>(data.data()),
                                   static_cast<int>(data.size()), eot, frame);
    return std::string(reinterpret_cast<const char*>(frame), length);
}

inline std::string control_frame(uint8_t code, uint8_t seq) {
    uint8_t frame[CONTROL_FRAME_BYTES];
    build_control_frame(code, seq, frame);
    return std::string(reinterpret_cast<const char*>(frame), sizeof frame);
}

// A frame as the program would collect it from the line.
struct SeenFrame {
    uint8_t seq;
    std::string body;  // between SEQ and ETX, as sent (escaped, EOT included)
    bool crc_ok;
    bool is_ack() const { return body == std::string(1, static_cast<char>(LINE_ACK)); }
    bool is_nak() const { return body == std::string(1, static_cast<char>(LINE_NAK)); }
    bool has_eot() const { return !body.empty() && body.back() == LINE_EOT; }
    // The plain data of a data frame.
    std::string plain() const {
        uint8_t out[FRAME_DATA_MAX];
        bool eot = false;
        const int n = unescape_frame_data(reinterpret_cast<const uint8_t*>(body.data()),
                                          static_cast<int>(body.size()), out, sizeof out, &eot);
        return n < 0 ? "<broken>" : std::string(reinterpret_cast<const char*>(out), n);
    }
};

inline std::vector<SeenFrame> frames_in(const std::string& bytes) {
    std::vector<SeenFrame> frames;
    FrameReceiver rx;
    for (const char c : bytes) {
        if (frame_receiver_feed(&rx, static_cast<uint8_t>(c))) {
            frames.push_back({rx.seq,
                              std::string(reinterpret_cast<const char*>(rx.data), rx.length),
                              frame_receiver_crc_ok(&rx)});
            rx = FrameReceiver{};
        }
    }
    return frames;
}

// The program's logon record, laid out as the program lays it out.
inline std::string logon_record(const std::string& customer, const std::string& password,
                                char direction, const std::string& service,
                                const std::string& date = "260315", bool refetch = false,
                                const std::string& parameter = "") {
    std::string r = "%001";
    r += (customer + std::string(10, ' ')).substr(0, 10);
    r += (password + std::string(6, ' ')).substr(0, 6);
    r += direction;
    r += (service + std::string(3, '\0')).substr(0, 3);
    r += (date + std::string(6, ' ')).substr(0, 6);
    r += direction == '1' && date[0] == ' ' ? ' ' : '0';
    r += refetch ? '1' : '0';
    if (direction == '1' && service != "DIS") {
        r += (customer + std::string(10, ' ')).substr(0, 10);
        r += (parameter + std::string(10, ' ')).substr(0, 10);
    }
    r.resize(80, ' ');
    return r;
}

// A control record of kind 2, 20 or 22 with a count, padded or cut to length.
inline std::string counted_record(int kind, long count, size_t length) {
    char text[64];
    if (kind == 20) {
        std::snprintf(text, sizeof text, "%%020%-10s%17s%07ld", "", "", count);
    } else {
        std::snprintf(text, sizeof text, "%%%03d%07ld", kind, count);
    }
    std::string r = text;
    r.resize(length, ' ');
    return r;
}
