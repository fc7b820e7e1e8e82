/*
 * Moves the scan's bytes between its files and two large buffers. On the way in, refill loads a
 * piece, decodes it if needed and passes it to the line check before scan_read_on hands it out; on
 * the way out, bytes gather until scan_flush converts and writes them. A full buffer is flushed
 * only when more bytes arrive, so the caller must end with a scan_flush of its own.
 */
#include "scan_stream.h"

#include <algorithm>
#include <cstring>

#include "conversion.h"
#include "state/face.h"

namespace {

// Reads the next piece of the source into the buffer, decoded when it is UTF-8, and
// follows its line lengths. False at the end of the data.
bool refill(ScanInput* in) {
    in->next = 0;
    in->end = 0;
    if (cancel_requested() != 0) {
        in->stopped = true;
        return false;
    }
    Utf8Reading& utf8 = in->utf8;
    if (!utf8.on) {
        in->end = dos_fread(in->buffer, sizeof in->buffer, in->file);
    } else {
        // A piece too short for its last sequence decodes to nothing; read on.
        for (std::size_t got = 1; in->end == 0 && got > 0 && !utf8.failed;) {
            const std::size_t carried = utf8.carried_count;
            std::memcpy(in->buffer, utf8.carried, carried);
            got = dos_fread(in->buffer + carried, sizeof in->buffer - carried, in->file);
            in->end = utf8_decode_piece(&utf8, in->buffer, carried + got, got == 0);
        }
    }
    // The check follows the decoding, so a two-byte UTF-8 character counts as one towards the line
    // length.
    if (in->lines.on) line_check_piece(&in->lines, in->buffer, in->end);
    // Bytes decoded before a failure are still handed out; the next call skips the loop and
    // returns false.
    return in->end > 0;
}

}  // namespace

int scan_open_source(ScanInput* in, const char* path, SourceEncoding encoding) {
    if (encoding == SOURCE_AUTO) {
        DosFile* check = dos_fopen(path, "rb");
        if (!check) return -1;
        // The check borrows the still unused buffer, and the file is opened anew below to start at
        // its first byte.
        const int utf8 = utf8_file_check(check, in->buffer, sizeof in->buffer);
        dos_fclose(check);
        if (utf8 == SCAN_STOPPED) return SCAN_STOPPED;
        in->utf8.on = utf8 == 1;
    } else {
        in->utf8.on = encoding == SOURCE_UTF8;
    }
    in->file = dos_fopen(path, "rb");
    return in->file ? 0 : -1;
}

std::size_t scan_read_on(ScanInput* in, unsigned char* bytes, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (in->next == in->end && !refill(in)) break;
        const std::size_t part = std::min(n - done, in->end - in->next);
        std::memcpy(bytes + done, in->buffer + in->next, part);
        in->next += part;
        done += part;
    }
    return done;
}

int scan_flush(ScanOutput* out) {
    if (!out->failed && out->used > 0) {
        // Converting here, in place, touches each buffered byte once and leaves the caller's
        // record unchanged.
        to_7bit_bytes(reinterpret_cast<char*>(out->buffer), static_cast<int>(out->used));
        out->failed = dos_fwrite(out->buffer, out->used, out->file) != out->used;
    }
    out->used = 0;
    return out->failed ? -1 : 0;
}

int scan_write_on(ScanOutput* out, const unsigned char* bytes, std::size_t n) {
    while (n > 0 && !out->failed) {
        if (out->used == sizeof out->buffer) scan_flush(out);
        const std::size_t part = std::min(n, sizeof out->buffer - out->used);
        std::memcpy(out->buffer + out->used, bytes, part);
        out->used += part;
        bytes += part;
        n -= part;
    }
    return out->failed ? -1 : 0;
}
