// Records and files over the line: byte streams cut into pieces of at most one frame.
#include <algorithm>
#include <cstring>

#include "iccuser.h"
#include "platform/dos.h"
#include "state/messages.h"
#include "state/progress.h"

static constexpr int RECORD_LENGTH_MAX = 256;

// Reports a line failure in error_code; returns -1.
static int line_failed(LineModule& line) {
    error_code = line_error_code(line);
    return -1;
}

// Reports `code` in error_code; returns -1.
static int record_failed(ErrorCode code) {
    error_code = code;
    return -1;
}

int line_send_record(LineModule& line, const uint8_t* data, int length) {
    for (int done = 0; done < length;) {
        const int piece = std::min(FRAME_DATA_MAX, length - done);
        if (line_write(line, data + done, piece) != 0) return line_failed(line);
        done += piece;
    }
    return 0;
}

int line_receive_record(LineModule& line, uint8_t* buffer, int length) {
    int total = 0;
    while (total < length) {
        const int wanted = std::min(FRAME_DATA_MAX, length - total);
        const int got = line_read(line, buffer + total, wanted);
        if (got < 0) return line_failed(line);
        total += got;
        if (got < wanted) break;  // the peer's turn has ended
    }
    return total;
}

int line_send_file(LineModule& line, DosFile* file) {
    uint8_t block[FRAME_DATA_MAX];
    for (;;) {
        const int count = static_cast<int>(dos_fread(block, sizeof block, file));
        // A read error must not pass for the end of the file: the bank would take the
        // part sent for the whole.
        if (dos_ferror(file)) return record_failed(ERROR_DISK_READ);
        if (line_write(line, block, count) != 0) return line_failed(line);
        progress_sent(count);
        if (count < FRAME_DATA_MAX) return 0;
    }
}

// The record that ends the data: '%' and a digit.
static bool is_status_record(const uint8_t* record, int length) {
    return length >= 2 && record[0] == '%' && record[1] >= '0' && record[1] <= '9';
}

int line_receive_file(LineModule& line, DosFile* file, int record_length, uint8_t* status,
                      bool add_line_ends) {
    if (record_length < 1 || record_length > RECORD_LENGTH_MAX) {
        return record_failed(ERROR_RECORD_LENGTH);
    }
    uint8_t record[RECORD_LENGTH_MAX];
    static const uint8_t LINE_END[2] = {'\r', '\n'};
    for (int records = 0;; ++records) {
        const int got = line_receive_record(line, record, record_length);
        if (got < 0) return -1;
        if (is_status_record(record, got)) {
            // A status record cut short can only end the peer's turn: nothing more of it
            // can follow, so it is taken as it came, blank-padded like every record.
            std::memcpy(status, record, static_cast<std::size_t>(got));
            std::memset(status + got, ' ', static_cast<std::size_t>(record_length - got));
            return records;
        }
        if (got < record_length) return record_failed(ERROR_READ_DATA);
        const auto size = static_cast<std::size_t>(record_length);
        if (dos_fwrite(record, size, file) != size ||
            (add_line_ends && dos_fwrite(LINE_END, sizeof LINE_END, file) != sizeof LINE_END)) {
            return record_failed(ERROR_WRITE_DATA);
        }
        progress_received(record_length);
    }
}
