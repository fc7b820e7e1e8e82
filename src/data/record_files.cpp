/*
 * Writes, joins, reads and filters the files of a transfer; what each function needs comes from
 * its caller, apart from the separator setting and the record length, which are kept elsewhere.
 * Whatever writes a file ends in close_written, because buffered data may fail only at the close.
 * A received file passes through read_piece one piece at a time, and each piece is left out,
 * copied, or copied and counted before the next is read.
 */
#include "record_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/procinfo.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"
#include "state/settings.h"

namespace {

constexpr int CTRL_Z = 0x1A;
constexpr int FILE_END_KIND = 22;

bool is_line_end_byte(int c) {
    return c == '\r' || c == '\n' || c == CTRL_Z;
}

// Closes file; a close that loses buffered data turns a success into a write failure.
int close_written(DosFile* file, int result) {
    // The close stands first in the condition so that it happens even after an earlier failure,
    // whose code is then kept.
    return dos_fclose(file) != 0 && result == 0 ? -1 : result;
}

// Reads up to `limit` bytes, stopping after a line feed. Returns the count (0 at the end).
int read_piece(DosFile* file, char* piece, int limit) {
    int count = 0;
    while (count < limit) {
        const int c = dos_getc(file);
        if (c == EOF) break;
        piece[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return count;
}

// The unsigned decimal number in the first `width` characters of text (blanks before it
// skipped, as scanf reads it); false when there is none.
bool read_number(const char* text, int count, int width, unsigned* value) {
    // The zeroed field ends the text for sscanf, since a piece has no terminator; width must stay
    // below 16 for that.
    char field[16] = {};
    std::memcpy(field, text, static_cast<std::size_t>(count < width ? count : width));
    char format[8];
    std::snprintf(format, sizeof format, "%%%du", width);
    return std::sscanf(field, format, value) == 1;
}

bool is_control_record(const char* piece, int count) {
    return count >= 2 && piece[0] == '%' && piece[1] >= '0' && piece[1] <= '9';
}

}  // namespace

int write_record_file(const char* text, const char* directory, const char* file_name,
                      const char* mode) {
    DosFile* file = dos_fopen((std::string(directory) + file_name).c_str(), mode);
    if (!file) return -3;
    int result = dos_fputs(text, file) == 0 ? 0 : -1;
    if (result == 0 && settings.synkron_postseparator[0] == 'J') {
        result = dos_fputs("\r\n", file) == 0 ? 0 : -1;
    }
    return close_written(file, result);
}

int append_file(const char* directory, const char* file_name, const char* destination,
                const char* mode) {
    // The source is opened first, so a missing one leaves the destination untouched even when mode
    // would empty it.
    DosFile* source = dos_fopen((std::string(directory) + file_name).c_str(), "rb");
    if (!source) return -3;
    DosFile* target = dos_fopen(destination, mode);
    if (!target) {
        dos_fclose(source);
        return -3;
    }
    int result = 0;
    char block[4096];
    while (result == 0) {
        const std::size_t count = dos_fread(block, sizeof block, source);
        if (count > 0 && dos_fwrite(block, count, target) != count) result = -1;
        // A short block means the end or a read error; dos_ferror tells which after the loop,
        // while the source is still open.
        if (count < sizeof block) break;
    }
    if (result == 0 && dos_ferror(source)) result = -2;
    dos_fclose(source);
    return close_written(target, result);
}

int read_record_line(DosFile* file, char* buffer, int size) {
    int c = dos_getc(file);
    while (c != EOF && is_line_end_byte(c)) c = dos_getc(file);
    if (c == EOF || size < 2) {
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
    buffer[0] = static_cast<char>(c);
    // The character already read and the terminator take two bytes of size: with 80, at most 78
    // more are read and the zero lands at index 79 or before.
    const int count = 1 + read_piece(file, buffer + 1, size - 2);
    buffer[count] = '\0';
    return static_cast<unsigned char>(buffer[0]);
}

int copy_received_file(Transfer& transfer, const char* received_path, const char* destination) {
    std::uint32_t& received = transfer.outcome.records_received;
    // Cleared before the checks, so a refused or unopened file reports 0 records.
    received = 0;
    const int length = processing_info.recordLength;
    if (length < 1 || length > RECEIVED_RECORD_MAX) return -2;
    DosFile* source = dos_fopen(received_path, "rb");
    if (!source) return -3;
    DosFile* target = dos_fopen(destination, "wb");
    if (!target) {
        dos_fclose(source);
        return -3;
    }

    int result = 0;
    bool count_announced = false;
    unsigned announced = 0;
    bool after_control_record = false;
    char piece[RECEIVED_RECORD_MAX];
    for (int count; result == 0 && (count = read_piece(source, piece, length)) > 0;) {
        if (is_control_record(piece, count)) {
            unsigned kind = 0;
            // In "%0220000012" the three digits after "%" give 22 and the seven from offset 4 give
            // 12. A later record of this kind replaces the count.
            if (read_number(piece + 1, count - 1, 3, &kind) && kind == FILE_END_KIND) {
                count_announced = count > 4 && read_number(piece + 4, count - 4, 7, &announced);
            }
            after_control_record = true;
            continue;
        }
        // With record length 80, a control record of 80 bytes leaves its CR LF to arrive as the
        // next piece, which is dropped.
        const bool line_end = is_line_end_byte(static_cast<unsigned char>(piece[0]));
        // The line end of a record left out goes with it: it would be an empty line.
        const bool dropped = line_end && piece[0] != CTRL_Z && after_control_record;
        after_control_record = false;
        if (dropped) continue;
        if (dos_fwrite(piece, static_cast<std::size_t>(count), target) !=
            static_cast<std::size_t>(count)) {
            result = -1;
        } else if (!line_end) {
            ++received;
        }
    }
    if (result == 0 && dos_ferror(source)) result = -2;

    // Checked after a failed copy too; the warning leaves the result as it is.
    if (!count_announced || announced != received) {
        transfer_warn(transfer, "Varning! Saknas eller felaktig avstämningsinformation."_cp);
    }
    dos_fclose(source);
    return close_written(target, result);
}
