// One direction of a simulated serial line: bytes go out one after the other, each taking
// ten bit times (start bit, eight data bits, stop bit) at the line's speed, and arrive
// a fixed latency after they were sent. Seeded faults flip bits or lose bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// A reproducible random source (splitmix64).
struct LineRandom {
    uint64_t state;
    // A number in [0, 1).
    double next();
};

struct LineFaults {
    double bit_error_rate = 0;  // chance that a data bit is flipped
    double lost_byte_rate = 0;  // chance that a byte never arrives
};

struct LineStats {
    uint64_t sent = 0;        // bytes put on the line
    uint64_t delivered = 0;   // bytes handed to the far end
    uint64_t bit_errors = 0;  // bits flipped
    uint64_t lost = 0;        // bytes lost
};

struct LineDirection {
    int64_t char_ns;     // time one character takes on the line
    int64_t latency_ns;  // from the end of a character to its arrival
    LineFaults faults;
    LineRandom random;
    int64_t line_free_ns = 0;  // when the line can start the next character
    struct InFlight {
        int64_t arrives_ns;
        uint8_t byte;
    };
    std::deque<InFlight> in_flight;
    int64_t delivered_ns = -1;  // when the last byte handed to the far end arrived
    LineStats stats;
};

// A direction for `speed` bit/s with the latency (ns), faults and seed.
LineDirection line_direction(long speed, int64_t latency_ns, const LineFaults& faults,
                             uint64_t seed);

// Puts bytes on the line that the sender handed over at now_ns.
void line_send(LineDirection& d, const uint8_t* bytes, size_t count, int64_t now_ns);

// Copies up to max bytes that have arrived by now_ns into out, leaving them queued;
// returns the count.
size_t line_peek_arrived(const LineDirection& d, int64_t now_ns, uint8_t* out, size_t max);

// Removes the first `count` arrived bytes: the far end has taken them.
void line_consume(LineDirection& d, size_t count);

// Characters handed over by now_ns that have not started on the line yet: what waits in
// the sender's transmit buffer.
size_t line_backlog(const LineDirection& d, int64_t now_ns);

// The first moment at which line_backlog is at most `count` (now_ns when it already is).
int64_t line_backlog_drops_to(const LineDirection& d, size_t count, int64_t now_ns);

// When the next byte arrives, or -1 when none is on its way.
int64_t line_next_arrival(const LineDirection& d);

// True when the next byte to arrive starts a run (a pause lies before it) or is the last
// on its way: the bytes by which a reader times its reads.
bool line_next_at_run_edge(const LineDirection& d);

// For a far end that takes the bytes in runs, as a modem server sends what its serial
// port received: when the run now on its way has arrived whole, or -1 when no byte is on
// its way. A run ends at a pause of more than two characters or after max_run bytes.
int64_t line_run_due(const LineDirection& d, size_t max_run);
