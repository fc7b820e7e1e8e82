// A UTF-8 source of the scan: told apart from a code page 437 file before the scan, and
// decoded to code page 437 as it is read.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "scan_stream.h"
#include "state/face.h"

namespace {

// The index of the first byte of 0x80 or more from `from` on, or n.
std::size_t skip_ascii(const unsigned char* bytes, std::size_t from, std::size_t n) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    std::size_t i = from;
    for (std::uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & HIGH_BITS) != 0) break;
    }
    while (i < n && bytes[i] < 0x80) ++i;
    return i;
}

long decode(const unsigned char* bytes, std::size_t n, std::size_t i, std::size_t* length) {
    return cp437::decode_utf8(reinterpret_cast<const char*>(bytes), n, i, length);
}

}  // namespace

int utf8_file_check(DosFile* file, unsigned char* work, std::size_t size) {
    bool multi_byte = false;
    std::size_t carried = 0;
    for (;;) {
        if (cancel_requested() != 0) return SCAN_STOPPED;
        const std::size_t got = dos_fread(work + carried, size - carried, file);
        const std::size_t n = carried + got;
        if (got == 0) return carried == 0 && multi_byte ? 1 : 0;  // a sequence cut by the end
        std::size_t i = 0;
        for (;;) {
            i = skip_ascii(work, i, n);
            if (i == n) break;
            std::size_t length = cp437::utf8_length(work[i]);
            if (length == 0) return 0;
            if (i + length > n) break;  // completed by the next read
            if (decode(work, n, i, &length) < 0) return 0;
            multi_byte = true;
            i += length;
        }
        carried = n - i;
        std::memmove(work, work + i, carried);
    }
}

std::size_t utf8_decode_piece(Utf8Reading* reading, unsigned char* buffer, std::size_t n,
                              bool at_end) {
    std::size_t out = 0;
    std::size_t i = 0;
    reading->carried_count = 0;
    // A byte order mark is the file's signature, not a character of its first line.
    if (reading->at_start && n >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0) i = 3;
    reading->at_start = false;
    while (i < n) {
        const std::size_t ascii_end = skip_ascii(buffer, i, n);
        if (out != i) std::memmove(buffer + out, buffer + i, ascii_end - i);
        out += ascii_end - i;
        i = ascii_end;
        if (i == n) break;
        const std::size_t needed = cp437::utf8_length(buffer[i]);
        if (needed != 0 && i + needed > n && !at_end) {
            reading->carried_count = n - i;
            std::memcpy(reading->carried, buffer + i, n - i);
            break;
        }
        std::size_t length = 0;
        const long c = decode(buffer, n, i, &length);
        const int byte = c < 0 ? -1 : cp437::text_byte_of(static_cast<char32_t>(c));
        if (byte < 0) {
            reading->failed = true;
            reading->failed_line =
                reading->lines_before + 1 + std::count(buffer, buffer + out, '\n');
            reading->failed_character = c;
            return out;
        }
        buffer[out++] = static_cast<unsigned char>(byte);
        i += length;
    }
    reading->lines_before += std::count(buffer, buffer + out, '\n');
    return out;
}
