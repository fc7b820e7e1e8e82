#include "progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "face.h"
#include "messages.h"
#include "platform/bios.h"
#include "platform/cp437.h"

namespace {

constexpr int64_t COUNT_INTERVAL_US = 250000;     // changing counts: four times a second
constexpr int64_t REFRESH_INTERVAL_US = 1000000;  // while the line waits: once a second
constexpr int64_t RATE_AFTER_US = 1000000;        // a rate needs a second of line time
constexpr int TEXT_MAX = 160;
constexpr long SCAN_CLOCK_EVERY = 100;

enum class Phase { NONE, SCAN, MODEM, SEND, RECEIVE, CLOSING };

struct {
    Phase phase = Phase::NONE;
    char step[TEXT_MAX] = "";  // MODEM and CLOSING: what is done now
    long scanned = 0;
    long send_records = 0;  // the file to send: its records and their length
    int record_length = 0;
    long records = 0;  // RECEIVE: records of the phase
    long bytes = 0;    // SEND and RECEIVE: bytes of the phase
    int64_t phase_start_us = 0;
    int retries = 0;
    int64_t shown_us = 0;
    char shown[PROGRESS_WIDTH + 1] = "";
    int shown_length = 0;
} progress;

// A text being put together within TEXT_MAX - 1 characters. The line is made several
// times a second while frames come and go: plain appends keep it off the formatted-output
// machinery, which a frame's path would otherwise have to bring into the cache each time.
struct Text {
    int length = 0;
    char chars[TEXT_MAX];  // what lies behind the terminating zero is never read

    Text() { clear(); }
    void clear() {
        length = 0;
        chars[0] = '\0';
    }

