// The read loop of the scanner, the seal record and the clean-up after a failure.
#include "scanner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "scanner_state.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

constexpr unsigned char CTRL_Z = 0x1A;

const char* const UTF8_NOTICE = "Datafilen är i UTF-8 och konverteras till teckentabell 437."_cp;

// The two streams of a scan and how records are written to the destination.
struct ScanFiles {
    ScanInput source;
    ScanOutput destination;
    bool synchronous = false;
    Transfer* transfer = nullptr;  // whose data file this is
};

// Records of one of these modes are checked field by field.
bool processing_mode(char mode) {
    return mode == 'B' || mode == 'S' || mode == 'X';
}

bool is_line_end(unsigned char c) {
    return c == '\r' || c == '\n';
}

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The output window's line about the first line of the source whose length is not the
// record length, if there is one.
void report_line_lengths(const ScanFiles& files) {
    const LineCheck& check = files.source.lines;
    if (check.wrong_line == 0 || files.source.utf8.failed) return;
    char text[128];
    std::snprintf(text, sizeof text, "Varning! Rad %ld har %ld tecken, postlängden är %ld."_cp,
                  check.wrong_line, check.wrong_length, check.expected);
    transfer_warn(*files.transfer, text);
}

// A data file that is no regular file is refused before it is opened, named: a FIFO would
// block the open and a device could be read without end.
struct SpecialFile {
    DosFileKind kind;
    const char* what;
};
constexpr SpecialFile SPECIAL_FILES[] = {
    {DOS_FILE_DIRECTORY, "a directory"},
    {DOS_FILE_FIFO, "a FIFO"},
    {DOS_FILE_DEVICE, "a device"},
    {DOS_FILE_SOCKET, "a socket"},
};

// 0 for a regular file or none; -1 after naming the file and what it is.
int refuse_special_file(const char* source) {
    const DosFileKind kind = dos_file_kind(source);
    for (const SpecialFile& special : SPECIAL_FILES) {
        if (special.kind != kind) continue;
        std::string name = source;
        name.erase(name.find_last_not_of(' ') + 1);
        write_explanation_line((name + ": not a regular file but " + special.what).c_str());
        return -1;
    }
    return 0;
}

// Ends a failed scan: stores the code, closes the seal module and both files, removes the
// temporary files. Returns -1.
int fail(ScanState* scan, ScanFiles* files, ErrorCode code) {
    report_line_lengths(*files);
    error_code = code;
    if (scan->seal_open) close_seal(scan, "-------");
    if (files->source.file) dos_fclose(files->source.file);
    if (files->destination.file) dos_fclose(files->destination.file);
    remove_temp_files();
    return -1;
}

// A UTF-8 source whose reading stopped: names the line and the character, and fails
// with 102.
int refuse_character(ScanState* scan, ScanFiles* files) {
    const Utf8Reading& utf8 = files->source.utf8;
    char text[128];
    if (utf8.failed_character < 0) {
        std::snprintf(text, sizeof text, "Rad %ld: ogiltig UTF-8-kod."_cp, utf8.failed_line);
    } else {
        std::snprintf(text, sizeof text,
                      "Rad %ld: tecknet U+%04lX finns inte i teckentabell 437."_cp,
                      utf8.failed_line, utf8.failed_character);
    }
    write_explanation_line(text);
    return fail(scan, files, ERROR_READ_DATA);
}

int write_record(ScanFiles* files, const unsigned char* record, int length) {
    if (files->synchronous) return write_sync_record(&files->destination, record, length);
    return scan_write(&files->destination, record, static_cast<std::size_t>(length));
}

// The key text, the stored part and the transfer's completion of the seal key, opens the
// module and is wiped again. 0 or the module's result.
int open_seal(ScanState* scan, const SealKeySource& seal_key) {
    char* key = scan->seal_buffer;
    std::memcpy(key, settings.sigillnyckel, 30);
    std::memcpy(key + 30, seal_key.completion, 5);
    key[SEAL_KEY_LENGTH] = '\0';
    const int result = seal_module(scan->seal, SEAL_OPEN, SEAL_KEY_LENGTH, key);
    seal_wipe(key, SEAL_KEY_LENGTH);
    scan->seal_open = result == SEAL_OK;
    return result;
}

// Outcome of reading one record.
enum class ReadResult { record, last_record, end, out_of_phase };

