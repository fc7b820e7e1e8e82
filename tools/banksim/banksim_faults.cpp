// Fault texts and the plan of one call.
#include "banksim_faults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct FaultName {
    const char* name;
    FaultKind kind;
};

constexpr FaultName FAULT_NAMES[] = {
    {"crc", FAULT_CRC},           {"repeat", FAULT_REPEAT}, {"ignore-ack", FAULT_IGNORE_ACK},
    {"lose-ack", FAULT_LOSE_ACK}, {"nak", FAULT_NAK},       {"late", FAULT_LATE},
    {"silence", FAULT_SILENCE},
};

// Reads a decimal number of 0..limit that ends at a ':' or the end. Returns it with
// *end past it, or -1.
long read_count(const char* text, const char** end, long limit) {
    if (*text < '0' || *text > '9') return -1;
    errno = 0;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (errno != 0 || value > limit || (*stop != '\0' && *stop != ':')) return -1;
    *end = stop;
    return value;
}

}  // namespace

int fault_parse(const char* text, Fault* fault) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return -1;
    for (const FaultName& f : FAULT_NAMES) {
        if (std::strlen(f.name) != static_cast<size_t>(colon - text) ||
            std::strncmp(f.name, text, static_cast<size_t>(colon - text)) != 0) {
            continue;
        }
        const char* end = nullptr;
        const long frame = read_count(colon + 1, &end, 1000000);
        if (frame < 0) return -1;
        Fault parsed{f.kind, static_cast<int>(frame), 0};
        if (f.kind == FAULT_LATE) {
            if (*end != ':') return -1;
            const long ms = read_count(end + 1, &end, 3600000);
            if (ms < 0) return -1;
            parsed.delay_us = static_cast<int64_t>(ms) * 1000;
        }
        if (*end != '\0') return -1;
        *fault = parsed;
        return 0;
    }
    return -1;
}

void fault_plan_rearm(FaultPlan* plan) {
    plan->fired.assign(plan->faults.size(), false);
}

const Fault* fault_fire(FaultPlan* plan, FaultKind kind, int frame) {
    if (plan->fired.size() != plan->faults.size()) fault_plan_rearm(plan);
    for (size_t i = 0; i < plan->faults.size(); ++i) {
        const Fault& f = plan->faults[i];
        if (f.kind == kind && f.frame == frame && !plan->fired[i]) {
            plan->fired[i] = true;
            return &f;
        }
    }
    return nullptr;
}
