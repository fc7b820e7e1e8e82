// The bank's answers to a fetch: its two status records, the data file, the closing
// count, and what follows the file.
#include <cerrno>
#include <cstdio>

#include "async_jobs_steps.h"
#include "config/config_text.h"
#include "config/procinfo.h"
#include "data/answer_letters.h"
#include "data/conversion.h"
#include "data/record_files.h"
#include "iccuser.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"

static constexpr int LETTER_RECORD_LENGTH = 80;
static constexpr int LETTER_OFFSET = 4;

// Shows the letter lines with which the bank refuses a session, `record` the first of
// them, read on up to the record that is no letter line (its logoff).
static void show_refusal(LinkSession& session, uint8_t* record, int length) {
    answer_letters_start(session.letters);
    for (int got = length;
         got >= LETTER_RECORD_LENGTH && record[0] == '%' && record_kind(record, got) == 4;
         got = line_receive_record(session.line, record, LETTER_RECORD_LENGTH)) {
        char* text = reinterpret_cast<char*>(record) + LETTER_OFFSET;
        from_7bit_bytes(text, LETTER_RECORD_LENGTH - LETTER_OFFSET);
        answer_letters_add(session.letters, text, LETTER_RECORD_LENGTH - LETTER_OFFSET);
    }
    answer_letters_show(session.letters);
}

int expect_status(LinkSession& session, int wanted, int length) {
    if (length < 1 || length > JOB_RECORD_MAX) return job_fail(ERROR_RECORD_LENGTH);
    uint8_t record[JOB_RECORD_MAX];
    const int got = line_receive_record(session.line, record, length);
    if (got < 0) return -1;
    if (got < length || record[0] != '%') return job_fail(ERROR_OUT_OF_PHASE);
    const int kind = record_kind(record, got);
    if (kind == 0) return job_fail(ERROR_UNKNOWN_RECORD);
    if (kind == 4 && wanted != 4 && length == LETTER_RECORD_LENGTH)
        show_refusal(session, record, got);
    if (kind != wanted) return job_fail(ERROR_PROTOCOL);
    return 0;
}

int receive_data_file(LinkSession& session, const char* path, int record_length, uint8_t* status) {
    session.transfer.outcome.records_received = 0;
    DosFile* file = dos_fopen(path, "w+b");
    if (file == nullptr) {
        report_file_problem(path, errno);
        return job_fail(ERROR_OPEN_FILE);
    }
    const bool add_line_ends = !config_equal_n(processing_info.kindLetter, "T", 1);
    const int records = line_receive_file(session.line, file, record_length, status, add_line_ends);
    // The file is whole only once it has been closed without a write error.
    if (dos_fclose(file) != 0 && records >= 0) return job_fail(ERROR_WRITE_DATA);
    if (records < 0) return -1;
    session.transfer.outcome.records_received = static_cast<uint32_t>(records);
    return 0;
}

int check_closing(Transfer& t, const uint8_t* status) {
    if (status[0] != '%') return job_fail(ERROR_OUT_OF_PHASE);
    switch (record_kind(status, JOB_RECORD_MAX)) {
        case 22: {
            const long count = record_count(status);
            t.outcome.bank_count = count;
            char line[96];
            std::snprintf(line, sizeof line, "%ld%s", count,
                          " poster har överförts från Betalverk !"_cp);
            write_output_line(line);
            return count == t.outcome.records_received ? 0 : job_fail(ERROR_NO_CLOSING);
        }
        case 0:
            return job_fail(ERROR_UNKNOWN_RECORD);
        default:
            return job_fail(ERROR_PROTOCOL);
    }
}

int check_more_files(LinkSession& session, int record_length) {
    if (record_length < 1 || record_length > JOB_RECORD_MAX) return job_fail(ERROR_RECORD_LENGTH);
    uint8_t record[JOB_RECORD_MAX];
    for (;;) {
        // The file has come whole; neither the end of the bank's turn nor a line that
        // fails now can change that.
        if (line_receive_record(session.line, record, record_length) < record_length) return 0;
        if (record[0] != '%') return job_fail(ERROR_OUT_OF_PHASE);
        switch (record_kind(record, record_length)) {
            case 2:
            case 3:
            case 22:
                break;
            case 20:
                write_output_line("Ytterligare fil finns att hämta."_cp);
                return 0;
            case 0:
                return job_fail(ERROR_UNKNOWN_RECORD);
            default:
                return job_fail(ERROR_PROTOCOL);
        }
    }
}
