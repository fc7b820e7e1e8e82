// Passing events between the modem, the line and the bank's logic.
#include "banksim_sim.h"

#include <algorithm>

#include "banksim_log.h"

namespace {

void on_modem_event(Banksim* sim, ModemEvent& event, int64_t now) {
    switch (event.kind) {
        case MODEM_EVENT_CONNECT:
            bank_log("bank", "call begins");
            sim->hangup_due = 0;
            link_carrier(&sim->link, true, now);
            session_start(&sim->session, sim->config, sim->root);
            break;
        case MODEM_EVENT_DATA:
            link_input(&sim->link, reinterpret_cast<const uint8_t*>(event.data.data()),
                       event.data.size(), now);
            break;
        case MODEM_EVENT_HANGUP:
            sim->hangup_due = 0;
            link_carrier(&sim->link, false, now);
            session_end(&sim->session);
            ++sim->calls_ended;
            bank_log("bank", "call ended");
            break;
    }
}

void on_link_event(Banksim* sim, LinkEvent& event, int64_t now) {
    switch (event.kind) {
        case LINK_EVENT_TURN: {
            std::string answer;
            const int answers = session_turn(&sim->session, event.turn, bios_local_time(), &answer);
            link_answer(&sim->link, answers ? &answer : nullptr, now);
            break;
        }
        case LINK_EVENT_DELIVERED:
            session_delivered(&sim->session);
            break;
        case LINK_EVENT_GAVE_UP:
            modem_remote_hangup(&sim->modem, now);
            break;
    }
}

// Runs events until none is left, then hands the line's output to the modem.
void pump(Banksim* sim, int64_t now) {
    while (!sim->modem.events.empty() || !sim->link.events.empty()) {
        std::vector<ModemEvent> modem_events = std::move(sim->modem.events);
        sim->modem.events.clear();
        for (ModemEvent& e : modem_events) on_modem_event(sim, e, now);
        std::vector<LinkEvent> link_events = std::move(sim->link.events);
        sim->link.events.clear();
        for (LinkEvent& e : link_events) on_link_event(sim, e, now);
        if (sim->session.finished && sim->hangup_due == 0 && modem_connected(&sim->modem)) {
            sim->hangup_due = now + sim->hangup_delay_us;
        }
    }
    std::string bytes;
    link_take_output(&sim->link, now, &bytes);
    modem_to_dte(&sim->modem, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

void sim_init(Banksim* sim, const BankConfig* config, const std::string& root,
              const ModemOptions& modem, const LinkOptions& link, int64_t hangup_delay_us) {
    sim->config = config;
    sim->root = root;
    sim->hangup_delay_us = hangup_delay_us;
    sim->hangup_due = 0;
    sim->calls_ended = 0;
    modem_init(&sim->modem, modem);
    link_init(&sim->link, link);
    session_start(&sim->session, config, root);
}

void sim_port_opened(Banksim* sim, int64_t now) {
    modem_port_opened(&sim->modem, now);
    pump(sim, now);
}

void sim_port_closed(Banksim* sim, int64_t now) {
    modem_port_closed(&sim->modem, now);
    pump(sim, now);
}

void sim_set_port_speed(Banksim* sim, long speed) {
    modem_set_port_speed(&sim->modem, speed);
}

void sim_from_dte(Banksim* sim, const uint8_t* bytes, size_t count, int64_t now) {
    modem_from_dte(&sim->modem, bytes, count, now);
    pump(sim, now);
}

void sim_tick(Banksim* sim, int64_t now) {
    modem_tick(&sim->modem, now);
    link_tick(&sim->link, now);
    if (sim->hangup_due != 0 && now >= sim->hangup_due) {
        bank_log("bank", "the call is over: the bank hangs up");
        sim->hangup_due = 0;
        modem_remote_hangup(&sim->modem, now);
    }
    pump(sim, now);
}

int64_t sim_deadline(const Banksim* sim) {
    const int64_t hangup = sim->hangup_due != 0 ? sim->hangup_due : INT64_MAX;
    return std::min({modem_deadline(&sim->modem), link_deadline(&sim->link), hangup});
}

void sim_take_output(Banksim* sim, std::string* out) {
    out->append(sim->modem.to_dte);
    sim->modem.to_dte.clear();
}
