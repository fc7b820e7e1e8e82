// The serial port driver: eight ports COM1..COM8 behind one entry, with receive and
// transmit rings in memory that the caller provides, and the PC BIOS's serial status.
//
// The entry takes a SerialRegisters block: AX holds the port (high byte) and the function
// code (low byte); the driver's status comes back in the low byte of AX (0 = done). The
// codes and what passes in the other words:
//
//   0 Open      BX receive ring size, CX transmit ring size, DX interrupt line * 4096 + base
//               address (both ignored: a port is a device file), data the ring block
//               (receive ring first, transmit ring behind it). Raises DTR and RTS.
//               Statuses 0, 2, 4 (the device cannot be opened or is no terminal), 6 (the
//               port has no device), 9 (already open).
//   1 Close     Lets the last bytes go out when the transmit ring is empty (queued bytes
//               are dropped otherwise), lowers DTR and RTS, restores the device's settings.
//               Statuses 0, 2, 3.
//   2 Write     CX count, data the bytes: CX back = bytes accepted, BX = bytes not yet sent
//               (CX 0: ring and device; else the ring's, which costs the device no
//               question). Status 7 when the transmit ring filled up.
//   3 Read      BX 0 or 0x0100 (one byte, returned in the high byte of AX), CX count, data
//               the buffer: CX back = bytes read, BX = bytes left, DX = line error flags
//               (then cleared). Status 10 when data was asked for and none is there.
//   4 Set       BL parameter 1..10, BH value (speed as index 0..8 of 110, 150, 300, 600,
//               1200, 2400, 4800, 9600, 19200; parity 0 none, 1 odd, 2 even, 3 mark,
//               4 space; data bits - 5; stop bits - 1; five switches 0..1: honour XON/XOFF,
//               send XON/XOFF, strip bit 7, force bit 7, CTS handshake; break length
//               1..255 ms). Status 4 for a value out of range.
//   5 Get       BL parameter number: value in BH.
//   6 Control   BX 2 discard what was received, 3 discard what waits to be sent, 4 send
//               a break of the set length.
//   9 Get lines BX back = modem control: bit 0 DTR, bit 1 RTS, bit 3 OUT2.
//  10 Set lines BX the modem control bits to set.
//  11 Wait      CX:DX microseconds. BX n >= 1: return as soon as the port's receive ring
//               holds n bytes or more (status 0, BX back = bytes waiting), else status 10
//               when the time has passed. While bytes flow in (the last read found some
//               and nothing was written since) on a device that paces them, the wait first
//               sleeps for the time the missing ones need on the line; the answer to what
//               was written last is slept for until it can be whole (what was written has
//               crossed the line, the peer's lag as seen so far has passed and the answer's
//               bytes have come), on a serial line and a network port always, on other
//               paced devices once the line's pace is confirmed at the configured speed; a
//               network port ends such a sleep as soon as the bytes slept for are there.
//               Elsewhere the first arrival is looked at. The line's pace is measured: bytes that
//               come faster than the configured speed (a pty or a network port in front of a faster
//               line) set the pace the waits sleep by (see serial_line_char_ns).
//               DI m > n: the caller expects m bytes soon (the rest of a frame as long as
//               the last one); the wait sleeps for the time of all m while they flow in,
//               and still returns once n are there. BX 0: let the time pass. Port 0 waits without a
//               port. While it waits, every open port keeps receiving into its ring and sending
//               from it.
//  12 Peek      BX offset, CX count, data the buffer: copies up to CX bytes of the receive
//               ring from BX bytes behind its oldest one, taking none; CX back = bytes
//               copied, BX back = bytes in the ring. The line error flags stay.
//
// Statuses: 0 done, 2 port outside 1..8, 3 port not open, 4 invalid argument or device,
// 6 no device, 7 transmit ring full, 9 already open, 10 nothing to read.
//
// The line error flags: bit 0 received bytes were lost, bit 4 parity error, bit 5 overrun,
// bit 6 framing error, bit 7 break received (each as far as the device reports it).
//
// The driver does its ring work whenever it is called; between calls the device keeps what
// arrives, so nothing is lost while the program does other work. Waits block in poll() or
// sleep until the deadline and never spin. A wait for input looks at the device only once
// poll() has said that it holds something, and then takes what is there in one read.
//
// The devices come from a backend. COMn is the device named by the environment variable
// SANDROVA_COMn (by default /dev/ttyS0../dev/ttyS7), and its name tells its kind: a
// terminal (termios), "tcp:HOST:PORT" (a raw stream to a modem server), "rfc2217:HOST:PORT"
// (Telnet with the COM port option), or a list of them separated by "," (a modem pool: the
// first device that no other program holds). Tests select the scripted in-process device
// of serial_scripted.h instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

