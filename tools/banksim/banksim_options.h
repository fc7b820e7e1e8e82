// The command line of banksim.
#pragma once

#include <string>

#include "banksim_link.h"
#include "banksim_modem.h"

struct BanksimOptions {
    std::string data;       // the data folder
    std::string config;     // the configuration file (default data/banksim.cfg)
    std::string log;        // the session log (default data/banksim.log)
    std::string link_path;  // symbolic link to make to the line, or empty
    std::string device;     // a terminal device to serve in place of a pty of its own
    std::string listen;     // tcp:[HOST:]PORT or rfc2217:[HOST:]PORT to serve in its place
    ModemOptions modem;
    LinkOptions link;
    int64_t hangup_delay_us = 2000000;
    int calls = 0;  // end after this many calls; 0: run until stopped
    bool verbose = false;
    bool init = false;  // write a demo bank into the data folder, and end
    bool help = false;
    bool version = false;
};

// The text of --help, and the one line of usage that follows a usage error.
extern const char BANKSIM_HELP[];
extern const char BANKSIM_USAGE[];

// Reads the command line (argv[0] is the program). Returns 0, or -1 with *error set.
// With --help or --version nothing else is required.
int options_parse(int argc, const char* const* argv, BanksimOptions* options, std::string* error);
