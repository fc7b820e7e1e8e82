// Modem dialling: takes the serial port and the modem from idle to a connection with the
// bank's data service, and back.
//
// The port, speed, modem type and telephone number come from the Settings texts
// (kommunikationsport "COM1".."COM4", hastighet, modemtyp, telefonnummer). Hayes modems
// are driven with AT commands; with manual dialling the user dials and the program only
// opens the port. Waits are counted in timer ticks (about 18.2 a second); the waits for the
// modem's answers end as soon as the answer is there and can be cancelled (see
// modem_wait_reply in port.h; SANDROVA_FIXED_MODEM_WAITS=1 keeps their written length).
#pragma once

#include "port.h"
#include "state/error_codes.h"

// Modem types, from the first word of modemtyp (letter case ignored).
constexpr int MANUAL = 401;
constexpr int HAYES_MINIMAL = 402;
constexpr int HAYES_STANDARD = 403;
constexpr int HAYES_EXTENDED = 404;
constexpr int DATEX = 405;

// Results of dial_connect and modem_dial; dial_error_code gives the ErrorCode of a failure.
enum DialResult : int {
    DIAL_CONNECTED = 20,    // the modem reports a connection
    DIAL_MANUAL = 21,       // manual dialling: the user is to dial
    DIAL_BUSY = 1,          // BUSY (also: no memory for the command context)  401
    DIAL_NO_ANSWER = 2,     // NO ANSWER                                        402
    DIAL_NO_DIALTONE = 3,   // NO DIALTONE                                      403
    DIAL_NO_CARRIER = 4,    // NO CARRIER                                       404
    DIAL_MODEM_FAILED = 5,  // commands refused, no answer, or another answer  405
    DIAL_PORT_FAILED = 6,   // opening or setting the port failed               406
    DIAL_CANCELLED = -7,    // the cancel key during a wait for the modem       407
};

// The dialler's record of one transfer: what dial_connect took from the settings, the
// conversation with the modem it opened (kept from a connection until release_line hangs
// up) and the listener that follows the modem's answers. The transfer's session owns it;
// a new record has dialled nothing.
struct DialState {
    int comport = 0;
    long comspeed = 0;
    int modem = 0;
    bool datex = false;  // the modemtyp text begins with "DATEX" in capitals
    ModemCommandContext* context = nullptr;
    const char* modem_restore_cmd = "";  // sent when the conversation ends
    ModemWatch watch{};
};

// The ErrorCode of a DialResult other than DIAL_CONNECTED and DIAL_MANUAL.
ErrorCode dial_error_code(int result);

// The modem type code of a modemtyp text (its first blank-delimited word, letter case
// ignored), or -1 for none of the five names.
int modem_type_code(const char* text);

// Opens the port at `speed` bit/s, no parity, 8 data bits, 1 stop bit, and dials unless the
// type is manual. Returns a DialResult. On DIAL_CONNECTED and DIAL_MANUAL the port stays
// open for the line protocol; on every other result it is closed, and a modem that was
// spoken to has been sent its restore command. Settings outside the offered values (a
// port other than COM1..COM4, a speed other than 1200, 2400, 4800 or 9600) give
// DIAL_PORT_FAILED, an unknown modem type DIAL_MODEM_FAILED, with nothing opened.
int dial_connect(DialState& dial, const char* port_text, const char* modem_text,
                 const char* speed_text, const char* phone_text);

// Resets and initialises the Hayes modem on the open port and dials the first word of
// phone_text. Returns a DialResult; unless DIAL_CONNECTED, the modem has been sent its
// restore command and the command context is freed. The port stays open.
int modem_dial(DialState& dial, int port, int modem, const char* phone_text);

// Polls the receive ring every 10 ticks (sooner once the modem's final result is there),
// up to `polls` times, until more than 3 bytes have arrived and no more came during the
// last poll: returns that count; 0 when the polls ran out; DIAL_CANCELLED when the cancel
// key was pressed.
int wait_modem_reply(int polls, int port);

// Waits until the port's rings have stopped changing (at most ten checks 9 ticks apart;
// with a modem whose answers end the waits 2 ticks apart, and not at all while both rings
// are empty), hangs the modem up unless the type is manual, and closes the port; a port
// that is not open (nothing was opened, or the dial closed it) is left at once. Failures
// are ignored: it is run at the end of every transfer. Returns 0.
int release_line(DialState& dial, const char* port_text);

// Empties both rings, drops DTR while carrier is on, and when carrier stays, escapes to
// command mode ("+++") and sends "H0"; then sends the restore command and frees the
// command context. The waits for the answers to "H0" and the restore command (10 ticks
// each) end with the answer (modem_wait_final). Failures are ignored.
void modem_hangup(DialState& dial, int port);

// Up to `attempts` times: 20 ticks of silence, "+++" without "AT" and carriage return,
// 40 ticks of silence, and a look at the reply. Returns 0 when the modem answered OK,
// else -1.
int modem_escape(int port, int attempts = 3);

// Drops DTR and RTS for 9 ticks and raises them again, then waits 9 ticks. Returns 0;
// -1 when the port is outside COM1..COM4, not open, or DTR was off (nothing changed).
int drop_dtr(int port);