constexpr int SERIAL_PORTS = 8;

// The lowest port of a set of ports (port n is bit n - 1; the set not empty).
inline int serial_lowest_port(unsigned ports) {
    return std::countr_zero(ports) + 1;
}

// Function codes of the driver's entry. 7 and 8 are the BIOS serial status and tick
// count, which serial_dispatch of the port layer answers itself.
enum SerialFunction : int {
    SERIAL_OPEN = 0,
    SERIAL_CLOSE = 1,
    SERIAL_WRITE = 2,
    SERIAL_READ = 3,
    SERIAL_SET = 4,
    SERIAL_GET = 5,
    SERIAL_CONTROL = 6,
    SERIAL_BIOS_STATUS = 7,
    SERIAL_BIOS_TICKS = 8,
    SERIAL_GET_LINES = 9,
    SERIAL_SET_LINES = 10,
    SERIAL_WAIT = 11,
    SERIAL_PEEK = 12,
};

// The driver's statuses.
enum SerialStatus : int {
    SERIAL_DONE = 0,
    SERIAL_BAD_PORT = 2,
    SERIAL_NOT_OPEN = 3,
    SERIAL_INVALID = 4,
    SERIAL_NO_DEVICE = 6,
    SERIAL_RING_FULL = 7,
    SERIAL_ALREADY_OPEN = 9,
    SERIAL_NOTHING = 10,
};

// What a backend's open returns when another program holds the device; the driver's
// Open reports it as status 4, with the holder in serial_port_failure.
constexpr int SERIAL_BUSY = SERIAL_ALREADY_OPEN;

// The argument block of the driver's entry, named after the processor registers whose
// values they carried. `data` takes the place of the far pointer in SI:DS.
struct SerialRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t di = 0;
    uint8_t* data = nullptr;
};

// The settings a backend applies to its device.
struct SerialConfig {
    long speed;            // bit/s
    int parity;            // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int data_bits;         // 5..8
    int stop_bits;         // 1..2
    bool honour_xon_xoff;  // a received XOFF holds sending until XON
    bool send_xon_xoff;    // XOFF is sent while input piles up, XON when it is taken
    bool cts_handshake;    // send only while CTS is on
};

// Modem status bits as the BIOS reports them (low byte of its status word).
constexpr int MODEM_CTS = 0x10;
constexpr int MODEM_DSR = 0x20;
constexpr int MODEM_RI = 0x40;
constexpr int MODEM_DCD = 0x80;

// Modem control bits (what the driver's functions 9 and 10 carry).
constexpr int MCR_DTR = 0x01;
constexpr int MCR_RTS = 0x02;
constexpr int MCR_OUT2 = 0x08;

// One kind of device: a record of functions, one file per implementation. Every function
// takes the port number 1..8; the backend keeps its own per-port state.
struct SerialBackend {
    // Opens `device` (the port's name, as SANDROVA_COMn gives it) for the port: 0,
    // SERIAL_BUSY when another program holds it, or another driver status (4 or 6).
    int (*open)(int port, const char* device);
    // Lets the device send what it holds when `drain`, else drops it; restores and closes.
    void (*close)(int port, bool drain);
    // Takes up to max received bytes without waiting: the count (0 when none), or -1 when
    // the device has hung up (no more bytes will come).
    long (*read)(int port, uint8_t* buffer, size_t max);
    // Hands bytes to the device without waiting: the count it took, or -1 when it has
    // hung up.
    long (*write)(int port, const uint8_t* bytes, size_t count);
    // Bytes handed over that the device has not sent yet.
    long (*output_queued)(int port);
    // Applies speed, character format and flow control: 0, or -1 when refused.
    int (*configure)(int port, const SerialConfig& config);
    // The modem status bits (MODEM_*) of the device.
    int (*modem_status)(int port);
    // Sets DTR and RTS.
    void (*set_lines)(int port, bool dtr, bool rts);
    // Discards what was received / what waits to be sent in the device.
    void (*discard)(int port, bool input, bool output);
    // Sends a break of ms milliseconds.
    void (*send_break)(int port, int ms);
    // The line error flags seen since the last call.
    int (*line_errors)(int port);
    // Blocks up to timeout_us until one of the ports in `readable` has input or one in
    // `writable` can take bytes (bit n - 1 for port n), or the time has passed. Returns the
    // ports of `readable` whose device holds input (or has hung up) afterwards.
    unsigned (*wait)(unsigned readable, unsigned writable, int64_t timeout_us);
    // Why the last open of the port failed, for the user; "" when it succeeded.
    const char* (*open_failure)(int port);
    // How the device's bytes come: PACE_NONE, PACE_TRICKLE, PACE_LINE or PACE_RUNS.
    int (*pacing)(int port);
    // The next waits find the port's device holding input only once it holds `bytes` (or
    // has hung up); 1: at its first byte. Devices that cannot hold a wait so ignore it.
    void (*expect)(int port, int bytes);
};

