// One poll() over the descriptors of the open ports.
#include "serial_poll.h"

#include <poll.h>

#include <ctime>

#include "bios.h"
#include "serial.h"

namespace {

constexpr unsigned ALL_PORTS = (1u << SERIAL_PORTS) - 1;

struct Attached {
    int fd = -1;
    void (*flush)(int port) = nullptr;
};

struct {
    Attached ports[SERIAL_PORTS];
    unsigned holding = 0;  // the ports whose backend holds output back, one bit each
} poll_state;

// Lets the backends send what they hold back, as far as their descriptors take it now.
void flush_held() {
    for (unsigned held = poll_state.holding; held != 0; held &= held - 1) {
        const int port = serial_lowest_port(held);
        const Attached& a = poll_state.ports[port - 1];
        if (a.fd >= 0 && a.flush) a.flush(port);
    }
}

}  // namespace

void serial_poll_attach(int port, int fd, void (*flush)(int port)) {
    poll_state.ports[port - 1] = Attached{fd, flush};
    serial_poll_hold_output(port, false);
}

void serial_poll_detach(int port) {
    poll_state.ports[port - 1] = Attached{};
    serial_poll_hold_output(port, false);
}

void serial_poll_hold_output(int port, bool holding) {
    const unsigned bit = 1u << (port - 1);
    poll_state.holding = holding ? poll_state.holding | bit : poll_state.holding & ~bit;
}

unsigned serial_poll_wait(unsigned readable, unsigned writable, int64_t timeout_us) {
    const int64_t deadline = bios_now_us() + timeout_us;
    for (;;) {
        flush_held();
        pollfd fds[SERIAL_PORTS];
        int port_of_fd[SERIAL_PORTS];
        nfds_t count = 0;
        // Only the ports asked about and those holding output back.
        for (unsigned looked = (readable | writable | poll_state.holding) & ALL_PORTS; looked != 0;
             looked &= looked - 1) {
            const int port = serial_lowest_port(looked);
            const unsigned bit = 1u << (port - 1);
            const Attached& a = poll_state.ports[port - 1];
            const bool out = ((writable | poll_state.holding) & bit) != 0;
            if (a.fd < 0 || !((readable & bit) || out)) continue;
            port_of_fd[count] = port;
            fds[count++] = pollfd{
                a.fd, static_cast<short>((readable & bit ? POLLIN : 0) | (out ? POLLOUT : 0)), 0};
        }
        const int64_t left = deadline - bios_now_us();
        int ready_count = 0;
        if (bios_clock_is_fake()) {
            // The fake clock only moves when told: look once, then let the time pass.
            ready_count = poll(fds, count, 0);
            if (ready_count <= 0 && left > 0) bios_fake_clock_advance_us(left);
        } else {
            const int64_t wait = left > 0 ? left : 0;
            const timespec limit{static_cast<time_t>(wait / 1000000),
                                 static_cast<long>(wait % 1000000) * 1000};
            // EINTR: nothing is ready, and the caller looks again.
            ready_count = ppoll(fds, count, &limit, nullptr);
        }
        if (ready_count <= 0) return 0;
        unsigned ready = 0;
        bool wanted = false;  // something the caller waits for happened
        for (nfds_t i = 0; i < count; ++i) {
            const unsigned bit = 1u << (port_of_fd[i] - 1);
            const short got = fds[i].revents;
            if ((readable & bit) && (got & (POLLIN | POLLHUP | POLLERR))) ready |= bit;
            if ((writable & bit) && (got & (POLLOUT | POLLHUP | POLLERR))) wanted = true;
        }
        // Only held-back output could move: send it and wait on for the rest of the time.
        if (ready || wanted || bios_now_us() >= deadline) return ready;
    }
}
