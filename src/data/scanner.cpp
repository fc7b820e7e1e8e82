// The read loop of the scanner, the seal record and the clean-up after a failure.
#include "scanner.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "conversion.h"
#include "scanner_state.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

constexpr unsigned char CTRL_Z = 0x1A;

// The two streams of a scan and how records are written to the destination.
struct ScanFiles {
    ScanInput source;
    ScanOutput destination;
    bool synchronous = false;
};

// Records of one of these modes are checked field by field.
bool processing_mode(char mode) {
    return mode == 'B' || mode == 'S' || mode == 'X';
}

bool is_line_end(unsigned char c) {
    return c == '\r' || c == '\n';
}

// Ends a failed scan: stores the code, closes the seal module and both files, removes the
// temporary files. Returns -1.
int fail(ScanState* scan, ScanFiles* files, int code) {
    error_code = static_cast<int16_t>(code);
    if (scan->seal_open) close_seal(scan, "-------");
    if (files->source.file) dos_fclose(files->source.file);
    if (files->destination.file) dos_fclose(files->destination.file);
    remove_temp_files();
    return -1;
}

int write_record(ScanFiles* files, const unsigned char* record, int length) {
    if (files->synchronous) return write_sync_record(&files->destination, record, length);
    return scan_write(&files->destination, record, static_cast<std::size_t>(length));
}

// The key text, the stored part and the typed part of the seal key, opens the module and
// is wiped again. 0 or the module's result.
int open_seal(ScanState* scan) {
    char* key = scan->seal_buffer;
    std::memcpy(key, settings.sigillnyckel, 30);
    std::memcpy(key + 30, settings.seal_key_completion, 5);
    key[SEAL_KEY_LENGTH] = '\0';
    const int result = seal_module(SEAL_OPEN, SEAL_KEY_LENGTH, key);
    seal_wipe(key, SEAL_KEY_LENGTH);
    scan->seal_open = result == SEAL_OK;
    return result;
}

// Outcome of reading one record.
enum class ReadResult { record, last_record, end, out_of_phase };

// Reads the next record into the window. A short read ends the file, except in mode T,
// where it becomes a last, blank-padded block (a final Ctrl-Z dropped).
ReadResult read_record(ScanState* scan, ScanInput* source) {
    const int length = scan->record_length;
    std::swap(scan->window, scan->previous);
    // Reads only ever fill the first L + 2 bytes; the rest of a buffer stays zero.
    std::memset(scan->window, 0, std::min(length + 2, SCAN_WINDOW_SIZE));
    int count = static_cast<int>(scan_read(source, scan->window, length));
    const bool text_mode = scan->mode == 'T';
    bool last = false;
    if (count < length || scan->window[2] == CTRL_Z) {
        if (!text_mode) return ReadResult::end;
        if (count > 0 && scan->window[count - 1] == CTRL_Z) --count;
        std::memset(scan->window + count, ' ', length - count);
        last = true;
    }
    int j = 0;
    while (!text_mode && j < 3 && is_line_end(scan->window[j])) ++j;
    if (j == 3) return ReadResult::out_of_phase;
    // Records that begin with "%" and a digit are logon and closing records.
    if (scan->window[j] == '%' && scan->window[j + 1] >= '0' && scan->window[j + 1] <= '9') {
        return ReadResult::out_of_phase;
    }
    if (j > 0 && static_cast<int>(scan_read(source, scan->window + length, j)) < j) {
        return ReadResult::end;
    }
    scan->line_end_count = j;
    return last ? ReadResult::last_record : ReadResult::record;
}

// True when the last record written already holds the first quoted text of the seal
// record template where a seal record has it.
bool ends_with_seal_record(const ScanState& scan, const SealParameters& params) {
    const int start = params.firstTextPosition + 1;
    const int length = std::min<int>(params.firstTextLength, SEAL_FIRST_TEXT_MAX);
    if (start < 0 || length < 0 || start + length > SCAN_WINDOW_SIZE) return false;
    return std::memcmp(scan.previous + start, params.firstText, length) == 0;
}

// Copies `count` bytes of `from` (`available` of them, zero bytes after) to position
// `at` of a record of `length` bytes, dropping what falls outside the record.
void place(unsigned char* record, int length, int at, const char* from, int available, int count) {
    for (int i = 0; i < count; ++i) {
        if (at + i >= 0 && at + i < length) {
            record[at + i] = i < available ? static_cast<unsigned char>(from[i]) : 0;
        }
    }
}

