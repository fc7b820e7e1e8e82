// The loop that joins the pty and the simulated bank.
#include "banksim_serve.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "banksim_log.h"

int banksim_serve(const PtyLine& line, Banksim* sim, int calls, bool (*should_stop)()) {
    bool port_open = false;
    std::string pending;  // bytes for the program not yet written
    if (!line.own_pty) {
        // Whoever is on the other side of a device is taken to be there all the time.
        port_open = true;
        sim_port_opened(sim, os_monotonic_us());
    }
    while (!should_stop() && (calls == 0 || sim->calls_ended < calls)) {
        int64_t now = os_monotonic_us();
        const int64_t deadline = sim_deadline(sim);
        const int64_t wait = std::min<int64_t>(deadline - now, 1000000);
        std::fflush(nullptr);  // the log's lines, now that the answer has gone out
        const int ready = pty_wait(&line, !pending.empty(), wait);
        now = os_monotonic_us();
        if (ready & PTY_READABLE) {
            uint8_t buffer[4096];
            const long n = pty_read(&line, buffer, sizeof buffer);
            if (n > 0) {
                if (!port_open) {
                    port_open = true;
                    sim_port_opened(sim, now);
                }
                sim_set_port_speed(sim, pty_speed(&line));
                sim_from_dte(sim, buffer, static_cast<size_t>(n), now);
            }
        }
        if ((ready & PTY_HANGUP) && !line.own_pty) {
            bank_log("bank", "the device %s has hung up", line.device.c_str());
            sim_port_closed(sim, now);
            return 0;
        }
        if (ready & PTY_HANGUP) {
            if (port_open) {
                port_open = false;
                pending.clear();
                pty_flush(&line);
                sim_port_closed(sim, now);
            }
            // Nobody has the port open: look again shortly.
            sim_tick(sim, now);
            std::fflush(nullptr);
            os_sleep_us(20000);
            continue;
        }
        if (!port_open) {
            port_open = true;
            sim_port_opened(sim, now);
        }
        sim_tick(sim, now);
        sim_take_output(sim, &pending);
        if (!pending.empty()) {
            const long n =
                pty_write(&line, reinterpret_cast<const uint8_t*>(pending.data()), pending.size());
            if (n > 0) pending.erase(0, static_cast<size_t>(n));
        }
    }
    return 0;
}
