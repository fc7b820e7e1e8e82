// The bank's end of the line protocol: what each frame from the program does in each
// phase of the call, the bank's own frames and their resending.
#include "banksim_link.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "banksim_log.h"

namespace {

const char* control_name(uint8_t code) {
    return code == LINE_ACK ? "ACK" : "NAK";
}

void send_control(BankLink* link, uint8_t code, uint8_t seq) {
    if (link->phase == LINK_DEAD) return;
    uint8_t frame[CONTROL_FRAME_BYTES];
    build_control_frame(code, seq, frame);
    link->out.append(reinterpret_cast<const char*>(frame), sizeof frame);
    bank_log("line", "-> %s %02X", control_name(code), seq);
}

void give_up(BankLink* link, const char* why) {
    bank_log("line", "the bank gives up the call: %s", why);
    link->phase = LINK_DEAD;
    link->out.clear();
    link->events.push_back({LINK_EVENT_GAVE_UP, {}});
}

// Puts the current frame of the bank's turn on the line; the first time it may carry a
// fault.
void transmit(BankLink* link, int64_t now, bool first) {
    const std::string& data = link->frames[link->current];
    const bool last = link->current + 1 == link->frames.size();
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(link->current_seq, reinterpret_cast<const uint8_t*>(data.data()),
                                   static_cast<int>(data.size()), last, frame);
    bool repeat = false;
    if (first) {
        if (fault_fire(&link->plan, FAULT_CRC, link->current_number)) {
            frame[length - 1] ^= 0x5A;
            bank_log("line", "fault: frame %02X goes out with a wrong CRC", link->current_seq);
        }
        repeat = fault_fire(&link->plan, FAULT_REPEAT, link->current_number) != nullptr;
    }
    link->resend_due = std::max(now, link->hold_until) + link->options.ack_timeout_us;
    if (link->drop_next_send) {
        link->drop_next_send = false;
        bank_log("line", "fault: frame %02X is lost", link->current_seq);
        return;
    }
    for (int copy = 0; copy < (repeat ? 2 : 1); ++copy) {
        link->out.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(length));
        bank_log("line", "-> frame %02X (%zu bytes%s)%s", link->current_seq, data.size(),
                 last ? ", EOT" : "", copy ? " again (fault: repeated frame)" : "");
    }
}

void start_frame(BankLink* link, int64_t now) {
    link->current_number = ++link->out_frames;
    link->tries = 1;
    transmit(link, now, true);
}

void resend(BankLink* link, int64_t now) {
    if (++link->tries > link->options.attempts) {
        give_up(link, "no acknowledgement");
        return;
    }
    transmit(link, now, false);
}

void start_receiving(BankLink* link, uint8_t expect, int64_t now) {
    link->phase = LINK_RECEIVING;
    link->expect = expect;
    link->turn.clear();
    link->idle_due = now + link->options.idle_timeout_us;
}

// The current frame of the bank's turn has been acknowledged.
void advance(BankLink* link, int64_t now) {
    if (++link->current == link->frames.size()) {
        bank_log("line", "the bank's turn is acknowledged");
        start_receiving(link, line_successor(link->current_seq), now);
        link->events.push_back({LINK_EVENT_DELIVERED, {}});
        return;
    }
    link->current_seq = line_successor(link->current_seq);
    start_frame(link, now);
}

void on_control(BankLink* link, uint8_t code, uint8_t seq, int64_t now) {
    if (link->phase != LINK_SENDING) {
        bank_log("line", "<- %s %02X passed over", control_name(code), seq);
        return;
    }
    const uint8_t s = link->current_seq;
    if ((code == LINE_ACK && seq == s) || (code == LINE_NAK && seq == line_successor(s))) {
        if (code == LINE_ACK && fault_fire(&link->plan, FAULT_IGNORE_ACK, link->current_number)) {
            bank_log("line", "<- ACK %02X taken as lost (fault)", seq);
            return;
        }
        bank_log("line", "<- %s %02X", control_name(code), seq);
        advance(link, now);
    } else if (code == LINE_NAK && seq == s) {
        bank_log("line", "<- NAK %02X", seq);
        resend(link, now);
    } else {
        bank_log("line", "<- %s %02X passed over (waiting for %02X)", control_name(code), seq, s);
    }
}

