// The paced line with its faults.
#include "line.h"

double LineRandom::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

LineDirection line_direction(long speed, int64_t latency_ns, const LineFaults& faults,
                             uint64_t seed) {
    LineDirection d{};
    d.char_ns = 10LL * 1000000000 / speed;
    d.latency_ns = latency_ns;
    d.faults = faults;
    d.random = LineRandom{seed};
    return d;
}

void line_send(LineDirection& d, const uint8_t* bytes, size_t count, int64_t now_ns) {
    for (size_t i = 0; i < count; ++i) {
        const int64_t start = d.line_free_ns > now_ns ? d.line_free_ns : now_ns;
        d.line_free_ns = start + d.char_ns;
        ++d.stats.sent;
        // A lost byte still took its time on the line.
        if (d.faults.lost_byte_rate > 0 && d.random.next() < d.faults.lost_byte_rate) {
            ++d.stats.lost;
            continue;
        }
        uint8_t byte = bytes[i];
        if (d.faults.bit_error_rate > 0) {
            for (int bit = 0; bit < 8; ++bit) {
                if (d.random.next() < d.faults.bit_error_rate) {
                    byte ^= static_cast<uint8_t>(1 << bit);
                    ++d.stats.bit_errors;
                }
            }
        }
        d.in_flight.push_back({d.line_free_ns + d.latency_ns, byte});
    }
}

size_t line_peek_arrived(const LineDirection& d, int64_t now_ns, uint8_t* out, size_t max) {
    size_t n = 0;
    for (; n < max && n < d.in_flight.size() && d.in_flight[n].arrives_ns <= now_ns; ++n) {
        out[n] = d.in_flight[n].byte;
    }
    return n;
}

void line_consume(LineDirection& d, size_t count) {
    if (count > 0) d.delivered_ns = d.in_flight[count - 1].arrives_ns;
    d.in_flight.erase(d.in_flight.begin(), d.in_flight.begin() + static_cast<long>(count));
    d.stats.delivered += count;
}

int64_t line_next_arrival(const LineDirection& d) {
    return d.in_flight.empty() ? -1 : d.in_flight.front().arrives_ns;
}

bool line_next_at_run_edge(const LineDirection& d) {
    if (d.in_flight.empty()) return false;
    return d.in_flight.size() == 1 || d.delivered_ns < 0 ||
           d.in_flight.front().arrives_ns - d.delivered_ns > d.char_ns;
}

int64_t line_run_due(const LineDirection& d, size_t max_run) {
    if (d.in_flight.empty()) return -1;
    size_t last = 0;
    while (last + 1 < d.in_flight.size() && last + 1 < max_run &&
           d.in_flight[last + 1].arrives_ns - d.in_flight[last].arrives_ns <= 2 * d.char_ns) {
        ++last;
    }
    return d.in_flight[last].arrives_ns;
}

size_t line_backlog(const LineDirection& d, int64_t now_ns) {
    return d.line_free_ns > now_ns ? static_cast<size_t>((d.line_free_ns - now_ns) / d.char_ns) : 0;
}

int64_t line_backlog_drops_to(const LineDirection& d, size_t count, int64_t now_ns) {
    const int64_t at = d.line_free_ns - static_cast<int64_t>(count + 1) * d.char_ns + 1;
    return at > now_ns ? at : now_ns;
}
