// The driver's port table, its rings and its entry. The rings live in the block the caller
// gave to Open; the device behind a port comes from the selected backend. Whenever the
// driver is called it moves bytes between device and rings, the work an interrupt handler
// does on a PC.
#include "serial.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bios.h"

namespace {

// Driver parameters 1..10, stored at index - 1.
enum Parameter : int {
    P_SPEED,
    P_PARITY,
    P_DATA_BITS,
    P_STOP_BITS,
    P_HONOUR_XON,
    P_SEND_XON,
    P_STRIP_BIT7,
    P_FORCE_BIT7,
    P_CTS,
    P_BREAK,
    PARAMETER_COUNT
};

constexpr int parameter_max[PARAMETER_COUNT] = {8, 4, 3, 1, 1, 1, 1, 1, 1, 255};
constexpr int parameter_min[PARAMETER_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// 2400 bit/s, no parity, 8 data bits, 1 stop bit, no flow control, break of 255 ms.
constexpr int parameter_default[PARAMETER_COUNT] = {5, 0, 3, 0, 0, 0, 0, 0, 0, 255};
constexpr long speed_of_index[9] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};

struct Ring {
    uint8_t* base = nullptr;
    int size = 0;
    int head = 0;  // index of the oldest byte
    int count = 0;

    int free_space() const { return size - count; }
    // The longest run of free bytes behind the newest one, and of bytes from the oldest.
    int free_run() const {
        const int tail = (head + count) % size;
        return std::min(free_space(), size - tail);
    }
    int used_run() const { return std::min(count, size - head); }
    uint8_t* tail_ptr() const { return base + (head + count) % size; }
    void push(const uint8_t* bytes, int n) {
        for (int i = 0; i < n; ++i) base[(head + count + i) % size] = bytes[i];
        count += n;
    }
    // Copies the oldest n bytes out, in at most two runs.
    void copy_out(uint8_t* out, int n) const {
        const int first = std::min(n, size - head);
        std::memcpy(out, base + head, static_cast<std::size_t>(first));
        std::memcpy(out + first, base, static_cast<std::size_t>(n - first));
    }
    void drop(int n) {
        head = (head + n) % size;
        count -= n;
    }
    void clear() { head = count = 0; }
};

// The pace of a port's line as the driver has seen it. Bytes may come faster than the
// configured speed (a pty or a network port in front of a faster line): every read that
// splits an inflow bounds the time a character takes, and the waits sleep by the smallest
// bound. While the pace is not confirmed the waits look early (half their time), so that
// a faster line shows; once a close measurement finds nothing faster, the waits sleep for
// the whole time, and look early again only now and then.
struct LinePace {
    int64_t char_ns = 0;        // the time a character takes, at most the configured speed's
    int64_t last_bound_ns = 0;  // the measurement before the last
    bool probing = true;        // the pace is not confirmed yet
    int waits_left = 0;         // confirmed: waits until it is looked at again
    int64_t lag_us = 0;         // how much later than its bytes' time an answer comes
    // The inflow being timed: when a read took its first bytes as they came, and the bytes
    // taken after them.
    int64_t inflow_us = -1;
    long inflow_bytes = 0;
    bool answer_due = false;    // written since the last input: the next input answers it
    int64_t written_us = 0;     // when the first byte of that writing was handed over
    long written = 0;           // the bytes handed over since
    bool first_unread = false;  // a wait found input and left it for one read after the rest
};

struct DriverPort {
    bool open = false;
    bool hung_up = false;    // the device ended; nothing more comes or goes
    bool flowing = false;    // the last read found bytes and nothing was written since
    int64_t sent_by_us = 0;  // when what was written has crossed the line, at its pace
    LinePace pace;
    Ring rx;
    Ring tx;
    int parameter[PARAMETER_COUNT] = {};
    int mcr = 0;
    int errors = 0;
    int last_modem_status = 0;
};

struct {
    DriverPort ports[SERIAL_PORTS];
    unsigned open_ports = 0;  // port n open: bit n - 1; the waits go through these alone
    const SerialBackend* backend = &device_serial_backend;
    char device_names[SERIAL_PORTS][24];  // the default devices, /dev/ttyS0..
} driver;

bool valid_port(int port) {
    return port >= 1 && port <= SERIAL_PORTS;
}

DriverPort& port_of(int port) {
    return driver.ports[port - 1];
}

// Nanoseconds a character takes at the configured speed: start bit, data bits, parity, stop.
int64_t configured_char_ns(const DriverPort& p) {
    const int bits = 1 + p.parameter[P_DATA_BITS] + 5 + (p.parameter[P_PARITY] != 0 ? 1 : 0) +
                     p.parameter[P_STOP_BITS] + 1;
    return bits * 1000000000LL / speed_of_index[p.parameter[P_SPEED]];
}

// Microseconds `count` characters take at the line's pace as measured.
int64_t line_us(const DriverPort& p, long count) {
    return count * p.pace.char_ns / 1000;
}

constexpr int PACE_LOOK_AGAIN = 256;  // confirmed waits before the pace is looked at again
constexpr int PACE_PROBE_MIN = 8;     // bytes a wait must expect to look early
constexpr int PACE_CLOSE_MIN = 64;    // bytes of an inflow that time it closely
constexpr int PACE_START_MAX = 8;     // bytes a read may find to start timing an inflow
constexpr int PACE_ANSWER_MIN = 32;   // bytes written that time their answer closely

// Starts measuring anew at the configured pace.
void pace_reset(DriverPort& p) {
    p.pace = LinePace{};
    p.pace.char_ns = p.pace.last_bound_ns = configured_char_ns(p);
}

// A measurement of the line: characters take at most `bound_ns`. A pty hands bytes on in
// bursts when the system is busy, so one measurement alone may show a line faster than it
// is: the pace leaves the configured speed's only when the last two agree. `close` when it
// is near the real pace (the bytes were still coming): one that finds nothing markedly
// faster confirms the pace, one that does keeps the waits looking early.
void pace_bound(DriverPort& p, int64_t bound_ns, bool close) {
    LinePace& pace = p.pace;
    const bool configured = pace.char_ns >= configured_char_ns(p);
    const int64_t agreed_ns = configured ? std::max(bound_ns, pace.last_bound_ns) : bound_ns;
    pace.last_bound_ns = bound_ns;
    const bool faster = bound_ns < pace.char_ns - pace.char_ns / 64;
    pace.char_ns = std::max<int64_t>(std::min(pace.char_ns, agreed_ns), 1);
    if (faster) {
        pace.probing = true;
    } else if (close && pace.probing) {
        pace.probing = false;
        pace.waits_left = PACE_LOOK_AGAIN;
    }
}

// Times the inflow: `n` bytes taken now, `woken` when the read came straight after poll()
// found input (then the few bytes it took had only just come: a device may hand over less
// than it holds, so only such a read starts the timing; a device that hands on runs hands
// each on once it is whole, so there the whole run had only just come), `coming` when more
// are expected (the bytes were still on their way). `looked_us` is the time before the
// read, `now` the time after it: a byte that came after the first read had come by the end
// of this one.
void pace_took(DriverPort& p, long n, bool woken, bool runs, bool coming, int64_t looked_us) {
    LinePace& pace = p.pace;
    const int64_t now = bios_now_us();
    const bool first_bytes = woken && (n <= PACE_START_MAX || runs);
    const long timed = pace.written + (runs ? n : 0);
    if (pace.answer_due && first_bytes && timed >= PACE_ANSWER_MIN) {
        // The first bytes of an answer: the peer answers only once what was written has
        // crossed the line, and the answer's bytes come after it.
        pace_bound(p, (now - pace.written_us) * 1000 / (pace.written + n), coming);
    }
    pace.answer_due = false;
    if (pace.inflow_us >= 0) {
        // After the first bytes of the inflow, each further one took at least a character.
        pace.inflow_bytes += n;
        if (pace.inflow_bytes >= 2) {
            // Between the two looks lie the bytes' time and up to a character at either
            // end. On a line markedly faster than the configured speed the middle is the
            // better guess (a wait that comes a little short only waits a little more);
            // else the bound, so that a line at the configured speed keeps its pace.
            const int64_t span_ns = (now - pace.inflow_us) * 1000;
            const int64_t guess_ns = span_ns / pace.inflow_bytes;
            const bool fast = pace.inflow_bytes >= PACE_CLOSE_MIN &&
                              guess_ns < configured_char_ns(p) - configured_char_ns(p) / 16;
            pace_bound(p, fast ? guess_ns : span_ns / (pace.inflow_bytes - 1),
                       coming && pace.inflow_bytes >= PACE_CLOSE_MIN);
        }
    } else if (first_bytes) {
        pace.inflow_us = looked_us;
        pace.inflow_bytes = 0;
    }
}

uint8_t write_transform(const DriverPort& p, uint8_t byte) {
    if (p.parameter[P_STRIP_BIT7]) byte &= 0x7F;
    if (p.parameter[P_FORCE_BIT7]) byte |= 0x80;
    return byte;
}

// Moves what the device has received into the receive ring, as far as the ring takes it.
// A read that does not fill the space it was given has taken all there was, so one read
// does unless the free space wraps around the end of the ring.
// `expecting` (when more than 0) is how many bytes the caller waits to have in the ring;
// `woken` when poll() has just found input.
void service_input(int port, int expecting = 0, bool woken = false) {
    DriverPort& p = port_of(port);
    const bool was_flowing = p.flowing;
    p.flowing = false;
    p.pace.first_unread = false;
    const int64_t looked_us = bios_now_us();
    long taken = 0;
    for (int reads = 0; reads < 2 && !p.hung_up && p.rx.free_space() > 0; ++reads) {
        uint8_t* into = p.rx.tail_ptr();
        const int run = p.rx.free_run();
        const long n = driver.backend->read(port, into, static_cast<size_t>(run));
        if (n < 0) p.hung_up = true;
        if (n <= 0) break;
        if (p.parameter[P_STRIP_BIT7]) {
            for (long i = 0; i < n; ++i) into[i] &= 0x7F;
        }
        p.rx.count += static_cast<int>(n);
        taken += n;
        p.flowing = true;
        if (n < run) break;
    }
    const int pacing = taken > 0 ? driver.backend->pacing(port) : PACE_NONE;
    if (pacing != PACE_NONE) {
        if (!was_flowing) p.pace.inflow_us = -1;  // a new inflow
        pace_took(p, taken, woken, pacing == PACE_RUNS, expecting > 0 && p.rx.count < expecting,
                  looked_us);
    }
    p.errors |= driver.backend->line_errors(port);
}

// Hands what waits in the transmit ring to the device, as far as it takes it.
void service_output(int port) {
    DriverPort& p = port_of(port);
    while (p.tx.count > 0) {
        long n = p.hung_up ? -1
                           : driver.backend->write(port, p.tx.base + p.tx.head,
                                                   static_cast<size_t>(p.tx.used_run()));
        if (n < 0) {
            // A device that has hung up sends nothing any more: what was queued is gone.
            p.hung_up = true;
            n = p.tx.count;
        }
        if (n == 0) break;
        p.tx.drop(static_cast<int>(std::min<long>(n, p.tx.count)));
    }
}

void service(int port) {
    service_input(port);
    service_output(port);
}

SerialConfig config_of(const DriverPort& p) {
    return SerialConfig{
        .speed = speed_of_index[p.parameter[P_SPEED]],
        .parity = p.parameter[P_PARITY],
        .data_bits = p.parameter[P_DATA_BITS] + 5,
        .stop_bits = p.parameter[P_STOP_BITS] + 1,
        .honour_xon_xoff = p.parameter[P_HONOUR_XON] != 0,
        .send_xon_xoff = p.parameter[P_SEND_XON] != 0,
        .cts_handshake = p.parameter[P_CTS] != 0,
    };
}

// Sets the modem control bits; the device hears of DTR and RTS only when they change.
void apply_lines(int port, int mcr) {
    DriverPort& p = port_of(port);
    const int lines = MCR_DTR | MCR_RTS;
    const bool changed = ((p.mcr ^ mcr) & lines) != 0;
    p.mcr = mcr & (lines | MCR_OUT2);
    if (changed) driver.backend->set_lines(port, (p.mcr & MCR_DTR) != 0, (p.mcr & MCR_RTS) != 0);
}

int fn_open(int port, SerialRegisters* regs) {
    DriverPort& p = port_of(port);
    if (p.open) return SERIAL_ALREADY_OPEN;
    if (regs->bx == 0 || regs->cx == 0 || regs->data == nullptr) return SERIAL_INVALID;
    const int status = driver.backend->open(port, serial_device_name(port));
    if (status != SERIAL_DONE) return status;
    p = DriverPort{};
    p.open = true;
    driver.open_ports |= 1u << (port - 1);
    p.rx.base = regs->data;
    p.rx.size = regs->bx;
    p.tx.base = regs->data + regs->bx;
    p.tx.size = regs->cx;
    std::copy(std::begin(parameter_default), std::end(parameter_default), p.parameter);
    pace_reset(p);
    driver.backend->configure(port, config_of(p));
    driver.backend->line_errors(port);  // errors from before the open are not ours
    apply_lines(port, MCR_DTR | MCR_RTS | MCR_OUT2);
    return SERIAL_DONE;
}

int fn_close(int port) {
    DriverPort& p = port_of(port);
    service(port);
    const bool drain = p.tx.count == 0 && !p.hung_up;
    apply_lines(port, 0);
    driver.backend->close(port, drain);
    p = DriverPort{};
    driver.open_ports &= ~(1u << (port - 1));
    return SERIAL_DONE;
}

int write_bytes(int port, const uint8_t* data, int count, int* accepted_out, int* pending_out) {
    DriverPort& p = port_of(port);
    if (count > 0 && data == nullptr) return SERIAL_INVALID;
    // What was received can wait for the next read or wait: only the output side moves.
    // An answer to what goes out now is not on its way yet.
    service_output(port);
    p.flowing = false;
    const int64_t now = bios_now_us();  // before the bytes go: the answer comes after them
    int accepted = 0;
    // Bytes that bit 7's settings change go through a copy; the others as they are.
    const bool transformed = p.parameter[P_STRIP_BIT7] || p.parameter[P_FORCE_BIT7];
    uint8_t chunk[256];
    while (accepted < count) {
        const uint8_t* bytes = data + accepted;
        int n = count - accepted;
        if (transformed) {
            n = std::min<int>(n, sizeof chunk);
            for (int i = 0; i < n; ++i) chunk[i] = write_transform(p, bytes[i]);
            bytes = chunk;
        }
        // An idle transmitter takes bytes straight away; the rest waits in the ring.
        long direct = 0;
        if (p.tx.count == 0) {
            direct = p.hung_up ? n : driver.backend->write(port, bytes, static_cast<size_t>(n));
            if (direct < 0) {
                p.hung_up = true;
                direct = n;
            }
        }
        const int queued = std::min(n - static_cast<int>(direct), p.tx.free_space());
        p.tx.push(bytes + direct, queued);
        accepted += static_cast<int>(direct) + queued;
        if (direct + queued < n) break;
    }
    p.sent_by_us = std::max(now, p.sent_by_us) + line_us(p, accepted);
    if (accepted > 0) {
        if (!p.pace.answer_due) {
            p.pace.written_us = now;
            p.pace.written = 0;
        }
        p.pace.answer_due = true;
        p.pace.written += accepted;
    }
    // Only a query of what is pending asks the device: a frame costs one system call.
    const long pending = p.tx.count + (count == 0 ? driver.backend->output_queued(port) : 0);
    *accepted_out = accepted;
    *pending_out = static_cast<int>(std::min<long>(pending, 0xFFFF));
    return accepted < count ? SERIAL_RING_FULL : SERIAL_DONE;
}

int fn_write(int port, SerialRegisters* regs) {
    int accepted = 0;
    int pending = 0;
    const int status = write_bytes(port, regs->data, regs->cx, &accepted, &pending);
    if (status == SERIAL_INVALID) return status;
    regs->cx = static_cast<uint16_t>(accepted);
    regs->bx = static_cast<uint16_t>(pending);
    return status;
}

// Takes up to `wanted` bytes of the receive ring into `out`, or one byte into *byte_out
// when `single`; *left the bytes that stay, *errors the line error flags (then cleared).
int read_bytes(int port, bool single, int wanted, uint8_t* out, uint8_t* byte_out, int* read,
               int* left, int* errors) {
    DriverPort& p = port_of(port);
    if (!single && wanted > 0 && out == nullptr) return SERIAL_INVALID;
    // The device is asked only when the ring cannot serve the call by itself: a frame read
    // byte by byte costs no system call per byte.
    if (wanted == 0 || p.rx.count < wanted) service(port);
    const bool was_full = p.rx.free_space() == 0;
    const int n = std::min(wanted, p.rx.count);
    const uint8_t byte = n > 0 ? p.rx.base[p.rx.head] : 0;  // what a single read takes
    if (!single && n > 0) p.rx.copy_out(out, n);
    p.rx.drop(n);
    if (p.rx.count == 0) p.rx.clear();
    // What the ring could not hold yet is still in the device: take it now.
    if (was_full) service(port);
    *read = n;
    *left = p.rx.count;
    *errors = p.errors;
    p.errors = 0;
    *byte_out = byte;
    return wanted > 0 && n == 0 ? SERIAL_NOTHING : SERIAL_DONE;
}

int fn_read(int port, SerialRegisters* regs) {
    const bool single = regs->bx == 0x0100;
    uint8_t byte = 0;
    int read = 0;
    int left = 0;
    int errors = 0;
    const int status =
        read_bytes(port, single, single ? 1 : regs->cx, regs->data, &byte, &read, &left, &errors);
    if (status == SERIAL_INVALID) return status;
    regs->cx = static_cast<uint16_t>(read);
    regs->bx = static_cast<uint16_t>(left);
    regs->dx = static_cast<uint16_t>(errors);
    if (status == SERIAL_DONE && single)
        regs->ax = static_cast<uint16_t>(byte << 8 | (regs->ax & 0xFF));
    return status;
}

int fn_set(int port, SerialRegisters* regs) {
    DriverPort& p = port_of(port);
    const int number = regs->bx & 0xFF;
    const int value = regs->bx >> 8;
    if (number < 1 || number > PARAMETER_COUNT) return SERIAL_INVALID;
    if (value < parameter_min[number - 1] || value > parameter_max[number - 1])
        return SERIAL_INVALID;
    const int old = p.parameter[number - 1];
    p.parameter[number - 1] = value;
    if (driver.backend->configure(port, config_of(p)) != 0) {
        p.parameter[number - 1] = old;
        return SERIAL_INVALID;
    }
    pace_reset(p);
    return SERIAL_DONE;
}

int fn_get(int port, SerialRegisters* regs) {
    const int number = regs->bx & 0xFF;
    if (number < 1 || number > PARAMETER_COUNT) return SERIAL_INVALID;
    regs->bx = static_cast<uint16_t>(port_of(port).parameter[number - 1] << 8 | number);
    return SERIAL_DONE;
}

int fn_control(int port, SerialRegisters* regs) {
    DriverPort& p = port_of(port);
    switch (regs->bx) {
        case 2:
            service(port);
            driver.backend->discard(port, true, false);
            p.rx.clear();
            return SERIAL_DONE;
        case 3:
            driver.backend->discard(port, false, true);
            p.tx.clear();
            return SERIAL_DONE;
        case 4:
            service(port);
            driver.backend->send_break(port, p.parameter[P_BREAK]);
            return SERIAL_DONE;
        default:
            return SERIAL_INVALID;
    }
}

// True when the line is markedly faster than the configured speed (a pty or a network port
// in front of a faster line): there the peer's lag weighs more than the bytes' time, and an
// answer is better looked for as it comes, then the rest of it slept for.
bool faster(const DriverPort& p) {
    return p.pace.char_ns < configured_char_ns(p) - configured_char_ns(p) / 16;
}

// The pause of a wait before it reads, and whether it is the one for the answer to what
// was written.
struct Pause {
    int64_t us = 0;
    bool answer = false;
};

// How long a wait expecting `expected` bytes in the receive ring of `port` can sleep before
// it reads: while bytes flow in, the missing ones need their time on the line (half of it
// while the pace is not confirmed, so that a faster line shows); the answer to what was
// written last can only be whole once that has crossed the line, the peer has answered
// (its lag as seen so far) and the answer's own bytes have come; on a serial line and a
// network port it is waited for so, on other devices once the pace is confirmed at the
// configured speed, and only once in a wait (`answer_slept`: then the wait looks for its
// first bytes). A network port ends the pause itself once the bytes are there, so a
// faster line shows without looking early. At most `left`.
Pause pace(int port, int pacing, int expected, int64_t left, bool answer_slept) {
    const DriverPort& p = port_of(port);
    if (pacing == PACE_NONE || left <= 0) return {};
    const long missing = expected - p.rx.count - (p.pace.first_unread ? 1 : 0);
    Pause pause;
    if (p.flowing) {
        const bool look_early = pacing != PACE_RUNS && p.pace.probing && missing >= PACE_PROBE_MIN;
        pause.us = line_us(p, look_early ? missing / 2 : missing);
    } else if (!answer_slept && (pacing == PACE_LINE || pacing == PACE_RUNS ||
                                 (p.pace.answer_due && !p.pace.probing && !faster(p)))) {
        pause.us = p.sent_by_us + p.pace.lag_us + line_us(p, missing) - bios_now_us();
        pause.answer = p.pace.answer_due;
    }
    pause.us = std::min(pause.us, left);
    return pause;
}

// How much later than the written bytes' time on the line and the `taken` bytes' own an
// answer that has just come came.
int64_t answer_late_us(const DriverPort& p, long taken) {
    return bios_now_us() - p.sent_by_us - line_us(p, taken);
}

// Learns the peer's lag from what the read after the answer's pause found: the answer was
// whole (the lag shrinks by a quarter: sleeping too long costs the line's time, too short
// only one more wait), came in part (it grows by at most two characters, as the peer's
// lag varies) or not at all (the wait now looks for it). `ended_by_device` when the device
// ended the pause as the `taken` bytes came: then it is known how late they were, and the
// lag stays a character above that (a pause the device ends costs nothing when too long),
// growing at most twofold at a time, as in learn_lag_on_arrival.
void learn_lag_after_pause(DriverPort& p, int expected, bool ended_by_device, long taken) {
    LinePace& pace = p.pace;
    const long missing = expected - p.rx.count;
    if (missing <= 0) {
        const int64_t shrunk = pace.lag_us - pace.lag_us / 4;
        pace.lag_us = ended_by_device
                          ? std::clamp<int64_t>(answer_late_us(p, taken) + line_us(p, 1), shrunk,
                                                2 * pace.lag_us + line_us(p, 8))
                          : shrunk;
    } else if (p.flowing) {
        pace.lag_us += line_us(p, std::min(missing, 2L));
    }
}

// Learns the peer's lag from the first bytes of an answer that a wait saw come, growing at
// most twofold at a time, as a peer that paused once would otherwise hold up every wait.
void learn_lag_on_arrival(DriverPort& p, long taken) {
    LinePace& pace = p.pace;
    pace.lag_us = std::clamp<int64_t>(answer_late_us(p, taken), 0, 2 * pace.lag_us + line_us(p, 8));
}

// poll() has found the first bytes of more that are expected on a port whose pace is
// confirmed: they are left in the device, which is read once the rest has had its time.
void leave_first_bytes(int port, int expected, unsigned* ready) {
    DriverPort& p = port_of(port);
    if (p.pace.probing || p.flowing || p.pace.answer_due || expected - p.rx.count <= 1 ||
        driver.backend->pacing(port) == PACE_NONE) {
        return;
    }
    p.flowing = true;
    p.pace.first_unread = true;
    p.pace.inflow_us = -1;
    *ready &= ~(1u << (port - 1));
}

// Sleeps until the time has passed, or until the port's receive ring holds `wanted`
// bytes, while every open port keeps its rings moving. The device of the port waited on is
// read only when poll() has found input there, or after the pause that the line's pace
// allows: one wake-up, one read. When poll() finds the first bytes of more that are
// expected, the wait sleeps for the rest before it reads them all.
int wait_for(int port, int asked, int likely, int64_t us, int* waiting) {
    const int wanted = port != 0 ? std::min<int>(asked, port_of(port).rx.size) : 0;
    const int expected = wanted > 0 ? std::clamp<int>(likely, wanted, port_of(port).rx.size) : 0;
    const unsigned waited_on = wanted > 0 ? 1u << (port - 1) : 0;
    const int64_t deadline = bios_now_us() + us;
    bool answer_slept = false;
    if (wanted > 0) {
        LinePace& pace = port_of(port).pace;
        if (!pace.probing && --pace.waits_left <= 0) pace.probing = true;
    }
    for (bool looked = false;; looked = true) {
        for (unsigned open = driver.open_ports; open != 0; open &= open - 1) {
            service_output(serial_lowest_port(open));
        }
        if (wanted > 0 && port_of(port).rx.count >= wanted) {
            *waiting = port_of(port).rx.count;
            return SERIAL_DONE;
        }
        const int64_t left = deadline - bios_now_us();
        if (left <= 0 && looked) break;
        unsigned writable = 0;
        for (unsigned open = driver.open_ports; open != 0; open &= open - 1) {
            const int n = serial_lowest_port(open);
            if (!port_of(n).hung_up && port_of(n).tx.count > 0) writable |= 1u << (n - 1);
        }
        const unsigned readable = wanted > 0 && !port_of(port).hung_up ? waited_on : 0;
        const int pacing = readable ? driver.backend->pacing(port) : PACE_NONE;
        const Pause pause = readable ? pace(port, pacing, expected, left, answer_slept) : Pause{};
        if (pacing == PACE_RUNS) {
            // The device holds the wait until the bytes slept for are there, or those the
            // wait returns with.
            driver.backend->expect(port,
                                   (pause.us > 0 ? expected : wanted) - port_of(port).rx.count);
        }
        unsigned ready = 0;
        bool woken = pause.us <= 0;  // the read comes as poll() has found input
        if (pause.us > 0) {
            const unsigned held = pacing == PACE_RUNS ? readable : 0;
            woken = (driver.backend->wait(held, writable, pause.us) & waited_on) != 0;
            ready = readable;
            answer_slept = answer_slept || pause.answer;
        } else {
            ready = driver.backend->wait(readable, writable, std::max<int64_t>(left, 0));
            if (ready & waited_on) leave_first_bytes(port, expected, &ready);
        }
        for (unsigned open = driver.open_ports & ~(waited_on & ~ready); open != 0;
             open &= open - 1) {
            const int n = serial_lowest_port(open);
            DriverPort& p = port_of(n);
            const bool answer_due = p.pace.answer_due;
            const int before = p.rx.count;
            service_input(n, n == port ? expected : 0, n == port && woken);
            if (n != port) continue;
            if (pause.answer) {
                learn_lag_after_pause(p, expected, woken, p.rx.count - before);
            } else if (pause.us <= 0 && answer_due && p.rx.count > before) {
                learn_lag_on_arrival(p, p.rx.count - before);
            }
        }
    }
    // Bytes too few to end a network port's wait are taken all the same, as elsewhere.
    if (wanted > 0 && driver.backend->pacing(port) == PACE_RUNS) {
        service_input(port);
        if (port_of(port).rx.count >= wanted) {
            *waiting = port_of(port).rx.count;
            return SERIAL_DONE;
        }
    }
    *waiting = 0;
    return wanted > 0 ? SERIAL_NOTHING : SERIAL_DONE;
}

int fn_wait(int port, SerialRegisters* regs) {
    int waiting = 0;
    const int status = wait_for(port, regs->bx, regs->di,
                                static_cast<int64_t>(regs->cx) << 16 | regs->dx, &waiting);
    regs->bx = static_cast<uint16_t>(waiting);
    return status;
}

// Copies bytes of the receive ring without taking them.
int fn_peek(int port, SerialRegisters* regs) {
    DriverPort& p = port_of(port);
    service_input(port);
    const int offset = regs->bx;
    const int n = std::max(0, std::min<int>(regs->cx, p.rx.count - offset));
    if (n > 0 && regs->data == nullptr) return SERIAL_INVALID;
    for (int i = 0; i < n; ++i) regs->data[i] = p.rx.base[(p.rx.head + offset + i) % p.rx.size];
    regs->cx = static_cast<uint16_t>(n);
    regs->bx = static_cast<uint16_t>(p.rx.count);
    return SERIAL_DONE;
}

// Whether a function other than Open can run on `port`: 0, or the status that refuses it.
int refusal(int port) {
    if (!valid_port(port)) return SERIAL_BAD_PORT;
    return port_of(port).open ? SERIAL_DONE : SERIAL_NOT_OPEN;
}

int run(int function, int port, SerialRegisters* regs) {
    if (function == SERIAL_WAIT && port == 0) return fn_wait(0, regs);
    if (function == SERIAL_OPEN) return valid_port(port) ? fn_open(port, regs) : SERIAL_BAD_PORT;
    if (const int refused = refusal(port)) return refused;
    switch (function) {
        case SERIAL_CLOSE:
            return fn_close(port);
        case SERIAL_WRITE:
            return fn_write(port, regs);
        case SERIAL_READ:
            return fn_read(port, regs);
        case SERIAL_SET:
            return fn_set(port, regs);
        case SERIAL_GET:
            return fn_get(port, regs);
        case SERIAL_CONTROL:
            return fn_control(port, regs);
        case SERIAL_GET_LINES:
            regs->bx = static_cast<uint16_t>(port_of(port).mcr);
            return SERIAL_DONE;
        case SERIAL_SET_LINES:
            apply_lines(port, regs->bx);
            return SERIAL_DONE;
        case SERIAL_WAIT:
            return fn_wait(port, regs);
        case SERIAL_PEEK:
            return fn_peek(port, regs);
        default:
            return SERIAL_INVALID;
    }
}

}  // namespace

