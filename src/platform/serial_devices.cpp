// The backend of the program's ports: each port's name says which kind of device it is,
// and every call goes to the backend of that kind. A name that lists several devices is a
// modem pool: the port takes the first one that no other program holds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bios.h"
#include "serial.h"
#include "serial_poll.h"
#include "stop_signals.h"

namespace {

struct Kind {
    const char* prefix;  // how a name of the kind begins
    const SerialBackend* backend;
};

// The first kind whose prefix begins the name; a terminal device has none.
constexpr Kind KINDS[] = {
    {"tcp:", &tcp_serial_backend},
    {"rfc2217:", &rfc2217_serial_backend},
    {"", &termios_serial_backend},
};

// How often a port whose devices are all held looks again, while it may wait.
constexpr long RETRY_MS = 250;

struct {
    const SerialBackend* open_kind[SERIAL_PORTS] = {};  // the kind of each open port
    char failures[SERIAL_PORTS][1024] = {};
    int64_t free_device_deadline = 0;
} devices;

const SerialBackend* kind_of(const std::string& name) {
    for (const Kind& k : KINDS) {
        if (name.compare(0, std::strlen(k.prefix), k.prefix) == 0) return k.backend;
    }
    return &termios_serial_backend;
}

// The devices a name lists, in order.
std::vector<std::string> pool_of(const char* name) {
    std::vector<std::string> pool;
    const char* at = name;
    for (;;) {
        const char* comma = std::strchr(at, ',');
        pool.emplace_back(at, comma ? static_cast<size_t>(comma - at) : std::strlen(at));
        if (!comma) return pool;
        at = comma + 1;
    }
}

// The reason a kind gave for a device, without its "COMn = " (the pool's text names the
// port once).
std::string reason_of(int port, const SerialBackend* kind) {
    std::string text = kind->open_failure(port);
    const std::string lead = "COM" + std::to_string(port) + " = ";
    if (text.compare(0, lead.size(), lead) == 0) text.erase(0, lead.size());
    return text;
}

// One look at every device of the pool: 0 when one was opened, else the status of the
// last failure (SERIAL_BUSY when any device was held by another program) with the reasons
// in *reasons.
int open_first_free(int port, const std::vector<std::string>& pool, std::string* reasons) {
    int status = SERIAL_INVALID;
    bool any_busy = false;
    reasons->clear();
    for (const std::string& name : pool) {
        const SerialBackend* kind = kind_of(name);
        status = kind->open(port, name.c_str());
        if (status == SERIAL_DONE) {
            devices.open_kind[port - 1] = kind;
            return SERIAL_DONE;
        }
        any_busy |= status == SERIAL_BUSY;
        *reasons += (reasons->empty() ? "" : "; ") + reason_of(port, kind);
    }
    return any_busy ? SERIAL_BUSY : status;
}

int devices_open(int port, const char* name) {
    const std::vector<std::string> pool = pool_of(name);
    std::string reasons;
    int status = SERIAL_DONE;
    while ((status = open_first_free(port, pool, &reasons)) == SERIAL_BUSY &&
           bios_now_us() < devices.free_device_deadline && !stop_signal_received()) {
        bios_sleep_ms(RETRY_MS);
    }
    char* failure = devices.failures[port - 1];
    const size_t size = sizeof devices.failures[0];
    if (status == SERIAL_DONE) {
        failure[0] = '\0';
    } else if (pool.size() == 1) {
        std::snprintf(failure, size, "%s", kind_of(pool[0])->open_failure(port));
    } else {
        std::snprintf(failure, size, "COM%d = %s: %s: %s", port, name,
                      status == SERIAL_BUSY ? "no device of the pool is free"
                                            : "no device of the pool can be opened",
                      reasons.c_str());
    }
    // To the driver's callers a device held elsewhere is one that cannot be opened.
    return status == SERIAL_BUSY ? SERIAL_INVALID : status;
}

const SerialBackend& open_kind(int port) {
    return *devices.open_kind[port - 1];
}

void devices_close(int port, bool drain) {
    if (!devices.open_kind[port - 1]) return;
    open_kind(port).close(port, drain);
    devices.open_kind[port - 1] = nullptr;
}

}  // namespace

void serial_wait_for_free_device(int64_t deadline_us) {
    devices.free_device_deadline = deadline_us;
}

const SerialBackend device_serial_backend = {
    devices_open,
    devices_close,
    [](int port, uint8_t* buffer, size_t max) { return open_kind(port).read(port, buffer, max); },
    [](int port, const uint8_t* bytes, size_t count) {
        return open_kind(port).write(port, bytes, count);
    },
    [](int port) { return open_kind(port).output_queued(port); },
    [](int port, const SerialConfig& config) { return open_kind(port).configure(port, config); },
    [](int port) { return open_kind(port).modem_status(port); },
    [](int port, bool dtr, bool rts) { open_kind(port).set_lines(port, dtr, rts); },
    [](int port, bool input, bool output) { open_kind(port).discard(port, input, output); },
    [](int port, int ms) { open_kind(port).send_break(port, ms); },
    [](int port) { return open_kind(port).line_errors(port); },
    // Every kind but the scripted one waits on its descriptors in the one shared poll.
    serial_poll_wait,
    [](int port) -> const char* { return devices.failures[port - 1]; },
    [](int port) { return open_kind(port).pacing(port); },
    [](int port, int bytes) { open_kind(port).expect(port, bytes); },
};