// What a device's pace tells about its input. PACE_NONE: bytes come when they come.
// PACE_TRICKLE: bytes that trickle in come no faster than the line's speed (a pty whose
// far end is a paced line, or a serial line). PACE_LINE: a serial line, whose speed also
// paces what the program writes. PACE_RUNS: a network port in front of a line (a modem
// server): the line's bytes come in runs, each once it has crossed the line whole, and the
// device can hold a wait until the bytes it expects are there (`expect`).
constexpr int PACE_NONE = 0;
constexpr int PACE_TRICKLE = 1;
constexpr int PACE_LINE = 2;
constexpr int PACE_RUNS = 3;

// The backend of every kind of device, chosen for each port by its name (the default);
// each kind alone.
extern const SerialBackend device_serial_backend;
extern const SerialBackend termios_serial_backend;
extern const SerialBackend tcp_serial_backend;
extern const SerialBackend rfc2217_serial_backend;
extern const SerialBackend scripted_serial_backend;

// Why the last open of a port failed, for the user: "COMn = DEVICE: the system's reason"
// and what to look at ("(held by process 1234 (name))", "(is the user in the group
// dialout?)"); for a pool, the reason of each device; "" when that open succeeded, the
// port was never tried, or the backend has nothing to say.
const char* serial_port_failure(int port);

// Selects the backend of every port; device_serial_backend until changed. Ports that are
// open are closed first.
void serial_use_backend(const SerialBackend* backend);

// The name of the port's device: SANDROVA_COMn, else /dev/ttyS(n-1).
const char* serial_device_name(int port);

// Until the time deadline_us (of bios_now_us), an open that finds every device of its
// port held by other programs tries again, four times a second, until one is free or a
// stop signal comes; 0 (the default): it is refused at once.
void serial_wait_for_free_device(int64_t deadline_us);

// The driver's one entry: carries out the function in regs->ax and leaves its results in
// regs. Unknown function codes give status 4.
void serial_driver_entry(SerialRegisters* regs);

// Write, Read and Wait of the entry without the register block, for the calls on a
// frame's path: the same work, statuses and results. serial_write: `count` bytes, back the
// bytes accepted and those not yet sent (count 0: ring and device); serial_read: up to
// `max` bytes (0: only the counts), back the bytes read, those left and the line error
// flags; serial_wait: up to `us` microseconds for `wanted` bytes, `expected` of them
// likely soon, back the bytes waiting. The results are 0 when the status refuses the port.
int serial_write(int port, const uint8_t* bytes, int count, int* accepted, int* pending);
int serial_read(int port, uint8_t* buffer, int max, int* read, int* waiting, int* errors);
int serial_wait(int port, int wanted, int expected, int64_t us, int* waiting);

// Nanoseconds a character takes on the port's line as the driver has measured it: the
// configured speed's until bytes have come faster; 0 for a port that is not open.
int64_t serial_line_char_ns(int port);

// The BIOS serial service's status of the port with BIOS index `index` (port - 1): line
// status in the high byte, modem status in the low byte. A port that the driver has not
// open reads as 0x8000 (time-out, no lines).
uint16_t serial_bios_status(int index);
