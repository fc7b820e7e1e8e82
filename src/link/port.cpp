// The serial port layer over the driver's entry and the BIOS services.
#include "port.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/bios.h"
#include "platform/dos.h"
#include "port_reply.h"
#include "state/face.h"
#include "state/line_trace.h"

const int16_t speed_table[SPEED_COUNT] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};

namespace {

constexpr int STATUS_NO_MEMORY = 11;
constexpr int STATUS_NO_CONTEXT = 266;
constexpr int STATUS_PREFIX_FAILED = 267;
constexpr int STATUS_REPLY_FAILED = 270;
constexpr int STATUS_REPLY_SHORT = 271;

// Line error flags that spoil a modem reply: lost bytes, ring fault, parity, overrun,
// framing, break.
constexpr int REPLY_ERROR_MASK = 0xF3;
constexpr int REPLY_ATTEMPTS = 3;

constexpr int64_t DAY_US = 86400LL * 1000000;

// What the process has handed to the serial driver and lent to the port layer, the
// layer's one record: the ring block of each open port (the driver runs its rings in them
// until the port closes), and, while the dialler talks to a modem, the conversation the
// modem commands speak in and the listener that follows the answers. Those two belong to
// the dialling transfer's record; the port layer only holds them from modem_cmd_init /
// modem_attend until modem_cmd_free / modem_attend(nullptr).
struct {
    uint8_t* port_buffers[PORT_COUNT] = {};
    ModemCommandContext* current_modem_context = nullptr;
    ModemWatch* watch = nullptr;
} port;

bool valid_port(int n) {
    return n >= 1 && n <= PORT_COUNT;
}

// Calls function `fn` of port `n`; returns the status byte.
int call(int n, int fn, SerialRegisters* regs) {
    regs->ax = static_cast<uint16_t>((n & 0xFF) << 8 | fn);
    return serial_dispatch(regs) & 0xFF;
}

int set_parameter(int n, int number, int value) {
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>((value & 0xFF) << 8 | number);
    return call(n, SERIAL_SET, &regs);
}

int get_parameter(int n, int number, int16_t* value) {
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>(number);
    const int status = call(n, SERIAL_GET, &regs);
    if (status == 0) *value = static_cast<int16_t>(regs.bx >> 8);
    return status;
}

int speed_index(int16_t speed) {
    for (int i = 0; i < SPEED_COUNT; ++i) {
        if (speed_table[i] == speed) return i;
    }
    return -1;
}

// Driver Read with BX = mode and CX = count into buffer.
int driver_read(int n, int mode, int count, void* buffer, SerialRegisters* regs) {
    regs->bx = static_cast<uint16_t>(mode);
    regs->cx = static_cast<uint16_t>(count);
    regs->data = static_cast<uint8_t*>(buffer);
    return call(n, SERIAL_READ, regs);
}

int control(int n, int what) {
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>(what);
    return call(n, SERIAL_CONTROL, &regs);
}

// The driver's wait of up to `us` microseconds, until the receive ring of port n holds
// `wanted` bytes (n = 0 or wanted = 0: for the time only), `expected` of them likely soon;
// in the entry's ranges. Called directly, as are the reads and writes: they run for every
// frame, and the register block would only be one more layer on that path.
int driver_wait_us(int n, int wanted, int64_t us, int* waiting, int expected = 0) {
    int waiting_now = 0;
    const int status =
        serial_wait(n, static_cast<uint16_t>(wanted), std::clamp(expected, 0, 0xFFFF),
                    std::clamp<int64_t>(us, 0, 0xFFFFFFFF), &waiting_now);
    if (waiting) *waiting = waiting_now;
    return status;
}

}  // namespace

