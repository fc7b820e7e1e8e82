// Our records: the logon, the address, file end and end records around the data, the
// data file itself, and the logoff.
#include <cstdio>
#include <cstring>

#include "async_jobs_steps.h"
#include "data/control_records.h"
#include "iccuser.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"

// The count line of the file sent, until the bank's answer has shown that it took it.
static struct {
    char line[96] = "";
    bool pending = false;
} sent_count;

// The position (0-based) of the logon's answer flag: '1' asks the bank to answer.
static constexpr int LOGON_ANSWER_FLAG = 20;

// Ends our turn; a failure is the line's.
static int end_turn() {
    if (line_end_send() != 0) return job_fail(line_error_code());
    return 0;
}

int send_logon(const char* name) {
    char record[CONTROL_RECORD_LENGTH];
    if (build_control_record(record, RECORD_LOGON, name) != 0) {
        return job_fail(ERROR_PROCESSING_INFO);
    }
    if (line_send_record(reinterpret_cast<const uint8_t*>(record), CONTROL_RECORD_LENGTH) != 0) {
        return -1;
    }
    return record[LOGON_ANSWER_FLAG] == '1' ? end_turn() : 0;
}

// Builds the closing record `kind` into record, blank-padded to JOB_RECORD_MAX bytes.
static int build_padded(char record[JOB_RECORD_MAX], int kind, int record_length) {
    if (record_length < 1 || record_length > JOB_RECORD_MAX) return job_fail(ERROR_RECORD_LENGTH);
    build_control_record(record, kind, "");
    std::memset(record + CONTROL_RECORD_LENGTH, ' ', JOB_RECORD_MAX - CONTROL_RECORD_LENGTH);
    return 0;
}

// Sends the closing record `kind` as record_length bytes.
static int send_padded(int kind, int record_length) {
    char record[JOB_RECORD_MAX];
    if (build_padded(record, kind, record_length) != 0) return -1;
    return line_send_record(reinterpret_cast<const uint8_t*>(record), record_length);
}

int send_file_header(int record_length) {
    return send_padded(RECORD_ADDRESS, record_length);
}

int send_count_record(int record_length) {
    char record[JOB_RECORD_MAX];
    if (build_padded(record, RECORD_FILE_END, record_length) != 0) return -1;
    if (line_send_record(reinterpret_cast<const uint8_t*>(record), record_length) != 0) return -1;
    std::snprintf(sent_count.line, sizeof sent_count.line, "%ld%s",
                  record_count(reinterpret_cast<uint8_t*>(record)),
                  " poster har överförts till Betalverk !"_cp);
    sent_count.pending = true;
    return 0;
}

void report_sent_count() {
    if (sent_count.pending) write_output_line(sent_count.line);
    sent_count.pending = false;
}

void drop_sent_count() {
    sent_count.pending = false;
}

int send_end_record(int record_length) {
    return send_padded(RECORD_END, record_length);
}

int send_logoff() {
    char record[CONTROL_RECORD_LENGTH];
    build_control_record(record, RECORD_LOGOFF, "");
    if (line_send_record(reinterpret_cast<const uint8_t*>(record), CONTROL_RECORD_LENGTH) != 0) {
        return -1;
    }
    return end_turn();
}

int send_data_file(const char* path) {
    DosFile* file = dos_fopen(path, "rb");
    if (file == nullptr) return job_fail(ERROR_OPEN_FILE);
    const int result = line_send_file(file);
    dos_fclose(file);
    return result;
}