void serial_use_backend(const SerialBackend* backend) {
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        if (port_of(port).open) fn_close(port);
    }
    driver.backend = backend;
}

const char* serial_device_name(int port) {
    char variable[32];
    std::snprintf(variable, sizeof variable, "SANDROVA_COM%d", port);
    if (const char* name = std::getenv(variable)) return name;
    char* fallback = driver.device_names[port - 1];
    std::snprintf(fallback, sizeof driver.device_names[0], "/dev/ttyS%d", port - 1);
    return fallback;
}

const char* serial_port_failure(int port) {
    return valid_port(port) ? driver.backend->open_failure(port) : "";
}

int serial_write(int port, const uint8_t* bytes, int count, int* accepted, int* pending) {
    *accepted = *pending = 0;
    if (const int refused = refusal(port)) return refused;
    return write_bytes(port, bytes, count, accepted, pending);
}

int serial_read(int port, uint8_t* buffer, int max, int* read, int* waiting, int* errors) {
    *read = *waiting = *errors = 0;
    if (const int refused = refusal(port)) return refused;
    uint8_t byte = 0;
    return read_bytes(port, false, max, buffer, &byte, read, waiting, errors);
}

int serial_wait(int port, int wanted, int expected, int64_t us, int* waiting) {
    *waiting = 0;
    if (port != 0) {
        if (const int refused = refusal(port)) return refused;
    }
    return wait_for(port, wanted, expected, us, waiting);
}

