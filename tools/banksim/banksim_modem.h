// The simulated Hayes modem between the program's serial port and the bank.
//
// In command mode it reads AT command lines, echoes what it is sent (E1) and answers with
// result codes, verbal ("\r\nOK\r\n", V1) or numeric ("0\r", V0), none with Q1. A dial
// (ATD) ends, after the dial delay, with the result chosen for the run: CONNECT <speed>,
// BUSY, NO ANSWER, NO DIALTONE, NO CARRIER, or no answer at all. Once connected, every
// byte passes between the program and the bank until:
//   - the escape: a pause of the guard time (S12 fiftieths of a second), three escape
//     characters (S2, "+") and the guard time again; the modem answers OK in command mode
//     with the call held, ATO goes back on line, ATH or ATZ hangs up;
//   - the port is closed (on a pty that is the only way the program can drop DTR): the
//     call ends and the modem waits in command mode for the next opening;
//   - the bank hangs up: "NO CARRIER" and command mode.
// A byte typed while a dial is under way aborts it with NO CARRIER, as on a real modem.
// A slow modem takes the reset time after ATZ (it hears no commands meanwhile and says OK
// at its end), and gives every result the reply delay later than it would.
//
// Without a modem (manual dialling) the line is up for as long as the port is open, and
// every byte passes; when the bank hangs up, the next call begins on the same line.
//
// Everything runs on the times handed in (microseconds of a monotonic clock); nothing here
// waits or reads a clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DialOutcome : uint8_t {
    OUTCOME_CONNECT,
    OUTCOME_BUSY,
    OUTCOME_NO_ANSWER,
    OUTCOME_NO_DIALTONE,
    OUTCOME_NO_CARRIER,
    OUTCOME_SILENCE,  // no result at all
};

// The outcome named by text ("connect", "busy", "no-answer", "no-dialtone",
// "no-carrier", "silence"; letter case ignored, "_" or blank for "-"). Returns 0, or -1
// for another text (*outcome unchanged).
int dial_outcome_from_text(const char* text, DialOutcome* outcome);

struct ModemOptions {
    bool manual = false;                 // no modem: the line is up while the port is open
    DialOutcome dial = OUTCOME_CONNECT;  // how every dial ends
    long connect_speed = 0;              // speed in "CONNECT <speed>"; 0: the port's speed
    int64_t dial_delay_us = 1000000;     // from the dial command to its result
    int64_t reset_us = 0;                // a slow modem: ATZ takes this long, commands unheard
    int64_t reply_delay_us = 0;          // a slow modem: every result comes this much later
    std::string number;  // digits of the bank's number; another number gets NO CARRIER
};

enum ModemMode : uint8_t {
    MODEM_COMMAND,         // no call: AT commands
    MODEM_DIALLING,        // a dial waits for its result
    MODEM_ONLINE,          // connected: bytes pass
    MODEM_ONLINE_COMMAND,  // connected, escaped to command mode: the call is held
};

// What the modem tells the bank's side, in the order it happened.
enum ModemEventKind : uint8_t {
    MODEM_EVENT_CONNECT,  // a call has come up
    MODEM_EVENT_DATA,     // bytes from the program while on line
    MODEM_EVENT_HANGUP,   // the call has ended (either side)
};

struct ModemEvent {
    ModemEventKind kind;
    std::string data;  // MODEM_EVENT_DATA only
};

// The settings the AT commands change; ATZ and AT&F bring back these defaults.
struct ModemRegisters {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    int x_level = 4;                                                 // X0: CONNECT without speed
    uint8_t s[32] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};  // S0..S12, rest 0
};

constexpr int MODEM_LINE_MAX = 40;  // characters of a command line after "AT"

struct Modem {
    ModemOptions options;
    ModemMode mode = MODEM_COMMAND;
    ModemRegisters reg;
    bool port_open = false;
    long port_speed = 0;  // the port's speed as the program set it, 0 unknown
    // Command line being typed: 0 waits for "A", 1 has "A", 2 collects after "AT".
    int scan = 0;
    std::string line;
    bool line_overflow = false;
    std::string last_line;  // for "A/"
    int64_t dial_due = 0;   // when the dial ends (not for OUTCOME_SILENCE)
    std::string dialled;    // digits of the number being dialled
    // The escape: time of the last byte received on line, escape characters in a row, and
    // the time of the last of them.
    int64_t last_byte_at = 0;
    int escape_count = 0;
    int64_t escape_at = 0;
    int64_t reset_until = 0;  // a reset under way: commands go unheard until then
    // Echo and results of command mode not yet due, in order, each with its time.
    struct Later {
        int64_t due;
        std::string bytes;
    };
    std::vector<Later> later;
    int64_t now = 0;     // the time of the call being handled
    std::string to_dte;  // bytes for the program
    std::vector<ModemEvent> events;
};

// A modem in command mode with its defaults, port closed.
void modem_init(Modem* modem, const ModemOptions& options);

// The program has opened the port (DTR up). Without a modem the line comes up.
void modem_port_opened(Modem* modem, int64_t now);

// The program has closed the port (DTR down): a call ends, the command line and the
// bytes not yet taken by the program are dropped. Settings stay.
void modem_port_closed(Modem* modem, int64_t now);

// The speed the program set on its port, for the CONNECT message.
void modem_set_port_speed(Modem* modem, long speed);

// Bytes from the program: commands, echo and results in command mode, data on line.
void modem_from_dte(Modem* modem, const uint8_t* bytes, size_t count, int64_t now);

// Bytes from the bank: passed to the program while on line, dropped otherwise.
void modem_to_dte(Modem* modem, const uint8_t* bytes, size_t count);

// The bank has hung up: the call ends with "NO CARRIER" (with a modem), or the next call
// begins (without one, while the port is open). Nothing happens without a call.
void modem_remote_hangup(Modem* modem, int64_t now);

// Lets time pass: ends a dial whose time has come, completes an escape.
void modem_tick(Modem* modem, int64_t now);

// The next time modem_tick has something to do, or INT64_MAX.
int64_t modem_deadline(const Modem* modem);

// True while a call is up (on line or escaped).
bool modem_connected(const Modem* modem);
