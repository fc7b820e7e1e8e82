/*
 * The handler stores the first caught signal in a flag that ordinary code polls; once clean-up is
 * done, that same signal is raised again to end the program.
 */
#include "stop_signals.h"

#include <csignal>
#include <cstring>

namespace {

volatile std::sig_atomic_t received = 0;

void note_signal(int signal_number) {
    if (received == 0) received = signal_number;
}

int catch_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll() returns at once with EINTR and sees the signal.
    action.sa_flags = 0;
    return sigaction(signal_number, &action, nullptr);
}

}  // namespace

int stop_signals_install(bool with_interrupt) {
    if (catch_signal(SIGHUP) != 0 || catch_signal(SIGTERM) != 0) return -1;
    if (with_interrupt && catch_signal(SIGINT) != 0) return -1;
    return 0;
}

int stop_signal_received() {
    return received;
}

void stop_signal_forget() {
    received = 0;
}

void stop_signal_end_program() {
    const int signal_number = received;
    if (signal_number == 0) return;
    // With note_signal still in place, the raise would only run the handler again and the program
    // would go on.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
