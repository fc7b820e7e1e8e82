// The serial port layer: by port number 1..8, opening and closing a port with its rings,
// the line settings, writing and reading bytes, ring status and discarding, the line and
// modem status, waits counted in timer ticks, and sending AT commands to a Hayes modem and
// collecting its replies.
//
// Every operation returns a PortStatus, 0 for success. The layer's own values:
//   2 port outside 1..8 (port_open)           11 no memory for the rings or the context
//   14, 24 .. 104 a LineParameters field out of range: field number * 10 + 4
//   114 / 124 receive / transmit ring below 8 bytes     134 interrupt line outside 0..7
//   266 no modem command context    267 / 268 / 269 writing prefix / command / suffix failed
//   270 line error or port not usable (modem_cmd_reply)
//   271 fewer bytes than wanted after three read attempts (modem_cmd_reply)
//   272 the cancel key while waiting for a reply (modem_cmd_reply, attentive only)
// and the driver's statuses passed through unchanged: 2 port outside 1..8, 3 port not
// open, 4 invalid argument or device, 6 no device, 7 transmit ring full, 9 already open,
// 10 nothing to read. PortStatus values never reach error_code; callers turn them into
// their own codes.
#pragma once

#include <cstdint>

#include "platform/serial.h"

constexpr int COM1 = 1;
constexpr int COM2 = 2;
constexpr int COM3 = 3;
constexpr int COM4 = 4;
constexpr int PORT_COUNT = SERIAL_PORTS;

// The line settings of a port.
struct LineParameters {
    int16_t speed;            // bit/s, one of speed_table
    int16_t parity;           // 0 none, 1 odd, 2 even
    int16_t data_bits;        // 5..8
    int16_t stop_bits;        // 1..2
    int16_t honour_xon_xoff;  // 1: a received XOFF holds sending until XON
    int16_t send_xon_xoff;    // 1: XOFF is sent as the receive ring fills, XON once emptied
    int16_t strip_bit7;       // 1: bit 7 cleared on every byte written and read
    int16_t force_bit7;       // 1: bit 7 set on every byte written
    int16_t cts_handshake;    // 1: send only while CTS is on
    int16_t break_length;     // 1..255 ms
};

constexpr int SPEED_COUNT = 9;
// The speeds the driver knows; the index is what the driver is given.
extern const int16_t speed_table[SPEED_COUNT];

// One conversation with a modem: what goes around every command, how long to wait before
// each read of a reply, and the port.
struct ModemCommandContext {
    const char* prefix;  // "AT"
    int16_t prefix_length;
    const char* suffix;  // carriage return
    int16_t suffix_length;
    int16_t reply_wait;  // ticks before each read attempt of a reply
    int16_t port;
};

// Calls the driver's entry with regs (function codes 0..6, 9..11 and unknown ones), the
// BIOS serial status (code 7: CX = 0x0300, DX = port; AX back = line status * 256 + modem
// status) or the BIOS tick count (code 8: CX:DX back = ticks since midnight, AL = 0).
// regs holds the results afterwards. Returns the low byte of AX.
int serial_dispatch(SerialRegisters* regs);

// The ring block of a port (rx size + tx size + 4 bytes, receive ring first), or null
// while the port is closed or for a port outside 1..8.
const uint8_t* port_buffers(int port);

// Allocates a zero-filled ring block and opens the port on it with DTR and RTS raised.
// Returns 0; 2, 114, 124 or 134 for bad arguments (nothing changed); 11 when there is no
// memory; else the driver's status of Open (the block is freed again). A port still open
// from before is closed and its block freed first. irq and base are passed to the
// driver, which needs neither.
int port_open(int port, int rx_size, int tx_size, int irq, int base);

// Closes the port and frees its block. Returns the driver's status; on failure the block
// stays.
int port_close(int port);

