// The line lengths of a scanned source, followed piece by piece: a file whose lines are
// not the record length is still sent as read, and the scan names its first such line.
#include <cstring>

#include "scan_stream.h"

namespace {

constexpr unsigned char CTRL_Z = 0x1A;

void found_wrong(LineCheck* check, long length) {
    check->wrong_line = check->line;
    check->wrong_length = length;
    check->done = true;
}

}  // namespace

void line_check_piece(LineCheck* check, const unsigned char* bytes, std::size_t n) {
    std::size_t at = 0;
    while (!check->done && at < n) {
        if (check->length == 0 && bytes[at] == CTRL_Z) {
            check->done = true;  // the data end here
            return;
        }
        const void* lf = std::memchr(bytes + at, '\n', n - at);
        if (!lf) {
            check->length += static_cast<long>(n - at);
            check->last = bytes[n - 1];
            return;
        }
        const auto end = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - bytes);
        check->length += static_cast<long>(end - at);
        const unsigned char before = end > at ? bytes[end - 1] : check->last;
        const long length = check->length - (before == '\r' ? 1 : 0);
        check->has_line_end = true;
        if (length != check->expected) {
            found_wrong(check, length);
            return;
        }
        ++check->line;
        check->length = 0;
        check->last = '\n';
        at = end + 1;
    }
}

void line_check_finish(LineCheck* check) {
    if (check->done || !check->has_line_end || check->length == 0) return;
    const long length = check->length - (check->last == CTRL_Z ? 1 : 0);
    if (length != 0 && length != check->expected) found_wrong(check, length);
}
