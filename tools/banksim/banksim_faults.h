// Faults the simulated bank makes on request, each once per call.
//
// Frames are counted per call. The program's frames: the connect frame is 0, its data
// frames 1, 2, ... in the order they first arrive. The bank's frames: its data frames 1,
// 2, ... in the order they are first sent.
//
//   crc:N         the bank's frame N goes out with a wrong CRC
//   repeat:N      the bank sends its frame N twice in a row
//   ignore-ack:N  the program's ACK of the bank's frame N is taken as lost: the bank
//                 sends the frame again after its time-out
//   lose-ack:N    the bank's ACK of the program's frame N is not sent
//   nak:N         the program's frame N is answered with a NAK as if it came garbled
//   late:N:MS     everything the bank sends after the program's frame N waits MS ms
//   silence:N     from the program's frame N on, the bank sends nothing at all
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum FaultKind : uint8_t {
    FAULT_CRC,
    FAULT_REPEAT,
    FAULT_IGNORE_ACK,
    FAULT_LOSE_ACK,
    FAULT_NAK,
    FAULT_LATE,
    FAULT_SILENCE,
};

struct Fault {
    FaultKind kind;
    int frame;             // N
    int64_t delay_us = 0;  // FAULT_LATE only
};

// Reads one fault as written above. Returns 0, or -1 for a malformed text (*fault
// unchanged).
int fault_parse(const char* text, Fault* fault);

// The faults of one call and which of them have happened.
struct FaultPlan {
    std::vector<Fault> faults;
    std::vector<bool> fired;
};

// Arms every fault again for a new call.
void fault_plan_rearm(FaultPlan* plan);

// When a fault of this kind for this frame is armed: marks it fired and returns it;
// otherwise nullptr.
const Fault* fault_fire(FaultPlan* plan, FaultKind kind, int frame);