// Checks every field (the first one out of range gives its status and nothing is changed),
// then sets the speed (its failure is returned) and the other fields (their statuses are
// ignored). Returns 0, 14 .. 104, or the driver's status for the speed.
int port_set_line(int port, const LineParameters* params);

// Fills params from the driver. Returns 0, or the driver's status of reading the speed
// (params unchanged).
int port_get_line(int port, LineParameters* params);

// Hands count bytes to the port; *accepted = how many it took (0 when the status is 2 or
// 3). Status 7: the transmit ring filled up and fewer were taken.
int port_write(int port, int count, const void* data, int* accepted);

// *pending = bytes handed over but not yet sent. Returns the driver's status.
int port_output_pending(int port, int* pending);

// Reads up to max bytes into buffer: *read, *waiting = bytes still in the receive ring,
// *errors = line error flags since the previous read call. Status 10 when none was there.
int port_read(int port, int max, void* buffer, int* read, int* waiting, int* errors);

// Reads one byte: *ch (0 when the status is not 0), *waiting, *errors as port_read.
int port_read_char(int port, uint8_t* ch, int* waiting, int* errors);

// *waiting = bytes in the receive ring, *errors = line error flags (then cleared); moves
// no data. Returns the driver's status.
int port_input_status(int port, int* waiting, int* errors);

// Copies up to max bytes of the receive ring, from `offset` bytes behind its oldest one,
// into buffer without taking them: *copied, *waiting = bytes in the ring. The line error
// flags stay. Returns the driver's status.
int port_peek_input(int port, int offset, int max, void* buffer, int* copied, int* waiting);

// Drops what was received / what waits to be sent. Return the driver's status.
int port_discard_input(int port);
int port_discard_output(int port);

// *line_status and *modem_status as the BIOS reports them (bit 7 of the modem status is
// carrier detect, DCD); DTR and RTS are as they were afterwards. Returns the whole BIOS
// word, line status * 256 + modem status.
int port_line_status(int port, int* line_status, int* modem_status);

// The modem control bits of an open port (MCR_DTR, MCR_RTS, MCR_OUT2): read into *mcr /
// set from mcr. Return the driver's status (*mcr unchanged on failure).
int port_get_modem_control(int port, int* mcr);
int port_set_modem_control(int port, int mcr);

// The longest stretch a wait of a transfer sleeps at a time (about half a second):
// between two, the face's idle work runs and, where the wait may be cancelled, the cancel
// key is asked.
constexpr int WAIT_SLICE_TICKS = 9;

// Waits until `ticks` (taken as unsigned 16-bit) timer ticks have passed, also across
// midnight. The process sleeps meanwhile, in slices of at most WAIT_SLICE_TICKS with the
// face's idle work between them; open ports keep receiving and sending. Returns the
// ticks that really passed (low 16 bits).
int wait_ticks(int ticks);

// Waits until the port's receive ring holds `wanted` bytes (1 unless given) or until
// `limit` ticks have passed since the tick count `start` (midnight passed counts as a
// day's ticks more), sleeping meanwhile. Returns 0 with *waiting = bytes in the ring; 10
// when the time ran out with fewer there (*waiting = 0); else the driver's status (2, 3).
// Leaves the line error flags alone. `expected` (when more than `wanted`) is how many bytes
// are likely on their way: on a paced line the wait sleeps for their time before it looks.
int port_wait_input(int port, long start, long limit, int* waiting, int wanted = 1,
                    int expected = 0);

// Ticks since midnight as the BIOS counts them.
long port_ticks();

// Ticks from `start` to now, across midnight.
long ticks_since(long start);

// Makes *context the current modem context, allocating it when *context is null, and fills
// it with the defaults: "AT", carriage return, reply wait 6 ticks, port 1. Returns 0, or 11
// when there is no memory (*context stays null).
int modem_cmd_init(ModemCommandContext** context);

// Frees *context and sets it to null; when it was the current context, there is none
// afterwards (modem commands then report 266). Nothing happens for null.
void modem_cmd_free(ModemCommandContext** context);

