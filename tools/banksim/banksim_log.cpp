// The session log's one sink.
#include "banksim_log.h"

#include <cstdarg>
#include <cstdio>

static struct {
    BankLogSink sink = nullptr;
    void* context = nullptr;
} bank_log_state;

void bank_log_set_sink(BankLogSink sink, void* context) {
    bank_log_state.sink = sink;
    bank_log_state.context = context;
}

void bank_log(const char* who, const char* format, ...) {
    if (!bank_log_state.sink) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    bank_log_state.sink(bank_log_state.context, who, text);
}