    // Out of line: one copy of each loop for all the parts.
    [[gnu::noinline]] void put(const char* part) {
        while (*part && length < TEXT_MAX - 1) chars[length++] = *part++;
        chars[length] = '\0';
    }
    [[gnu::noinline]] void put(long number) {
        char digits[24];
        int at = sizeof digits;
        digits[--at] = '\0';
        // As unsigned, so that the most negative number has its digits too.
        unsigned long rest = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                        : static_cast<unsigned long>(number);
        do {
            digits[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        if (number < 0) digits[--at] = '-';
        put(digits + at);
    }
    void put(const Text& part) { put(part.chars); }
};

// The parts of a line: `base` always, then the optional parts, which are left out in the
// order rate, time left when the whole would be too long.
struct Parts {
    Text base;
    Text rate;
    Text left;
};

void append(Text* out, const char* separator, const Text& part) {
    if (part.length == 0) return;
    out->put(separator);
    out->put(part);
}

void join(const Parts& parts, bool rate, bool left, Text* out) {
    out->clear();
    out->put(parts.base);
    if (rate) append(out, ", ", parts.rate);
    if (left) append(out, ", ", parts.left);
    const bool line = progress.phase == Phase::SEND || progress.phase == Phase::RECEIVE;
    if (progress.retries > 0 && line) {
        Text retries;
        retries.put(static_cast<long>(progress.retries));
        retries.put(progress.retries == 1 ? " omsändning"_cp : " omsändningar"_cp);
        append(out, ", ", retries);
    }
    const char* hint = current_face().cancel_hint;
    const bool heeded = progress.phase == Phase::MODEM || line;
    if (heeded && hint && hint[0] != '\0') {
        out->put("  ");
        out->put(hint);
    }
}

void compose(const Parts& parts, Text* out) {
    join(parts, true, true, out);
    if (out->length > PROGRESS_WIDTH) join(parts, false, true, out);
    if (out->length > PROGRESS_WIDTH) join(parts, false, false, out);
    out->length = std::min(out->length, PROGRESS_WIDTH);
    out->chars[out->length] = '\0';
}

int64_t elapsed_us() {
    return bios_now_us() - progress.phase_start_us;
}

// The bytes per second of the phase, or 0 before a second has passed.
long rate() {
    const int64_t elapsed = elapsed_us();
    if (elapsed < RATE_AFTER_US) return 0;
    return static_cast<long>(static_cast<int64_t>(progress.bytes) * 1000000 / elapsed);
}

void format_rate(long per_second, Text* out) {
    if (per_second <= 0) return;
    out->put(per_second);
    out->put(" tecken/s");
}

void format_time_left(long seconds, Text* out) {
    out->put("ca ");
    if (seconds < 60) {
        out->put(seconds);
        out->put(" s kvar");
    } else if (seconds < 3600) {
        out->put(seconds / 60);
        out->put(" min ");
        out->put(seconds % 60);
        out->put(" s kvar");
    } else {
        out->put(seconds / 3600);
        out->put(" tim ");
        out->put(seconds / 60 % 60);
        out->put(" min kvar");
    }
}

void send_parts(Parts* parts) {
    const long total_bytes = progress.send_records * progress.record_length;
    long done = progress.record_length > 0 ? progress.bytes / progress.record_length : 0;
    if (done > progress.send_records) done = progress.send_records;
    const long percent = progress.send_records > 0 ? done * 100 / progress.send_records : 0;
    parts->base.put("Sänder: "_cp);
    parts->base.put(done);
    parts->base.put(" av ");
    parts->base.put(progress.send_records);
    parts->base.put(" poster, ");
    parts->base.put(percent);
    parts->base.put(" %");
    const long per_second = rate();
    format_rate(per_second, &parts->rate);
    if (per_second > 0 && total_bytes >= progress.bytes) {
        const long left = (total_bytes - progress.bytes + per_second - 1) / per_second;
        format_time_left(left, &parts->left);
    }
}

// The line of the phase as it stands now.
void current_text(Text* out) {
    Parts parts;
    switch (progress.phase) {
        case Phase::NONE:
            break;
        case Phase::SCAN:
            parts.base.put("Räknar poster: "_cp);
            parts.base.put(progress.scanned);
            break;
        case Phase::MODEM:
        case Phase::CLOSING:
            parts.base.put(progress.step);
            break;
        case Phase::SEND:
            send_parts(&parts);
            break;
        case Phase::RECEIVE:
            parts.base.put("Tar emot: ");
            parts.base.put(progress.records);
            parts.base.put(progress.records == 1 ? " post, " : " poster, ");
            parts.base.put(progress.bytes);
            parts.base.put(" tecken");
            format_rate(rate(), &parts.rate);
            break;
    }
    compose(parts, out);
}

// Shows the current line: `at_once` for a new phase or step, else only when the last
// showing is `interval` old.
void show(bool at_once, int64_t interval = COUNT_INTERVAL_US) {
    // A face without a progress line would only be given text to throw away.
    if (!current_face().show_progress) return;
    const int64_t now = bios_now_us();
    if (!at_once && now - progress.shown_us < interval) return;
    Text text;
    current_text(&text);
    if (text.length == progress.shown_length &&
        std::memcmp(text.chars, progress.shown, static_cast<std::size_t>(text.length)) == 0) {
        return;
    }
    std::memcpy(progress.shown, text.chars, static_cast<std::size_t>(text.length) + 1);
    progress.shown_length = text.length;
    progress.shown_us = now;
    show_progress(text.chars);
}

void enter(Phase phase) {
    if (progress.phase == phase) return;
    progress.phase = phase;
    progress.records = 0;
    progress.bytes = 0;
    progress.phase_start_us = bios_now_us();
}

void step(Phase phase, const char* lead, const char* text) {
    enter(phase);
    std::snprintf(progress.step, sizeof progress.step, "%s%s", lead, text);
    show(true);
}

}  // namespace

void progress_scan(long records) {
    const bool first = progress.phase != Phase::SCAN;
    // A scan reads records far faster than anyone reads counts: the clock is asked only
    // every hundredth record, which keeps the scan's speed.
    if (!first && records % SCAN_CLOCK_EVERY != 0) return;
    enter(Phase::SCAN);
    progress.scanned = records;
    show(first);
}

void progress_modem(const char* command) {
    // The hang-up speaks to the modem too; its commands are part of the closing.
    if (progress.phase == Phase::CLOSING) {
        step(Phase::CLOSING, "Kopplar ned. Modem: AT", command);
    } else {
        step(Phase::MODEM, "Modem: AT", command);
    }
}

void progress_dialling(const char* number) {
    step(Phase::MODEM, "Ringer ", number);
}

void progress_connected() {
    step(Phase::MODEM, "Ansluten till Betalverk", "");
}

void progress_send_total(long records, int record_length) {
    progress.send_records = records;
    progress.record_length = record_length;
    if (progress.phase != Phase::SCAN) return;
    enter(Phase::NONE);  // the count is no longer going on
    show(true);
}

void progress_sent(long bytes) {
    const bool first = progress.phase != Phase::SEND;
    enter(Phase::SEND);
    progress.bytes += bytes;
    show(first);
}

void progress_received(int bytes) {
    const bool first = progress.phase != Phase::RECEIVE;
    enter(Phase::RECEIVE);
    ++progress.records;
    progress.bytes += bytes;
    show(first);
}

void progress_retry() {
    ++progress.retries;
    show(false);
}

void progress_closing() {
    if (progress.phase == Phase::NONE) return;  // nothing was begun that needs ending
    step(Phase::CLOSING, "Kopplar ned", "");
}

void progress_refresh() {
    if (progress.phase != Phase::NONE) show(false, REFRESH_INTERVAL_US);
}

void progress_end() {
    const bool shown = progress.shown[0] != '\0';
    progress = decltype(progress){};
    if (shown) show_progress("");
}
