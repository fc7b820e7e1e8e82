// The scripted backend: in-process devices whose input is scheduled on the clock and whose
// output is recorded with the time it was written.
#include "serial_scripted.h"

#include <algorithm>
#include <deque>

#include "bios.h"

namespace {

constexpr int64_t DAY_US = 86400LL * 1000000;

struct Arrival {
    int64_t due_us;
    std::string bytes;
    int errors;
};

struct ScriptedDevice {
    bool open = false;
    bool missing = false;
    bool hold_output = false;
    int modem_status = MODEM_CTS | MODEM_DSR;
    int errors = 0;
    std::deque<uint8_t> input;      // arrived, not yet taken by the driver
    std::vector<Arrival> arrivals;  // still on their way, in order of arrival
    SerialConfig config{};
    std::string written;
};

struct {
    ScriptedDevice devices[SERIAL_PORTS];
    std::vector<ScriptedEvent> timeline;
    std::function<void(int, const std::string&)> on_write;
    std::function<void(int, bool, bool)> on_lines;
} scripted;

ScriptedDevice& device(int port) {
    return scripted.devices[port - 1];
}

void record(ScriptedEvent::Kind kind, int port, std::string bytes = {}, int value = 0) {
    scripted.timeline.push_back({kind, port, bios_ticks(), bios_now_us(), std::move(bytes), value});
}

// Moves every arrival that is due into the device's input.
void deliver(ScriptedDevice& d) {
    const int64_t now = bios_now_us();
    auto due = d.arrivals.begin();
    for (; due != d.arrivals.end() && due->due_us <= now; ++due) {
        d.input.insert(d.input.end(), due->bytes.begin(), due->bytes.end());
        d.errors |= due->errors;
    }
    d.arrivals.erase(d.arrivals.begin(), due);
}

int scripted_open(int port, const char*) {
    ScriptedDevice& d = device(port);
    if (d.missing) return SERIAL_INVALID;
    d.open = true;
    record(ScriptedEvent::OPEN, port);
    return 0;
}

void scripted_close(int port, bool) {
    device(port).open = false;
    record(ScriptedEvent::CLOSE, port);
}

long scripted_read(int port, uint8_t* buffer, size_t max) {
    ScriptedDevice& d = device(port);
    deliver(d);
    const size_t n = std::min(max, d.input.size());
    std::copy_n(d.input.begin(), n, buffer);
    d.input.erase(d.input.begin(), d.input.begin() + static_cast<long>(n));
    return static_cast<long>(n);
}

long scripted_write(int port, const uint8_t* bytes, size_t count) {
    ScriptedDevice& d = device(port);
    if (d.hold_output || count == 0) return 0;
    const std::string piece(reinterpret_cast<const char*>(bytes), count);
    d.written += piece;
    record(ScriptedEvent::WRITE, port, piece);
    if (scripted.on_write) scripted.on_write(port, piece);
    return static_cast<long>(count);
}

long scripted_output_queued(int) {
    return 0;
}

int scripted_configure(int port, const SerialConfig& config) {
    device(port).config = config;
    return 0;
}

int scripted_modem_status(int port) {
    return device(port).modem_status;
}

void scripted_set_lines(int port, bool dtr, bool rts) {
    record(ScriptedEvent::LINES, port, {}, (dtr ? MCR_DTR : 0) | (rts ? MCR_RTS : 0));
    if (scripted.on_lines) scripted.on_lines(port, dtr, rts);
}

void scripted_discard(int port, bool input, bool) {
    ScriptedDevice& d = device(port);
    deliver(d);
    if (input) d.input.clear();
}

void scripted_send_break(int port, int ms) {
    record(ScriptedEvent::BREAK, port, {}, ms);
}

int scripted_line_errors(int port) {
    ScriptedDevice& d = device(port);
    deliver(d);
    const int errors = d.errors;
    d.errors = 0;
    return errors;
}

// Arrivals come when the script says.
int scripted_pacing(int) {
    return PACE_NONE;
}

// The ports of `readable` whose device holds input now.
unsigned with_input(unsigned readable) {
    unsigned ready = 0;
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        const unsigned bit = 1u << (port - 1);
        if (!(readable & bit)) continue;
        ScriptedDevice& d = device(port);
        deliver(d);
        if (!d.input.empty()) ready |= bit;
    }
    return ready;
}

// Lets the clock run to the first arrival at a port waited on, or to the time-out; a
// device that can take bytes ends the wait at once.
unsigned scripted_wait(unsigned readable, unsigned writable, int64_t timeout_us) {
    int64_t until = bios_now_us() + timeout_us;
    for (int port = 1; port <= SERIAL_PORTS; ++port) {
        const unsigned bit = 1u << (port - 1);
        ScriptedDevice& d = device(port);
        if ((writable & bit) && !d.hold_output) return with_input(readable);
        if (!(readable & bit)) continue;
        deliver(d);
        if (!d.input.empty()) return with_input(readable);
        if (!d.arrivals.empty()) until = std::min(until, d.arrivals.front().due_us);
    }
    const int64_t step = until - bios_now_us();
    if (step > 0 && bios_clock_is_fake()) {
        bios_fake_clock_advance_us(step);
    } else if (step > 0) {
        bios_sleep_ms(static_cast<long>((step + 999) / 1000));
    }
    return with_input(readable);
}

}  // namespace

const SerialBackend scripted_serial_backend = {
    scripted_open,          scripted_close,      scripted_read,         scripted_write,
    scripted_output_queued, scripted_configure,  scripted_modem_status, scripted_set_lines,
    scripted_discard,       scripted_send_break, scripted_line_errors,  scripted_wait,
    [](int) { return ""; }, scripted_pacing,     [](int, int) {},
};

void scripted_serial_reset() {
    for (ScriptedDevice& d : scripted.devices) d = ScriptedDevice{};
    scripted.timeline.clear();
    scripted.on_write = nullptr;
    scripted.on_lines = nullptr;
}

void scripted_serial_receive(int port, const std::string& bytes, long after_ticks, int errors) {
    // Rounded up, so that the tick counter has moved on by after_ticks when they are there.
    const int64_t after_us = (after_ticks * DAY_US + TICKS_PER_DAY - 1) / TICKS_PER_DAY;
    ScriptedDevice& d = device(port);
    const Arrival arrival{bios_now_us() + after_us, bytes, errors};
    const auto at =
        std::upper_bound(d.arrivals.begin(), d.arrivals.end(), arrival,
                         [](const Arrival& a, const Arrival& b) { return a.due_us < b.due_us; });
    d.arrivals.insert(at, arrival);
}

void scripted_serial_on_write(std::function<void(int, const std::string&)> hook) {
    scripted.on_write = std::move(hook);
}

void scripted_serial_on_lines(std::function<void(int, bool, bool)> hook) {
    scripted.on_lines = std::move(hook);
}

void scripted_serial_set_modem_status(int port, int bits) {
    device(port).modem_status = bits;
}

void scripted_serial_set_missing(int port, bool missing) {
    device(port).missing = missing;
}

void scripted_serial_hold_output(int port, bool hold) {
    device(port).hold_output = hold;
}

const std::vector<ScriptedEvent>& scripted_serial_timeline() {
    return scripted.timeline;
}

std::string scripted_serial_written(int port) {
    return device(port).written;
}

const SerialConfig& scripted_serial_config(int port) {
    return device(port).config;
}

bool scripted_serial_is_open(int port) {
    return device(port).open;
}
