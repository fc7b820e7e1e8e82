/*
 * Sits between the serial driver and the device backend and notes when a transfer reaches its
 * milestones. watch_read and watch_write pass each call on, then feed the bytes moved to one frame
 * follower per direction; a finished frame goes to saw_ours or saw_theirs, which count it and set
 * the marks. All of it lives in one static record, which serial_watch_start clears before it
 * installs the backend.
 */
#include "serial_watch.h"

#include <ctime>

#include "link/iccuser.h"
#include "platform/serial.h"

namespace {

// A frame going by, followed with as little work as can tell its kind and its end: the
// watch's own CPU time counts as the program's.
struct Passing {
    // HUNT skips bytes until an SOH, SEQ takes one byte whatever it is, BODY runs to the ETX, and
    // the two CRC bytes are passed over without being checked.
    enum Phase : uint8_t { HUNT, SEQ, BODY, CRC_LOW, CRC_HIGH } phase = HUNT;
    int length = 0;  // body bytes
    uint8_t first = 0;
    uint8_t last = 0;
};

// Takes one byte; true when it ended a frame.
bool passing(Passing* f, uint8_t byte) {
    // An ACK frame, SOH SEQ ACK ETX CRC CRC, returns true on its sixth byte with length 1 and
    // first set to ACK. The fields stay until the next frame's SEQ byte, so the caller can still
    // read them.
    switch (f->phase) {
        case Passing::HUNT:
            if (byte == LINE_SOH) f->phase = Passing::SEQ;
            return false;
        case Passing::SEQ:
            f->phase = Passing::BODY;
            f->length = 0;
            return false;
        case Passing::BODY:
            // An SOH inside a body means a new frame has begun: the unfinished one is dropped and
            // never reported.
            if (byte == LINE_SOH) {
                f->phase = Passing::SEQ;
            } else if (byte == LINE_ETX) {
                f->phase = Passing::CRC_LOW;
            } else {
                if (f->length++ == 0) f->first = byte;
                f->last = byte;
            }
            return false;
        case Passing::CRC_LOW:
            f->phase = Passing::CRC_HIGH;
            return false;
        case Passing::CRC_HIGH:
            f->phase = Passing::HUNT;
            return true;
    }
    return false;
}

struct {
    SerialWatch watch;
    WatchCounters counters;
    WatchCounters before_write;  // the counters before the write being watched
    Passing out;                 // our frames
    Passing in;                  // the bank's
    // Set once and kept until the next start, so the acknowledgement mark belongs to our first
    // turn.
    bool our_turn_ended = false;
} watching;

enum FrameKind { FRAME_CONNECT, FRAME_ACK, FRAME_NAK, FRAME_DATA };

// The length decides before the content: a longer body that happens to begin with ACK is still
// data.
FrameKind kind_of(const Passing& f) {
    if (f.length == 0) return FRAME_CONNECT;
    if (f.length == 1 && f.first == LINE_ACK) return FRAME_ACK;
    if (f.length == 1 && f.first == LINE_NAK) return FRAME_NAK;
    return FRAME_DATA;
}

bool ends_turn(const Passing& f) {
    return f.length > 0 && f.last == LINE_EOT;
}

void mark(WatchEvent event, const WatchCounters& counters) {
    WatchMark& m = watching.watch.marks[event];
    // Only the first occurrence counts; later frames of the same kind leave the mark alone.
    if (m.seen) return;
    m = {true, watch_wall_now(), watch_cpu_now(), counters};
}

void saw_ours(const Passing& rx) {
    const FrameKind kind = kind_of(rx);
    if (kind == FRAME_ACK) ++watching.counters.acks_out;
    if (kind != FRAME_DATA) return;
    if (!watching.watch.marks[WATCH_FIRST_OUT].seen) {
        // A body of 80 bytes makes 85 on the line.
        watching.watch.first_frame_bytes = rx.length + 5;  // SOH SEQ ... ETX CRC CRC
        // The clocks are read after the device took the bytes, but the counters are those from
        // before this write.
        mark(WATCH_FIRST_OUT, watching.before_write);
    }
    ++watching.counters.data_out;
    if (ends_turn(rx)) watching.our_turn_ended = true;
}

void saw_theirs(const Passing& rx) {
    const FrameKind kind = kind_of(rx);
    // The bank may answer with data instead of an ACK, and either shows that it took our turn; a
    // NAK does not.
    if (watching.our_turn_ended && (kind == FRAME_ACK || kind == FRAME_DATA)) {
        mark(WATCH_TURN_ACKED, watching.counters);
    }
    if (kind != FRAME_DATA) return;
    // Counted before marking, so the marks include this frame. A first frame that also ends the
    // turn sets both marks.
    ++watching.counters.data_in;
    mark(WATCH_FIRST_IN, watching.counters);
    if (ends_turn(rx)) mark(WATCH_BANK_EOT, watching.counters);
}

// One copy of the loop for both directions: its code counts as the program's too.
void feed(Passing* f, const uint8_t* bytes, long count, void (*saw)(const Passing&)) {
    for (long i = 0; i < count; ++i) {
        // An 80-byte body arriving in one read costs one step here, and only its ETX goes through
        // passing.
        if (f->phase == Passing::BODY) {
            // The body's run up to its next SOH or ETX in one step.
            long end = i;
            while (end < count && bytes[end] != LINE_SOH && bytes[end] != LINE_ETX) ++end;
            if (end > i) {
                if (f->length == 0) f->first = bytes[i];
                f->length += static_cast<int>(end - i);
                f->last = bytes[end - 1];
                i = end;
                // The buffer ended inside the body; the follower keeps its state and the next call
                // carries on from there.
                if (i == count) break;
            }
        }
        if (passing(f, bytes[i])) saw(*f);
    }
}

long watch_read(int port, uint8_t* buffer, size_t max) {
    const long n = device_serial_backend.read(port, buffer, max);
    ++watching.counters.reads;
    // A failed read, with n below 0, counts as a read but not as an empty one.
    if (n == 0) ++watching.counters.empty_reads;
    if (n > 0) {
        watching.counters.bytes_in += n;
        feed(&watching.in, buffer, n, saw_theirs);
    }
    return n;
}

long watch_write(int port, const uint8_t* bytes, size_t count) {
    watching.before_write = watching.counters;
    const long n = device_serial_backend.write(port, bytes, count);
    if (n > 0) {
        // Only the n bytes the device took are followed; the rest would otherwise be seen twice
        // when the driver sends them again.
        feed(&watching.out, bytes, n, saw_ours);
        watching.counters.bytes_out += n;
    }
    return n;
}

// The device backend with the watch on its reads and writes.
SerialBackend watching_backend() {
    // A copy with two entries replaced, so all other calls go straight to the device backend.
    SerialBackend backend = device_serial_backend;
    backend.read = watch_read;
    backend.write = watch_write;
    return backend;
}

double seconds_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void serial_watch_start() {
    watching.watch = SerialWatch{};
    watching.counters = WatchCounters{};
    watching.before_write = WatchCounters{};
    watching.out = Passing{};
    watching.in = Passing{};
    watching.our_turn_ended = false;
    // Static because the serial layer is handed a pointer, which must outlive this call.
    static const SerialBackend backend = watching_backend();
    serial_use_backend(&backend);
}

const SerialWatch& serial_watch() {
    return watching.watch;
}

double watch_wall_now() {
    return seconds_of(CLOCK_MONOTONIC);
}

double watch_cpu_now() {
    return seconds_of(CLOCK_PROCESS_CPUTIME_ID);
}