// Takes a frame of the program's turn that carries the expected number.
void take_frame(BankLink* link, const uint8_t* data, int length, int64_t now) {
    const uint8_t seq = link->expect;
    const int number = link->in_frames + 1;
    uint8_t plain[FRAME_DATA_MAX];
    bool eot = false;
    const int count = length > FRAME_ACCEPT_MAX
                          ? -1
                          : unescape_frame_data(data, length, plain, FRAME_DATA_MAX, &eot);
    if (count < 0) {
        bank_log("line", "<- frame %02X breaks the protocol (%d bytes)", seq, length);
        send_control(link, LINE_NAK, seq);
        return;
    }
    if (fault_fire(&link->plan, FAULT_NAK, number)) {
        bank_log("line", "<- frame %02X taken as garbled (fault)", seq);
        send_control(link, LINE_NAK, seq);
        return;
    }
    link->in_frames = number;
    bank_log("line", "<- frame %02X (%d bytes%s)", seq, count, eot ? ", EOT" : "");
    if (fault_fire(&link->plan, FAULT_SILENCE, number)) {
        bank_log("line", "fault: the bank falls silent");
        link->phase = LINK_DEAD;
        link->out.clear();
        return;
    }
    if (const Fault* late = fault_fire(&link->plan, FAULT_LATE, number)) {
        bank_log("line", "fault: the answer waits %lld ms",
                 static_cast<long long>(late->delay_us / 1000));
        link->hold_until = now + late->delay_us;
    }
    if (link->turn.size() + static_cast<size_t>(count) > link->options.turn_max_bytes) {
        give_up(link, "the program's turn is longer than the bank takes");
        return;
    }
    link->turn.append(reinterpret_cast<const char*>(plain), static_cast<size_t>(count));
    link->idle_due = now + link->options.idle_timeout_us;
    const bool lose_ack = fault_fire(&link->plan, FAULT_LOSE_ACK, number) != nullptr;
    if (lose_ack) bank_log("line", "fault: the ACK of frame %02X is lost", seq);
    if (eot) {
        link->phase = LINK_ANSWERING;
        link->answer_ack_lost = lose_ack;
        link->events.push_back({LINK_EVENT_TURN, std::move(link->turn)});
        link->turn.clear();
        return;
    }
    if (!lose_ack) send_control(link, LINE_ACK, seq);
    link->expect = line_successor(seq);
}

void on_data(BankLink* link, uint8_t seq, const uint8_t* data, int length, int64_t now) {
    const bool has_eot = std::memchr(data, LINE_EOT, static_cast<size_t>(length)) != nullptr;
    switch (link->phase) {
        case LINK_CONNECTING:
            if (length != 0) {
                bank_log("line", "<- frame %02X before the connect frame passed over", seq);
                return;
            }
            link->expect = seq;
            if (fault_fire(&link->plan, FAULT_NAK, 0)) {
                bank_log("line", "<- connect frame %02X taken as garbled (fault)", seq);
                send_control(link, LINE_NAK, seq);
                return;
            }
            bank_log("line", "<- connect frame %02X", seq);
            if (fault_fire(&link->plan, FAULT_SILENCE, 0)) {
                bank_log("line", "fault: the bank falls silent");
                link->phase = LINK_DEAD;
                return;
            }
            if (const Fault* late = fault_fire(&link->plan, FAULT_LATE, 0)) {
                link->hold_until = now + late->delay_us;
            }
            if (!fault_fire(&link->plan, FAULT_LOSE_ACK, 0)) send_control(link, LINE_ACK, seq);
            start_receiving(link, line_successor(seq), now);
            return;
        case LINK_RECEIVING:
            if (seq == link->expect) {
                take_frame(link, data, length, now);
            } else if (seq == line_predecessor(link->expect)) {
                bank_log("line", "<- frame %02X again: acknowledged again", seq);
                send_control(link, LINE_ACK, seq);
            } else {
                bank_log("line", "<- frame %02X passed over (expecting %02X)", seq, link->expect);
            }
            return;
        case LINK_SENDING:
            if (link->current == 0 && has_eot && seq == link->expect) {
                // The program did not get the bank's answer to the end of its turn.
                bank_log("line", "<- frame %02X again: the end of its turn is answered again", seq);
                if (!link->options.turnaround) send_control(link, LINE_ACK, seq);
                transmit(link, now, false);
            } else if (link->current + 1 == link->frames.size() &&
                       seq == line_successor(link->current_seq)) {
                bank_log("line", "<- frame %02X: taken as the ACK of the bank's last frame", seq);
                advance(link, now);
                on_data(link, seq, data, length, now);
            } else {
                bank_log("line", "<- frame %02X passed over (waiting for ACK %02X)", seq,
                         link->current_seq);
            }
            return;
        case LINK_QUIET:
            if (seq == line_predecessor(link->expect)) {
                bank_log("line", "<- frame %02X again: acknowledged again", seq);
                send_control(link, LINE_ACK, seq);
            } else {
                bank_log("line", "<- frame %02X passed over (the bank has ended)", seq);
            }
            return;
        case LINK_DOWN:
        case LINK_ANSWERING:
        case LINK_DEAD:
            return;
    }
}

