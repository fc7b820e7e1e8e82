#include "scan_stream.h"

#include <algorithm>
#include <cstring>

std::size_t scan_read(ScanInput* in, unsigned char* bytes, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (in->next == in->end) {
            in->next = 0;
            in->end = dos_fread(in->buffer, sizeof in->buffer, in->file);
            if (in->end == 0) break;
        }
        const std::size_t part = std::min(n - done, in->end - in->next);
        std::memcpy(bytes + done, in->buffer + in->next, part);
        in->next += part;
        done += part;
    }
    return done;
}

int scan_flush(ScanOutput* out) {
    if (!out->failed && out->used > 0) {
        out->failed = dos_fwrite(out->buffer, out->used, out->file) != out->used;
    }
    out->used = 0;
    return out->failed ? -1 : 0;
}

int scan_write(ScanOutput* out, const unsigned char* bytes, std::size_t n) {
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
