// The session log of the simulated bank: one line per event, tagged with the part that
// reports it ("modem", "line", "bank"). Where the lines go is set once by the program (the
// log file of the data folder, and the terminal when asked); tests collect them.
//
// Secrets never reach the log: passwords and seal keys are reported as accepted or not.
#pragma once

#include <string>

// Receives each finished line: who reported it and the text, without a line end.
using BankLogSink = void (*)(void* context, const char* who, const std::string& text);

// Sends every following line to sink (nullptr drops them). Replaces the previous sink.
void bank_log_set_sink(BankLogSink sink, void* context);

// Formats one line (printf style) and hands it to the sink.
void bank_log(const char* who, const char* format, ...) __attribute__((format(printf, 2, 3)));
