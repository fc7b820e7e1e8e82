// The bank's end of the line protocol: what each frame from the program does in each
// phase of the call, the bank's own frames and their resending.
#include "banksim_link.h"

#include <algorithm>
#include <climits>

#include "banksim_log.h"

namespace {

const char* control_name(uint8_t code) {
    return code == WIRE_ACK ? "ACK" : "NAK";
}

void send_control(BankLink* link, uint8_t code, uint8_t seq) {
    if (link->phase == LINK_DEAD) return;
    link->out += wire_control(code, seq);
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
    std::string frame = wire_frame(link->current_seq, data, last);
    bool repeat = false;
    if (first) {
        if (fault_fire(&link->plan, FAULT_CRC, link->current_number)) {
            frame.back() ^= 0x5A;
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
        link->out += frame;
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
        start_receiving(link, wire_next(link->current_seq), now);
        link->events.push_back({LINK_EVENT_DELIVERED, {}});
        return;
    }
    link->current_seq = wire_next(link->current_seq);
    start_frame(link, now);
}

void on_control(BankLink* link, uint8_t code, uint8_t seq, int64_t now) {
    if (link->phase != LINK_SENDING) {
        bank_log("line", "<- %s %02X passed over", control_name(code), seq);
        return;
    }
    const uint8_t s = link->current_seq;
    if ((code == WIRE_ACK && seq == s) || (code == WIRE_NAK && seq == wire_next(s))) {
        if (code == WIRE_ACK && fault_fire(&link->plan, FAULT_IGNORE_ACK, link->current_number)) {
            bank_log("line", "<- ACK %02X taken as lost (fault)", seq);
            return;
        }
        bank_log("line", "<- %s %02X", control_name(code), seq);
        advance(link, now);
    } else if (code == WIRE_NAK && seq == s) {
        bank_log("line", "<- NAK %02X", seq);
        resend(link, now);
    } else {
        bank_log("line", "<- %s %02X passed over (waiting for %02X)", control_name(code), seq, s);
    }
}

// Takes a frame of the program's turn that carries the expected number.
void take_frame(BankLink* link, const std::string& body, int64_t now) {
    const uint8_t seq = link->expect;
    const int number = link->in_frames + 1;
    std::string plain;
    bool eot = false;
    if (body.size() > WIRE_ACCEPT_MAX || wire_unescape(body, &plain, &eot) != 0) {
        bank_log("line", "<- frame %02X breaks the protocol (%zu bytes)", seq, body.size());
        send_control(link, WIRE_NAK, seq);
        return;
    }
    if (fault_fire(&link->plan, FAULT_NAK, number)) {
        bank_log("line", "<- frame %02X taken as garbled (fault)", seq);
        send_control(link, WIRE_NAK, seq);
        return;
    }
    link->in_frames = number;
    bank_log("line", "<- frame %02X (%zu bytes%s)", seq, plain.size(), eot ? ", EOT" : "");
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
    if (link->turn.size() + plain.size() > link->options.turn_max_bytes) {
        give_up(link, "the program's turn is longer than the bank takes");
        return;
    }
    link->turn += plain;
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
    if (!lose_ack) send_control(link, WIRE_ACK, seq);
    link->expect = wire_next(seq);
}

void on_data(BankLink* link, uint8_t seq, const std::string& body, int64_t now) {
    const bool has_eot = body.find(static_cast<char>(WIRE_EOT)) != std::string::npos;
    switch (link->phase) {
        case LINK_CONNECTING:
            if (!body.empty()) {
                bank_log("line", "<- frame %02X before the connect frame passed over", seq);
                return;
            }
            link->expect = seq;
            if (fault_fire(&link->plan, FAULT_NAK, 0)) {
                bank_log("line", "<- connect frame %02X taken as garbled (fault)", seq);
                send_control(link, WIRE_NAK, seq);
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
            if (!fault_fire(&link->plan, FAULT_LOSE_ACK, 0)) send_control(link, WIRE_ACK, seq);
            start_receiving(link, wire_next(seq), now);
            return;
        case LINK_RECEIVING:
            if (seq == link->expect) {
                take_frame(link, body, now);
            } else if (seq == wire_previous(link->expect)) {
                bank_log("line", "<- frame %02X again: acknowledged again", seq);
                send_control(link, WIRE_ACK, seq);
            } else {
                bank_log("line", "<- frame %02X passed over (expecting %02X)", seq, link->expect);
            }
            return;
        case LINK_SENDING:
            if (link->current == 0 && has_eot && seq == link->expect) {
                // The program did not get the bank's answer to the end of its turn.
                bank_log("line", "<- frame %02X again: the end of its turn is answered again", seq);
                if (!link->options.turnaround) send_control(link, WIRE_ACK, seq);
                transmit(link, now, false);
            } else if (link->current + 1 == link->frames.size() &&
                       seq == wire_next(link->current_seq)) {
                bank_log("line", "<- frame %02X: taken as the ACK of the bank's last frame", seq);
                advance(link, now);
                on_data(link, seq, body, now);
            } else {
                bank_log("line", "<- frame %02X passed over (waiting for ACK %02X)", seq,
                         link->current_seq);
            }
            return;
        case LINK_QUIET:
            if (seq == wire_previous(link->expect)) {
                bank_log("line", "<- frame %02X again: acknowledged again", seq);
                send_control(link, WIRE_ACK, seq);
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

void on_frame(BankLink* link, const WireFrame& frame, int64_t now) {
    if (!frame.crc_ok) {
        bank_log("line", "<- frame garbled (CRC)");
        if (link->phase == LINK_CONNECTING || link->phase == LINK_RECEIVING) {
            send_control(link, WIRE_NAK, link->expect);
        }
        return;
    }
    const bool control = frame.body.size() == 1 && (frame.body[0] == static_cast<char>(WIRE_ACK) ||
                                                    frame.body[0] == static_cast<char>(WIRE_NAK));
    if (control) {
        on_control(link, static_cast<uint8_t>(frame.body[0]), frame.seq, now);
        return;
    }
    on_data(link, frame.seq, frame.body, now);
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
        WireFrame frame;
        if (wire_collect(&link->rx, bytes[i], &frame)) on_frame(link, frame, now);
    }
}

void link_answer(BankLink* link, const std::string* answer, int64_t now) {
    if (link->phase != LINK_ANSWERING) return;
    const uint8_t last = link->expect;  // the program's frame that ended its turn
    const bool ack = !link->answer_ack_lost && !(answer && link->options.turnaround);
    if (ack) send_control(link, WIRE_ACK, last);
    if (!answer) {
        bank_log("line", "the bank has nothing more to say");
        link->phase = LINK_QUIET;
        link->expect = wire_next(last);
        return;
    }
    link->frames = link_frames_of(*answer);
    link->current = 0;
    link->current_seq = wire_next(last);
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
        if (wire_escaped(byte)) {
            if (frame.size() + 2 > WIRE_DATA_MAX) frames.push_back(std::move(frame)), frame.clear();
            frame += static_cast<char>(WIRE_DLE);
            frame += static_cast<char>(byte ^ 0x40);
        } else {
            frame += c;
        }
        if (frame.size() == WIRE_DATA_MAX) frames.push_back(std::move(frame)), frame.clear();
    }
    if (!frame.empty() || frames.empty()) frames.push_back(std::move(frame));
    return frames;
}