// The seal record: the template with the captured ID, the seal and the seal code.
void build_seal_record(const ScanState& scan, const SealParameters& params, unsigned char* record) {
    const int length = scan.record_length;
    std::memcpy(record, params.sealTemplate, length);
    const char* seal = scan.seal_buffer;
    place(record, length, params.idPosition, scan.id_value,
          scan.id_captured ? SCAN_ID_VALUE_MAX : 0, params.idLength);
    place(record, length, params.sealPosition, seal, SEAL_TEXT_LENGTH, params.sealLength);
    const int code_start = std::max<int>(0, std::min<int>(params.sealLength, SEAL_TEXT_LENGTH));
    place(record, length, params.sealCodePosition, seal + code_start, SEAL_TEXT_LENGTH - code_start,
          params.sealCodeLength);
}

// Closes the seal module at the end of the file and appends the seal record unless the
// file brings its own. 0 or -1 (the write failed).
int append_seal(ScanState* scan, ScanFiles* files, const SealParameters& params) {
    close_seal(scan, "xxxxxxx");  // without any field the module yields the test seal
    if (ends_with_seal_record(*scan, params)) return 0;
    unsigned char record[SCAN_RECORD_MAX];
    build_seal_record(*scan, params, record);
    if (write_record(files, record, scan->record_length) != 0) return -1;
    ++sent_record_count;
    return 0;
}

int scan_records(ScanState* scan, ScanFiles* files, const SealParameters& params) {
    for (;;) {
        const ReadResult read = read_record(scan, &files->source);
        if (read == ReadResult::end) return 0;
        if (read == ReadResult::out_of_phase) return fail(scan, files, 105);
        if (processing_mode(scan->mode) && process_record(scan, params) != 0) {
            return fail(scan, files, error_code);
        }
        if (write_record(files, scan->window + scan->line_end_count, scan->record_length) != 0) {
            return fail(scan, files, 103);
        }
        ++sent_record_count;
        progress_scan(sent_record_count);
        scan->adjustment = 1;
        if (read == ReadResult::last_record) return 0;
    }
}

}  // namespace

int close_seal(ScanState* scan, const char* mask) {
    std::memcpy(scan->seal_buffer, mask, SEAL_MASK_LENGTH);
    scan->seal_open = false;
    const int result = seal_module(SEAL_CLOSE, SEAL_MASK_LENGTH, scan->seal_buffer);
    if (result == SEAL_OK || result == SEAL_NO_DATA) {
        std::memcpy(transfer_facts.seal_text, scan->seal_buffer, SEAL_TEXT_LENGTH);
        transfer_facts.seal_text[SEAL_TEXT_LENGTH] = '\0';
    }
    return result;
}

int scan_outgoing_file(const char* source, const char* destination, int record_length) {
    ScanState scan{};
    scan.mode = static_cast<char>(config_upper(processing_info.kindLetter[0]));
    scan.record_length = record_length;
    scan.adjustment = -1;
    scan.window = scan.buffers[0];
    scan.previous = scan.buffers[1];
    ScanFiles files;
    if (record_length < 1 || record_length > SCAN_RECORD_MAX) return fail(&scan, &files, 101);

    files.source.file = dos_fopen(source, "rb");
    files.destination.file = files.source.file ? dos_fopen(destination, "w+b") : nullptr;
    if (!files.destination.file) return fail(&scan, &files, 104);
    files.synchronous = config_equal_n(settings.modemtyp, "Synkr", 5);
    sent_record_count = 0;
    amount_total = 0.0;
    if (sealing_mode(scan.mode) && open_seal(&scan) != SEAL_OK) {
        return fail(&scan, &files, 115);
    }

    const SealParameters& params = processing_info.sealParameters;
    if (scan_records(&scan, &files, params) != 0) return -1;
    if (sent_record_count == 0) return fail(&scan, &files, 102);
    if (scan.mode == 'B' || scan.mode == 'X') amount_total *= 0.01;
    if (sealing_mode(scan.mode) && !scan.seal_placed && append_seal(&scan, &files, params) != 0) {
        return fail(&scan, &files, 103);
    }

    if (scan_flush(&files.destination) != 0) return fail(&scan, &files, 103);
    dos_fclose(files.source.file);
    files.source.file = nullptr;
    const int closed = dos_fclose(files.destination.file);
    files.destination.file = nullptr;
    if (closed != 0) return fail(&scan, &files, 103);  // the last writes failed at the flush
    const int converted = convert_to_7bit(destination, destination);
    if (converted != 0) return fail(&scan, &files, 300 - converted);
    return 0;
}
