// Listening to the modem while the dialler talks to it: the bytes of its answer are
// followed line by line as they come, without taking them from the ring, so that a wait
// for the answer can end once the final result line is there and the line has gone quiet.
#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "port.h"
#include "port_reply.h"
#include "state/face.h"

namespace {

constexpr int LINE_MAX = MODEM_WATCH_LINE_MAX;
// A written wait asks the cancel this often (about 0.1 s), so that the clean-up after it
// still ends within a second.
constexpr int FIXED_WAIT_SLICE_TICKS = 2;
constexpr int PEEK_MAX = 256;

// The verbal result codes that end a command; CONNECT is followed by its speed.
struct FinalResult {
    const char* text;
    bool prefix;
};
constexpr FinalResult FINAL_RESULTS[] = {
    {"OK", false},   {"CONNECT", true},      {"ERROR", false},        {"NO CARRIER", false},
    {"BUSY", false}, {"NO DIALTONE", false}, {"NO DIAL TONE", false}, {"NO ANSWER", false},
};

// The listener lent for the span of a conversation with the modem; nullptr while none is.
ModemWatch* watching(int port) {
    ModemWatch* watch = attended_watch();
    return watch && watch->listening && port == watch->port ? watch : nullptr;
}

void follow(ModemWatch& watch, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            if (watch.line_length > 0 && modem_final_result(watch.line, watch.line_length)) {
                watch.result_seen = true;
            }
            watch.line_length = 0;
        } else if (watch.line_length < LINE_MAX) {
            watch.line[watch.line_length++] = c;
        } else {
            watch.line_length = LINE_MAX + 1;
        }
    }
    if (count > 0) watch.last_byte_us = bios_now_us();
}

// Follows what has come into the ring since the last look. Returns the bytes in the ring.
int look_at_ring(ModemWatch& watch) {
    uint8_t bytes[PEEK_MAX];
    int copied = 0;
    int waiting = 0;
    port_peek_input(watch.port, watch.scanned, PEEK_MAX, bytes, &copied, &waiting);
    follow(watch, bytes, copied);
    watch.scanned += copied;
    return waiting;
}

}  // namespace

bool modem_final_result(const char* line, int length) {
    if (length >= 1 && length <= 2 &&
        std::all_of(line, line + length, [](char c) { return c >= '0' && c <= '9'; })) {
        return !(length == 1 && line[0] == '2');
    }
    for (const FinalResult& r : FINAL_RESULTS) {
        const int n = static_cast<int>(std::strlen(r.text));
        if ((length == n || (r.prefix && length > n)) &&
            std::memcmp(line, r.text, static_cast<std::size_t>(n)) == 0) {
            return true;
        }
    }
    return false;
}

void reply_watch_begin(int port) {
    ModemWatch* listener = attended_watch();
    if (!listener || !listener->listening) return;
    ModemWatch& watch = *listener;
    watch.port = port;
    watch.result_seen = false;
    watch.line_length = 0;
    // What the ring holds already came before the command: it is no part of the answer.
    uint8_t none = 0;
    int copied = 0;
    int waiting = 0;
    port_peek_input(port, 0, 0, &none, &copied, &waiting);
    watch.scanned = waiting;
    watch.last_byte_us = bios_now_us();
}

void reply_watch_took(int port, const uint8_t* bytes, int count) {
    ModemWatch* watch = watching(port);
    if (!watch || count <= 0) return;
    // Bytes taken before they were looked at are followed now.
    if (count > watch->scanned) follow(*watch, bytes + watch->scanned, count - watch->scanned);
    watch->scanned = std::max(0, watch->scanned - count);
}

void reply_watch_discarded(int port) {
    ModemWatch* watch = watching(port);
    if (!watch) return;
    watch->scanned = 0;
    watch->line_length = 0;
}

namespace {

// A wait of its written length, in slices of FIXED_WAIT_SLICE_TICKS between which the
// cancel key is asked when `heed_cancel`, as the waits for the modem's answer ask it. 0,
// or -1 on the cancel.
int wait_full_length(int ticks, bool heed_cancel) {
    const long wanted = static_cast<uint16_t>(ticks);
    const long start = port_ticks();
    for (long elapsed; (elapsed = ticks_since(start)) < wanted;) {
        wait_ticks(static_cast<int>(std::min<long>(wanted - elapsed, FIXED_WAIT_SLICE_TICKS)));
        if (heed_cancel && cancel_requested() != 0) return -1;
    }
    return 0;
}

// The wait of modem_wait_reply and modem_wait_final: ends once the final result has come and
// the line has been quiet for `quiet_us`; asks the cancel key between slices when
// `heed_cancel`.
int wait_for_answer(int ticks, int64_t quiet_us, bool heed_cancel) {
    ModemWatch* listener = attended_watch();
    if (!listener || !listener->listening || listener->port == 0) {
        return wait_full_length(ticks, heed_cancel);
    }
    ModemWatch& watch = *listener;
    const long wanted = static_cast<uint16_t>(ticks);
    const long start = port_ticks();
    for (;;) {
        const int in_ring = look_at_ring(watch);
        const long elapsed = ticks_since(start);
        const int64_t quiet = bios_now_us() - watch.last_byte_us;
        if (elapsed >= wanted || (watch.result_seen && quiet >= quiet_us)) return 0;
        int64_t us = port_ticks_to_us(std::min<long>(wanted - elapsed, WAIT_SLICE_TICKS));
        if (watch.result_seen) us = std::min(us, quiet_us - quiet);
        int waiting = 0;
        const int status = port_wait_more_input(watch.port, in_ring + 1, us, &waiting);
        // A full ring takes no more, and a port that cannot be used gives nothing: then
        // only the time can pass.
        if (status != SERIAL_NOTHING && (status != 0 || waiting <= in_ring)) {
            port_wait_more_input(0, 0, us, nullptr);
        }
        face_idle();
        if (heed_cancel && cancel_requested() != 0) return -1;
    }
}

}  // namespace

bool modem_attentive() {
    const ModemWatch* watch = attended_watch();
    return watch && watch->listening;
}

int modem_wait_reply(int ticks) {
    return wait_for_answer(ticks, MODEM_QUIET_US, true);
}

void modem_wait_final(int ticks) {
    wait_for_answer(ticks, 0, false);
}
