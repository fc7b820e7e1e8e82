// The simulated bank behind its modem, on the times handed in: the modem's events drive
// the line protocol, the line's turns go to the bank's logic and its answers back out.
// The program's side of the pty feeds it bytes and takes what it has to say.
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
    int calls_ended = 0;
};

// A bank with its configuration and data folder, its modem and line set up as given, no
// port open.
void sim_init(Banksim* sim, const BankConfig* config, const std::string& root,
              const ModemOptions& modem, const LinkOptions& link);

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