// Mode T: the next block of L bytes; a short one is the last, blank-padded (a final Ctrl-Z
// dropped).
ReadResult read_block(ScanState* scan, ScanInput* source) {
    const int length = scan->record_length;
    int count = static_cast<int>(scan_read(source, scan->window, static_cast<std::size_t>(length)));
    bool last = false;
    if (count < length || scan->window[2] == CTRL_Z) {
        if (count > 0 && scan->window[count - 1] == CTRL_Z) --count;
        std::memset(scan->window + count, ' ', static_cast<std::size_t>(length - count));
        last = true;
    }
    scan->line_end_count = 0;
    if (scan->window[0] == '%' && is_digit(scan->window[1])) return ReadResult::out_of_phase;
    return last ? ReadResult::last_record : ReadResult::record;
}

// A line feed with no carriage return beside it: the line end of a Linux file.
bool lone_line_feed(const unsigned char* window, int i) {
    return window[i] == '\n' && (i == 0 || window[i - 1] != '\r') && window[i + 1] != '\r';
}

// The line end before a record as CR LF stands for it: a lone line feed counts as CR LF, so
// that every field of the record is found where it stands. Counts the line-end bytes at
// the start of the L bytes read, as far as three of them (more than a record can follow);
// *read_count tells how many of the bytes read they are.
int line_end_before(const unsigned char* window, int* read_count) {
    int count = 0;
    int i = 0;
    for (; i < 3 && count < 3 && is_line_end(window[i]); ++i) {
        count += lone_line_feed(window, i) ? 2 : 1;
    }
    *read_count = i;
    return count;
}

// The next record with the line end before it: L bytes read, the line end counted, the
// bytes the line end took read after them. A short read ends the file.
ReadResult read_record(ScanState* scan, ScanInput* source) {
    const int length = scan->record_length;
    std::swap(scan->window, scan->previous);
    // Reads only ever fill the first L + 2 bytes; the rest of a buffer stays zero.
    std::memset(scan->window, 0, static_cast<std::size_t>(std::min(length + 2, SCAN_WINDOW_SIZE)));
    if (scan->mode == 'T') return read_block(scan, source);

    unsigned char* window = scan->window;
    const int count = static_cast<int>(scan_read(source, window, static_cast<std::size_t>(length)));
    int taken = 0;
    const int j = line_end_before(window, &taken);
    // A Ctrl-Z as the third byte (after a CR LF) ends the data.
    const int third = lone_line_feed(window, 0) ? 1 : 2;
    if (count < length || window[third] == CTRL_Z) return ReadResult::end;
    if (j >= 3) return ReadResult::out_of_phase;
    // Records that begin with "%" and a digit are logon and closing records.
    if (window[taken] == '%' && is_digit(window[taken + 1])) return ReadResult::out_of_phase;
    if (taken > 0 && static_cast<int>(scan_read(source, window + length,
                                                static_cast<std::size_t>(taken))) < taken) {
        return ReadResult::end;
    }
    if (j > taken) {  // the carriage return that a lone line feed stands without
        std::memmove(window + 1, window, static_cast<std::size_t>(length + taken));
        window[0] = '\r';
    }
    scan->line_end_count = j;
    return ReadResult::record;
}

// True when the last record written already holds the first quoted text of the seal
// record template where a seal record has it.
bool ends_with_seal_record(const ScanState& scan, const SealParameters& params) {
    const int start = params.firstTextPosition + 1;
    const int length = std::min<int>(params.firstTextLength, SEAL_FIRST_TEXT_MAX);
    if (start < 0 || length < 0 || start + length > SCAN_WINDOW_SIZE) return false;
    return std::memcmp(scan.previous + start, params.firstText, static_cast<std::size_t>(length)) ==
           0;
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
    std::memcpy(record, params.sealTemplate, static_cast<std::size_t>(length));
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
    ++scan->totals->records;
    return 0;
}

int scan_records(ScanState* scan, ScanFiles* files, const SealParameters& params) {
    for (;;) {
        const ReadResult read = read_record(scan, &files->source);
        if (read == ReadResult::end) return 0;
        if (read == ReadResult::out_of_phase) return fail(scan, files, ERROR_OUT_OF_PHASE);
        if (processing_mode(scan->mode) && process_record(scan, params) != 0) {
            return fail(scan, files, error_code);
        }
        if (write_record(files, scan->window + scan->line_end_count, scan->record_length) != 0) {
            return fail(scan, files, ERROR_WRITE_DATA);
        }
        ++scan->totals->records;
        progress_scan(scan->totals->records);
        scan->adjustment = 1;
        if (read == ReadResult::last_record) return 0;
    }
}

}  // namespace