void on_frame(BankLink* link, int64_t now) {
    const FrameReceiver& rx = link->rx;
    if (!frame_receiver_crc_ok(&rx)) {
        bank_log("line", "<- frame garbled (CRC)");
        if (link->phase == LINK_CONNECTING || link->phase == LINK_RECEIVING) {
            send_control(link, LINE_NAK, link->expect);
        }
        return;
    }
    if (rx.length == 1 && (rx.data[0] == LINE_ACK || rx.data[0] == LINE_NAK)) {
        on_control(link, rx.data[0], rx.seq, now);
        return;
    }
    on_data(link, rx.seq, rx.data, rx.length, now);
}

}  // namespace

void link_init(BankLink* link, const LinkOptions& options) {
    *link = BankLink{};
    link->options = options;
    link->plan.faults = options.faults;
    fault_plan_rearm(&link->plan);
}

void link_carrier(BankLink* link, bool up, int64_t) {
    const LinkOptions options = link->options;
    const FaultPlan plan = link->plan;
    *link = BankLink{};
    link->options = options;
    link->plan = plan;
    fault_plan_rearm(&link->plan);
    link->phase = up ? LINK_CONNECTING : LINK_DOWN;
}

void link_input(BankLink* link, const uint8_t* bytes, size_t count, int64_t now) {
    for (size_t i = 0; i < count; ++i) {
        if (link->phase == LINK_DOWN || link->phase == LINK_DEAD) return;
        if (frame_receiver_feed(&link->rx, bytes[i])) {
            on_frame(link, now);
            link->rx = FrameReceiver{};
        }
    }
}

void link_answer(BankLink* link, const std::string* answer, int64_t now) {
    if (link->phase != LINK_ANSWERING) return;
    const uint8_t last = link->expect;  // the program's frame that ended its turn
    const bool ack = !link->answer_ack_lost && !(answer && link->options.turnaround);
    if (ack) send_control(link, LINE_ACK, last);
    if (!answer) {
        bank_log("line", "the bank has nothing more to say");
        link->phase = LINK_QUIET;
        link->expect = line_successor(last);
        return;
    }
    link->frames = link_frames_of(*answer);
    link->current = 0;
    link->current_seq = line_successor(last);
    link->phase = LINK_SENDING;
    // In a turnaround the first frame is the acknowledgement that gets lost.
    link->drop_next_send = link->answer_ack_lost && link->options.turnaround;
    start_frame(link, now);
}

void link_tick(BankLink* link, int64_t now) {
    if (link->phase == LINK_SENDING && now >= link->resend_due) {
        bank_log("line", "no ACK of frame %02X in time", link->current_seq);
        resend(link, now);
    } else if (link->phase == LINK_RECEIVING && now >= link->idle_due) {
        give_up(link, "the program has gone silent in its turn");
    }
}

int64_t link_deadline(const BankLink* link) {
    int64_t due = INT64_MAX;
    if (link->phase == LINK_SENDING) due = link->resend_due;
    if (link->phase == LINK_RECEIVING) due = link->idle_due;
    if (!link->out.empty() && link->hold_until > 0) due = std::min(due, link->hold_until);
    return due;
}

void link_take_output(BankLink* link, int64_t now, std::string* out) {
    if (now < link->hold_until) return;
    out->append(link->out);
    link->out.clear();
}

std::vector<std::string> link_frames_of(const std::string& plain) {
    std::vector<std::string> frames;
    std::string frame;
    for (const char c : plain) {
        const auto byte = static_cast<uint8_t>(c);
        if (line_needs_escape(byte)) {
            if (frame.size() + 2 > FRAME_DATA_MAX)
                frames.push_back(std::move(frame)), frame.clear();
            frame += static_cast<char>(LINE_DLE);
            frame += static_cast<char>(byte ^ 0x40);
        } else {
            frame += c;
        }
        if (frame.size() == FRAME_DATA_MAX) frames.push_back(std::move(frame)), frame.clear();
    }
    if (!frame.empty() || frames.empty()) frames.push_back(std::move(frame));
    return frames;
}