int serial_dispatch(SerialRegisters* regs) {
    switch (regs->ax & 0xFF) {
        case SERIAL_BIOS_STATUS: {
            // BIOS function in CH; only 3, the status read, is offered.
            const uint16_t word = (regs->cx >> 8) == 3 ? serial_bios_status(regs->dx - 1) : 0x8000;
            regs->ax = word;
            break;
        }
        case SERIAL_BIOS_TICKS: {
            const long ticks = bios_ticks();
            regs->cx = static_cast<uint16_t>(ticks >> 16);
            regs->dx = static_cast<uint16_t>(ticks & 0xFFFF);
            regs->ax &= 0xFF00;
            break;
        }
        default:
            serial_driver_entry(regs);
            break;
    }
    return regs->ax & 0xFF;
}

ModemWatch* attended_watch() {
    return port.watch;
}

void modem_attend(ModemWatch* watch) {
    if (watch) {
        const char* fixed = dos_getenv("SANDROVA_FIXED_MODEM_WAITS");
        *watch = {};
        watch->listening = !(fixed && std::strcmp(fixed, "1") == 0);
    }
    port.watch = watch;
}

const uint8_t* port_buffers(int n) {
    return valid_port(n) ? port.port_buffers[n - 1] : nullptr;
}

int port_open(int n, int rx_size, int tx_size, int irq, int base) {
    if (!valid_port(n)) return SERIAL_BAD_PORT;
    if (rx_size < 8) return 114;
    if (tx_size < 8) return 124;
    if (irq < 0 || irq > 7) return 134;
    if (rx_size + tx_size > 0xFFFF) return STATUS_NO_MEMORY;  // beyond what the driver counts
    uint8_t*& block = port.port_buffers[n - 1];
    if (block) {
        // The driver still runs its rings in the old block: close the port before the
        // block goes, and the port opens again cleanly.
        SerialRegisters regs;
        call(n, SERIAL_CLOSE, &regs);
        std::free(block);
        block = nullptr;
    }
    block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rx_size + tx_size + 4), 1));
    if (!block) return STATUS_NO_MEMORY;
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>(rx_size);
    regs.cx = static_cast<uint16_t>(tx_size);
    regs.dx = static_cast<uint16_t>(irq * 4096 + (base & 0x0FFF));
    regs.data = block;
    const int status = call(n, SERIAL_OPEN, &regs);
    if (status != 0) {
        std::free(block);
        block = nullptr;
    }
    return status;
}

int port_close(int n) {
    SerialRegisters regs;
    const int status = call(n, SERIAL_CLOSE, &regs);
    if (status == 0) {
        std::free(port.port_buffers[n - 1]);
        port.port_buffers[n - 1] = nullptr;
    }
    return status;
}

int port_set_line(int n, const LineParameters* p) {
    // Fields 2..9 with their ranges, in the order they are checked and set; the driver
    // counts data and stop bits from 5 and 1.
    struct Field {
        int16_t value;
        int16_t low;
        int16_t high;
        int16_t offset;
    };
    const Field fields[] = {
        {p->parity, 0, 2, 0},          {p->data_bits, 5, 8, 5},     {p->stop_bits, 1, 2, 1},
        {p->honour_xon_xoff, 0, 1, 0}, {p->send_xon_xoff, 0, 1, 0}, {p->strip_bit7, 0, 1, 0},
        {p->force_bit7, 0, 1, 0},      {p->cts_handshake, 0, 1, 0}, {p->break_length, 1, 255, 0},
    };
    const int speed = speed_index(p->speed);
    if (speed < 0) return 14;
    for (int i = 0; i < 9; ++i) {
        if (fields[i].value < fields[i].low || fields[i].value > fields[i].high) {
            return (i + 2) * 10 + 4;
        }
    }
    const int status = set_parameter(n, 1, speed);
    if (status != 0) return status;
    for (int i = 0; i < 9; ++i) set_parameter(n, i + 2, fields[i].value - fields[i].offset);
    return 0;
}

