// The simulated bank behind its modem, on the times handed in: the modem's events drive
// the line protocol, the line's turns go to the bank's logic and its answers back out.
// The program's side of the pty feeds it bytes and takes what it has to say.
//
// Once the bank expects nothing more of a call (the program has logged off, or has its
// fetch or the bank's refusal), the bank hangs up after the hang-up delay, unless the
// program has ended the call by then. On a line where the program's closing of its port
// cannot be seen, that is how a call ends.
#pragma once

#include <cstdint>
#include <string>

#include "banksim_config.h"
#include "banksim_link.h"
#include "banksim_modem.h"
#include "banksim_session.h"

struct Banksim {
    Modem modem;
    BankLink link;
    BankSession session;
    const BankConfig* config = nullptr;
    std::string root;  // the data folder
    int64_t hangup_delay_us = 2000000;
    int64_t hangup_due = 0;  // when the bank hangs up; 0: not yet decided
    int calls_ended = 0;
};

// A bank with its configuration and data folder, its modem and line set up as given, no
// port open.
void sim_init(Banksim* sim, const BankConfig* config, const std::string& root,
              const ModemOptions& modem, const LinkOptions& link,
              int64_t hangup_delay_us = 2000000);

// The program has opened / closed its port.
void sim_port_opened(Banksim* sim, int64_t now);
void sim_port_closed(Banksim* sim, int64_t now);

// The speed the program set on its port.
void sim_set_port_speed(Banksim* sim, long speed);

// Bytes from the program.
void sim_from_dte(Banksim* sim, const uint8_t* bytes, size_t count, int64_t now);

// Lets time pass.
void sim_tick(Banksim* sim, int64_t now);

// The next time sim_tick has something to do, or INT64_MAX.
int64_t sim_deadline(const Banksim* sim);

// Moves what is to go to the program now into *out (appending).
void sim_take_output(Banksim* sim, std::string* out);