// The current modem context, or null.
const ModemCommandContext* current_modem_context();

// Writes prefix, text (NUL-terminated, without "AT" and carriage return) and suffix to the
// context's port. *accepted = bytes taken by the three writes. Returns 0, 266 (no context),
// or 267 / 268 / 269 when the write of prefix / text / suffix failed (what went before it
// was sent; *accepted counts it).
int modem_cmd_send(const char* text, int* accepted);

// Collects up to `wanted` reply bytes into buffer in at most three attempts, each after
// the context's reply wait (modem_wait_reply); *received = bytes that came. Returns 0 when
// all came; 271 when fewer came; 270 on a line error (*received = bytes so far) or an
// unusable port (*received = 0); 272 when the cancel key ended a reply wait (*received =
// bytes so far); 266 without a context (*received untouched).
int modem_cmd_reply(char* buffer, int wanted, int* received);
constexpr int MODEM_REPLY_CANCELLED = 272;

// --- Listening to the modem ------------------------------------------------------------------
// While the dialler talks to the modem the layer is attentive: it follows what the modem
// answers to each command sent with modem_cmd_send, so that a wait for the answer can end
// as soon as the answer is there, and a cancel ends the wait. With the environment
// variable SANDROVA_FIXED_MODEM_WAITS=1 the waits keep their written length (for a modem
// that needs them); the cancel ends them all the same.

// What the listener follows of the modem's answer to the command sent last. The dialler's
// record of a transfer holds it and lends it to the port layer with modem_attend for as
// long as it talks to the modem.
constexpr int MODEM_WATCH_LINE_MAX = 16;  // longer lines are no result code
struct ModemWatch {
    // The dialler is talking to the modem, and waits end with its answer (no
    // SANDROVA_FIXED_MODEM_WAITS=1).
    bool listening = false;
    int port = 0;                          // the port of the command sent last
    bool result_seen = false;              // its final result has come
    int scanned = 0;                       // bytes at the front of the ring already followed
    char line[MODEM_WATCH_LINE_MAX] = {};  // the answer's line being followed
    int line_length = 0;                   // MODEM_WATCH_LINE_MAX + 1: too long for a result code
    int64_t last_byte_us = 0;              // when the last byte of the answer was seen
};

// Turns attention on with `watch`, which starts afresh (reading SANDROVA_FIXED_MODEM_WAITS),
// or off with nullptr; the port layer keeps the pointer until then.
void modem_attend(ModemWatch* watch);

// True for a line that ends a command: OK, CONNECT and whatever follows it, ERROR,
// NO CARRIER, BUSY, NO DIALTONE, NO DIAL TONE, NO ANSWER, or a numeric result code of one
// or two digits other than 2 (RING). `line` holds `length` bytes without the line end.
bool modem_final_result(const char* line, int length);

// How long the line stays quiet after a final result before its answer counts as whole.
constexpr int64_t MODEM_QUIET_US = 100000;

// Waits up to `ticks` timer ticks for the answer to the command sent last. Attentive
// (and without fixed waits): ends as soon as its final result has arrived whole and the
// line has been quiet for MODEM_QUIET_US, and asks the cancel key between slices of at
// most WAIT_SLICE_TICKS. Otherwise it waits its full length, asking the cancel key about
// every 0.1 s. Returns 0, or -1 when the cancel key ended the wait. Takes no byte
// from the ring.
int modem_wait_reply(int ticks);

// True while the waits end with the modem's answers (attentive, without fixed waits).
bool modem_attentive();

// The wait of the hang-up and the restore, up to `ticks` for the answer to the command sent
// last: attentive (and without fixed waits) it ends as soon as the final result is there,
// as nothing more is read after it, and the cancel key is not asked, as the transfer is
// ending anyway. Otherwise it is wait_ticks.
void modem_wait_final(int ticks);
