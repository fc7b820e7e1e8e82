// Reading banksim's command line into its options, one table entry per option.
#include "banksim_options.h"

#include <cerrno>
#include <cstdlib>

const char BANKSIM_HELP[] =
    "Usage: banksim [options] DATA-FOLDER\n"
    "       banksim --init DATA-FOLDER\n"
    "\n"
    "A simulated bank data service behind a simulated Hayes modem, on a pty of its own.\n"
    "It prints the pty's device (and the link, with --link) on its first line; give the\n"
    "program that device, e.g. SANDROVA_COM1=/tmp/com1 with --link /tmp/com1.\n"
    "\n"
    "Files (see banksim(1)):\n"
    "  DATA-FOLDER/banksim.cfg    customers, passwords, seal keys, services\n"
    "  DATA-FOLDER/sandrova.sig   seal parameters of the sealed services\n"
    "  DATA-FOLDER/outbox/        prepared files to fetch\n"
    "  DATA-FOLDER/mailbox/       waiting letters and reconciliation lines\n"
    "  DATA-FOLDER/received/      the files sent to the bank, as they came\n"
    "  DATA-FOLDER/banksim.log    the session log\n"
    "\n"
    "Options:\n"
    "  --init               write a demo bank into DATA-FOLDER (a new folder): its\n"
    "                       configuration, files and letters, and in customer/ what\n"
    "                       the bank gives its demo customer (see banksim(1))\n"
    "  --link PATH          make PATH a symbolic link to the pty\n"
    "  --device PATH        serve the terminal device PATH (such as an end of linesim)\n"
    "                       in place of a pty of its own; the program's opening and\n"
    "                       closing of its port cannot be seen there, so calls end by\n"
    "                       the escape and ATH, or when the bank hangs up\n"
    "  --listen tcp:[HOST:]PORT\n"
    "  --listen rfc2217:[HOST:]PORT\n"
    "                       be a modem server on the network in place of a pty: a raw\n"
    "                       TCP stream, or Telnet with the COM port option (RFC 2217,\n"
    "                       whose speed, framing, DTR and RTS go to the log); HOST is\n"
    "                       127.0.0.1 unless given, an IPv6 address in brackets; port 0\n"
    "                       takes a free one. The first line says where it listens;\n"
    "                       the program's port is then, e.g., SANDROVA_COM1=tcp:127.0.0.1:2001\n"
    "  --config FILE        the configuration (default DATA-FOLDER/banksim.cfg)\n"
    "  --log FILE           the session log (default DATA-FOLDER/banksim.log)\n"
    "  --manual             no modem (manual dialling): the line is up while the port\n"
    "                       is open\n"
    "  --dial RESULT        how each dial ends: connect (default), busy, no-answer,\n"
    "                       no-dialtone, no-carrier, silence\n"
    "  --dial-delay MS      from the dial command to its result (default 1000)\n"
    "  --instant            a modem and bank that keep the program waiting nowhere: as\n"
    "                       --dial-delay 0 --hangup-delay 0 (options after it still count)\n"
    "  --connect-speed BPS  the speed in CONNECT (default: the speed of the port)\n"
    "  --reset-ms MS        a slow modem: after ATZ it hears no commands and says OK\n"
    "                       only after MS ms (default 0)\n"
    "  --reply-ms MS        a slow modem: every result comes MS ms late (default 0)\n"
    "  --turnaround         answer the end of the program's turn with the bank's first\n"
    "                       frame in place of an ACK\n"
    "  --ack-timeout MS     wait for an ACK before sending a frame again (default 3000)\n"
    "  --attempts N         sends of one frame before the bank gives up (default 3)\n"
    "  --idle-timeout MS    silence of the program in its turn before the bank gives up\n"
    "                       (default 60000)\n"
    "  --hangup-delay MS    the bank hangs up this long after it expects nothing more of\n"
    "                       a call: the logoff, or a fetch or refusal acknowledged\n"
    "                       (default 2000)\n"
    "  --fault FAULT        make a fault in every call; may be given more than once:\n"
    "                         crc:N         the bank's frame N goes out with a wrong CRC\n"
    "                         repeat:N      the bank sends its frame N twice\n"
    "                         ignore-ack:N  the ACK of the bank's frame N counts as lost\n"
    "                         lose-ack:N    the bank's ACK of the program's frame N is lost\n"
    "                         nak:N         the program's frame N is taken as garbled\n"
    "                         late:N:MS     the bank's answer to the program's frame N\n"
    "                                       comes MS ms late\n"
    "                         silence:N     from the program's frame N on, the bank is\n"
    "                                       silent\n"
    "                       The program's connect frame is frame 0, its data frames count\n"
    "                       from 1; the bank's frames count from 1; both per call.\n"
    "  --calls N            end after N calls\n"
    "  --verbose            write the log to standard error too\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "In command mode the modem answers AT commands (E, V, Q, X, L, M, B, S, &C, &D, &F,\n"
    "Z, H, O, D, A, I). On line, a guard time of S12/50 s, \"+++\" and the guard time again\n"
    "return it to command mode (OK) with the call held; ATH hangs up, ATO goes back on\n"
    "line. Closing the port ends the call.\n";

const char BANKSIM_USAGE[] = "Usage: banksim [options] DATA-FOLDER (banksim --help tells more)\n";

namespace {

struct OptionReader {
    int argc;
    const char* const* argv;
    int at;  // the option being read
    BanksimOptions* options;
    std::string* error;
};

// The argument of the option at r->at, moving past it; nullptr (with *error) when missing.
const char* argument(OptionReader* r) {
    if (r->at + 1 >= r->argc) {
        *r->error = std::string(r->argv[r->at]) + " needs an argument";
        return nullptr;
    }
    return r->argv[++r->at];
}

// A whole decimal number of 0..max. Returns 0, or -1 with *error set.
int number(OptionReader* r, long max, long* out) {
    const char* text = argument(r);
    if (!text) return -1;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value > max) {
        *r->error = std::string(r->argv[r->at - 1]) + ": not a number of 0.." +
                    std::to_string(max) + ": " + text;
        return -1;
    }
    *out = value;
    return 0;
}

int set_ms(OptionReader* r, int64_t* us) {
    long ms = 0;
    if (number(r, 3600000, &ms) != 0) return -1;
    *us = static_cast<int64_t>(ms) * 1000;
    return 0;
}

int text_option(OptionReader* r, std::string* out) {
    const char* text = argument(r);
    if (!text) return -1;
    *out = text;
    return 0;
}

int opt_link(OptionReader* r) {
    return text_option(r, &r->options->link_path);
}
int opt_device(OptionReader* r) {
    return text_option(r, &r->options->device);
}
int opt_listen(OptionReader* r) {
    return text_option(r, &r->options->listen);
}
int opt_hangup_delay(OptionReader* r) {
    return set_ms(r, &r->options->hangup_delay_us);
}
int opt_config(OptionReader* r) {
    return text_option(r, &r->options->config);
}
int opt_log(OptionReader* r) {
    return text_option(r, &r->options->log);
}
int opt_manual(OptionReader* r) {
    r->options->modem.manual = true;
    return 0;
}
int opt_dial(OptionReader* r) {
    const char* text = argument(r);
    if (!text) return -1;
    if (dial_outcome_from_text(text, &r->options->modem.dial) != 0) {
        *r->error = std::string("--dial: unknown result ") + text;
        return -1;
    }
    return 0;
}
int opt_dial_delay(OptionReader* r) {
    return set_ms(r, &r->options->modem.dial_delay_us);
}
int opt_instant(OptionReader* r) {
    r->options->modem.dial_delay_us = 0;
    r->options->hangup_delay_us = 0;
    return 0;
}
int opt_reset_ms(OptionReader* r) {
    return set_ms(r, &r->options->modem.reset_us);
}
int opt_reply_ms(OptionReader* r) {
    return set_ms(r, &r->options->modem.reply_delay_us);
}
int opt_connect_speed(OptionReader* r) {
    return number(r, 1000000, &r->options->modem.connect_speed);
}
int opt_turnaround(OptionReader* r) {
    r->options->link.turnaround = true;
    return 0;
}
int opt_ack_timeout(OptionReader* r) {
    return set_ms(r, &r->options->link.ack_timeout_us);
}
int opt_attempts(OptionReader* r) {
    long attempts = 0;
    if (number(r, 100, &attempts) != 0) return -1;
    r->options->link.attempts = static_cast<int>(attempts);
    return 0;
}
int opt_idle_timeout(OptionReader* r) {
    return set_ms(r, &r->options->link.idle_timeout_us);
}
int opt_fault(OptionReader* r) {
    const char* text = argument(r);
    if (!text) return -1;
    Fault fault{};
    if (fault_parse(text, &fault) != 0) {
        *r->error = std::string("--fault: not a fault: ") + text;
        return -1;
    }
    r->options->link.faults.push_back(fault);
    return 0;
}
int opt_calls(OptionReader* r) {
    long calls = 0;
    if (number(r, 1000000, &calls) != 0) return -1;
    r->options->calls = static_cast<int>(calls);
    return 0;
}
int opt_verbose(OptionReader* r) {
    r->options->verbose = true;
    return 0;
}
int opt_init(OptionReader* r) {
    r->options->init = true;
    return 0;
}
int opt_help(OptionReader* r) {
    r->options->help = true;
    return 0;
}
int opt_version(OptionReader* r) {
    r->options->version = true;
    return 0;
}

struct OptionEntry {
    const char* name;
    int (*read)(OptionReader*);
};

constexpr OptionEntry OPTIONS[] = {
    {"--link", opt_link},
    {"--device", opt_device},
    {"--listen", opt_listen},
    {"--hangup-delay", opt_hangup_delay},
    {"--config", opt_config},
    {"--log", opt_log},
    {"--manual", opt_manual},
    {"--dial", opt_dial},
    {"--dial-delay", opt_dial_delay},
    {"--instant", opt_instant},
    {"--connect-speed", opt_connect_speed},
    {"--reset-ms", opt_reset_ms},
    {"--reply-ms", opt_reply_ms},
    {"--turnaround", opt_turnaround},
    {"--ack-timeout", opt_ack_timeout},
    {"--attempts", opt_attempts},
    {"--idle-timeout", opt_idle_timeout},
    {"--fault", opt_fault},
    {"--calls", opt_calls},
    {"--verbose", opt_verbose},
    {"--init", opt_init},
    {"--help", opt_help},
    {"--version", opt_version},
};

}  // namespace

