// The signals that ask the program to stop (SIGHUP when the terminal closes, SIGTERM, and
// SIGINT on the command line). A handler only notes the signal; a running transfer sees it
// as its cancel key and ends through its own clean-up, and then the program ends by it.
#pragma once

// Catches SIGHUP and SIGTERM, and SIGINT too when `with_interrupt`. Returns 0, or -1 with
// errno when a handler cannot be set.
int stop_signals_install(bool with_interrupt);

// The first stop signal received since the install, or 0.
int stop_signal_received();

// Forgets a received signal (for tests).
void stop_signal_forget();

// When a stop signal was received: puts its default action back and raises it again, so
// that the program ends as by the signal. Returns only when none was received.
void stop_signal_end_program();