int port_get_line(int n, LineParameters* p) {
    int16_t speed = 0;
    const int status = get_parameter(n, 1, &speed);
    if (status != 0) return status;
    p->speed = speed >= 0 && speed < SPEED_COUNT ? speed_table[speed] : 0;
    int16_t* const fields[] = {&p->parity,          &p->data_bits,     &p->stop_bits,
                               &p->honour_xon_xoff, &p->send_xon_xoff, &p->strip_bit7,
                               &p->force_bit7,      &p->cts_handshake, &p->break_length};
    for (int i = 0; i < 9; ++i) get_parameter(n, i + 2, fields[i]);
    p->data_bits += 5;
    p->stop_bits += 1;
    return 0;
}

int port_write(int n, int count, const void* data, int* accepted) {
    int pending = 0;
    return serial_write(n, static_cast<const uint8_t*>(data), static_cast<uint16_t>(count),
                        accepted, &pending);
}

int port_output_pending(int n, int* pending) {
    int accepted = 0;
    return serial_write(n, nullptr, 0, &accepted, pending);
}

int port_read(int n, int max, void* buffer, int* read, int* waiting, int* errors) {
    const int status = serial_read(n, static_cast<uint8_t*>(buffer), static_cast<uint16_t>(max),
                                   read, waiting, errors);
    reply_watch_took(n, static_cast<const uint8_t*>(buffer), *read);
    return status;
}

int port_read_char(int n, uint8_t* ch, int* waiting, int* errors) {
    SerialRegisters regs;
    const int status = driver_read(n, 0x0100, 1, nullptr, &regs);
    *ch = status == 0 ? static_cast<uint8_t>(regs.ax >> 8) : 0;
    if (status == 0) reply_watch_took(n, ch, 1);
    *waiting = regs.bx;
    *errors = regs.dx;
    return status;
}

int port_input_status(int n, int* waiting, int* errors) {
    int read = 0;
    return serial_read(n, nullptr, 0, &read, waiting, errors);
}

int port_peek_input(int n, int offset, int max, void* buffer, int* copied, int* waiting) {
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>(offset);
    regs.cx = static_cast<uint16_t>(max);
    regs.data = static_cast<uint8_t*>(buffer);
    const int status = call(n, SERIAL_PEEK, &regs);
    *copied = status == 0 ? regs.cx : 0;
    *waiting = status == 0 ? regs.bx : 0;
    return status;
}

int port_discard_input(int n) {
    reply_watch_discarded(n);
    return control(n, 2);
}

int port_discard_output(int n) {
    return control(n, 3);
}

int port_line_status(int n, int* line_status, int* modem_status) {
    // The status read must leave DTR and RTS as they were.
    int mcr = 0;
    const bool saved = port_get_modem_control(n, &mcr) == 0;
    SerialRegisters regs;
    regs.ax = SERIAL_BIOS_STATUS;
    regs.cx = 0x0300;
    regs.dx = static_cast<uint16_t>(n);
    serial_dispatch(&regs);
    if (saved) port_set_modem_control(n, mcr);
    *line_status = regs.ax >> 8;
    *modem_status = regs.ax & 0xFF;
    return regs.ax;
}

int port_get_modem_control(int n, int* mcr) {
    SerialRegisters regs;
    const int status = call(n, SERIAL_GET_LINES, &regs);
    if (status == 0) *mcr = regs.bx;
    return status;
}

int port_set_modem_control(int n, int mcr) {
    SerialRegisters regs;
    regs.bx = static_cast<uint16_t>(mcr);
    return call(n, SERIAL_SET_LINES, &regs);
}

long port_ticks() {
    return bios_ticks();
}

long ticks_since(long start) {
    const long now = port_ticks();
    return now < start ? now - start + TICKS_PER_DAY : now - start;
}