int options_parse(int argc, const char* const* argv, BanksimOptions* options, std::string* error) {
    *options = BanksimOptions{};
    OptionReader reader{argc, argv, 1, options, error};
    for (; reader.at < argc; ++reader.at) {
        const std::string word = argv[reader.at];
        if (word.size() < 2 || word.compare(0, 2, "--") != 0) {
            if (!options->data.empty()) {
                *error = "one data folder only: " + word;
                return -1;
            }
            options->data = word;
            continue;
        }
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& o : OPTIONS) {
            if (word == o.name) entry = &o;
        }
        if (!entry) {
            *error = "unknown option " + word;
            return -1;
        }
        if (entry->read(&reader) != 0) return -1;
    }
    if (options->help || options->version) return 0;
    if (options->data.empty()) {
        *error = "no data folder given";
        return -1;
    }
    if ((!options->device.empty()) + (!options->link_path.empty()) + (!options->listen.empty()) >
        1) {
        *error = "--device, --link and --listen exclude each other";
        return -1;
    }
    if (options->link.attempts < 1) {
        *error = "--attempts must be at least 1";
        return -1;
    }
    if (options->config.empty()) options->config = options->data + "/banksim.cfg";
    if (options->log.empty()) options->log = options->data + "/banksim.log";
    return 0;
}