void serial_driver_entry(SerialRegisters* regs) {
    const int status = run(regs->ax & 0xFF, regs->ax >> 8, regs);
    regs->ax = static_cast<uint16_t>((regs->ax & 0xFF00) | status);
}

int64_t serial_line_char_ns(int port) {
    return valid_port(port) && port_of(port).open ? port_of(port).pace.char_ns : 0;
}

uint16_t serial_bios_status(int index) {
    const int port = index + 1;
    if (!valid_port(port) || !port_of(port).open) return 0x8000;
    service(port);
    DriverPort& p = port_of(port);
    const int lines = driver.backend->modem_status(port) & 0xF0;
    // The low four bits report which lines changed since the last status read; for RI
    // only the change from on to off counts.
    const int changed = lines ^ p.last_modem_status;
    const int delta = (changed & MODEM_CTS ? 0x01 : 0) | (changed & MODEM_DSR ? 0x02 : 0) |
                      (changed & p.last_modem_status & MODEM_RI ? 0x04 : 0) |
                      (changed & MODEM_DCD ? 0x08 : 0);
    p.last_modem_status = lines;
    const bool sent_all = p.tx.count == 0 && driver.backend->output_queued(port) == 0;
    const int line =
        (p.rx.count > 0 ? 0x01 : 0) | (p.tx.count == 0 ? 0x20 : 0) | (sent_all ? 0x40 : 0);
    return static_cast<uint16_t>(line << 8 | lines | delta);
}