int close_seal(ScanState* scan, const char* mask) {
    std::memcpy(scan->seal_buffer, mask, SEAL_MASK_LENGTH);
    scan->seal_open = false;
    const int result = seal_module(scan->seal, SEAL_CLOSE, SEAL_MASK_LENGTH, scan->seal_buffer);
    if (result == SEAL_OK || result == SEAL_NO_DATA) {
        std::memcpy(scan->seal_text, scan->seal_buffer, SEAL_TEXT_LENGTH);
        scan->seal_text[SEAL_TEXT_LENGTH] = '\0';
    }
    return result;
}

namespace {

int scan_file(ScanState& scan, Transfer& transfer, const char* source, const char* destination,
              int record_length) {
    scan.mode =
        static_cast<char>(config_upper(static_cast<unsigned char>(processing_info.kindLetter[0])));
    scan.record_length = record_length;
    scan.adjustment = -1;
    scan.window = scan.buffers[0];
    scan.previous = scan.buffers[1];
    ScanFiles files;
    files.transfer = &transfer;
    scan.totals = &transfer.scan;
    if (record_length < 1 || record_length > SCAN_RECORD_MAX)
        return fail(&scan, &files, ERROR_PROCESSING_INFO);

    if (refuse_special_file(source) != 0) return fail(&scan, &files, ERROR_OPEN_FILE);
    const int opened = scan_open_source(&files.source, source, transfer.encoding);
    if (opened == SCAN_STOPPED) return fail(&scan, &files, ERROR_TRANSFER_CANCELLED);
    if (opened != 0) report_file_problem(source, errno);
    files.destination.file = opened == 0 ? dos_fopen(destination, "w+b") : nullptr;
    if (opened == 0 && !files.destination.file) report_file_problem(destination, errno);
    if (!files.destination.file) return fail(&scan, &files, ERROR_OPEN_FILE);
    if (files.source.utf8.on) write_output_line(UTF8_NOTICE);
    // Records with line ends: the lines should have the record length.
    files.source.lines.on = scan.mode != 'T';
    files.source.lines.expected = record_length;
    files.synchronous = config_equal_n(settings.modemtyp, "Synkr", 5);
    transfer.scan = ScanTotals{};
    if (sealing_mode(scan.mode) && open_seal(&scan, transfer.seal_key) != SEAL_OK) {
        return fail(&scan, &files, ERROR_SEAL_OPEN);
    }

    const SealParameters& params = processing_info.sealParameters;
    if (scan_records(&scan, &files, params) != 0) return -1;
    if (files.source.stopped) return fail(&scan, &files, ERROR_TRANSFER_CANCELLED);
    if (files.source.utf8.failed) return refuse_character(&scan, &files);
    line_check_finish(&files.source.lines);
    if (transfer.scan.records == 0) return fail(&scan, &files, ERROR_READ_DATA);
    if (scan.mode == 'B' || scan.mode == 'X') transfer.scan.amount *= 0.01;
    if (sealing_mode(scan.mode) && !scan.seal_placed && append_seal(&scan, &files, params) != 0) {
        return fail(&scan, &files, ERROR_WRITE_DATA);
    }

    if (scan_flush(&files.destination) != 0) return fail(&scan, &files, ERROR_WRITE_DATA);
    dos_fclose(files.source.file);
    files.source.file = nullptr;
    const int closed = dos_fclose(files.destination.file);
    files.destination.file = nullptr;
    if (closed != 0)
        return fail(&scan, &files, ERROR_WRITE_DATA);  // the last writes failed at the flush
    report_line_lengths(files);
    transfer.scan.seal = scan.seal_text;
    return 0;
}

}  // namespace

int scan_outgoing_file(Transfer& transfer, const char* source, const char* destination,
                       int record_length) {
    ScanState scan{};
    const int result = scan_file(scan, transfer, source, destination, record_length);
    // The authenticator's state was made from the seal key.
    seal_wipe(&scan.seal, sizeof scan.seal);
    return result;
}

int scan_for_send(Transfer& transfer, const char* transfer_file_name) {
    show_message_line("Räknar poster, vg. vänta ....."_cp);
    const std::string prepared = std::string(program_session.home_directory) + PREPARED_FILE;
    const int length = processing_info.recordLength;
    if (scan_outgoing_file(transfer, transfer_file_name, prepared.c_str(), length) != 0) {
        return -1;
    }
    progress_send_total(transfer.scan.records, length);
    return 0;
}