int wait_ticks(int ticks) {
    const long wanted = static_cast<uint16_t>(ticks);
    const long start = port_ticks();
    long elapsed = 0;
    while ((elapsed = ticks_since(start)) < wanted) {
        const long slice = std::min<long>(wanted - elapsed, WAIT_SLICE_TICKS);
        driver_wait_us(0, 0, port_ticks_to_us(slice), nullptr);
        face_idle();
    }
    return static_cast<int>(elapsed & 0xFFFF);
}

int port_wait_input(int n, long start, long limit, int* waiting, int wanted, int expected) {
    for (;;) {
        const long left = limit - ticks_since(start);
        const int status =
            driver_wait_us(n, wanted, port_ticks_to_us(left > 0 ? left : 0), waiting, expected);
        if (status != SERIAL_NOTHING || left <= 0) return status;
    }
}

int64_t port_ticks_to_us(long ticks) {
    // Rounded down, so that the caller looks at the tick count again before it waits on.
    return ticks * DAY_US / TICKS_PER_DAY;
}

int port_wait_more_input(int n, int wanted, int64_t us, int* waiting) {
    return driver_wait_us(n, wanted, us, waiting);
}

int modem_cmd_init(ModemCommandContext** context) {
    if (!*context) {
        *context = new (std::nothrow) ModemCommandContext;
        if (!*context) return STATUS_NO_MEMORY;
    }
    port.current_modem_context = *context;
    **context = ModemCommandContext{
        .prefix = "AT",
        .prefix_length = 2,
        .suffix = "\r",
        .suffix_length = 1,
        .reply_wait = 6,
        .port = COM1,
    };
    return 0;
}

void modem_cmd_free(ModemCommandContext** context) {
    if (!*context) return;
    if (port.current_modem_context == *context) port.current_modem_context = nullptr;
    delete *context;
    *context = nullptr;
}

const ModemCommandContext* current_modem_context() {
    return port.current_modem_context;
}

int modem_cmd_send(const char* text, int* accepted) {
    const ModemCommandContext* c = port.current_modem_context;
    if (!c) return STATUS_NO_CONTEXT;
    struct Piece {
        const char* bytes;
        int length;
    };
    const Piece pieces[] = {{c->prefix, c->prefix_length},
                            {text, static_cast<int>(std::strlen(text))},
                            {c->suffix, c->suffix_length}};
    *accepted = 0;
    // Traced as it goes to the modem: "AT" and the command, without the carriage return.
    const std::string sent =
        std::string(c->prefix, static_cast<std::size_t>(c->prefix_length)) + text;
    line_trace_modem('>', sent.c_str(), static_cast<int>(sent.size()));
    reply_watch_begin(c->port);
    for (int i = 0; i < 3; ++i) {
        int taken = 0;
        const int status = port_write(c->port, pieces[i].length, pieces[i].bytes, &taken);
        *accepted += taken;
        if (status != 0) return STATUS_PREFIX_FAILED + i;
    }
    return 0;
}

int modem_cmd_reply(char* buffer, int wanted, int* received) {
    const ModemCommandContext* c = port.current_modem_context;
    if (!c) return STATUS_NO_CONTEXT;
    *received = 0;
    for (int attempt = 0; attempt < REPLY_ATTEMPTS; ++attempt) {
        if (modem_wait_reply(c->reply_wait) != 0) return MODEM_REPLY_CANCELLED;
        int read = 0;
        int waiting = 0;
        int errors = 0;
        const int status =
            port_read(c->port, wanted - *received, buffer + *received, &read, &waiting, &errors);
        *received += read;
        if (read > 0) line_trace_modem('<', buffer + *received - read, read);
        if (errors & REPLY_ERROR_MASK) return STATUS_REPLY_FAILED;
        if (status == SERIAL_BAD_PORT || status == SERIAL_NOT_OPEN || status == SERIAL_RING_FULL) {
            *received = 0;
            return STATUS_REPLY_FAILED;
        }
        if (*received >= wanted) return 0;
    }
    return STATUS_REPLY_SHORT;
}
