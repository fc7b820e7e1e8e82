// Our records: the logon, the address, file end and end records around the data, the
// data file itself, and the logoff.
#include <cstring>
#include <string>

#include "async_jobs_steps.h"
#include "data/control_records.h"
#include "iccuser.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"

// The position (0-based) of the logon's answer flag: '1' asks the bank to answer.
static constexpr int LOGON_ANSWER_FLAG = 20;

// Ends our turn; a failure is the line's.
static int end_turn(LinkSession& session) {
    if (line_end_send(session.line) != 0) return job_fail(line_error_code(session.line));
    return 0;
}

int send_logon(LinkSession& session, const char* name) {
    char record[CONTROL_RECORD_LENGTH];
    if (build_control_record(record, RECORD_LOGON, name, session.transfer) != 0) {
        return job_fail(ERROR_PROCESSING_INFO);
    }
    if (line_send_record(session.line, reinterpret_cast<const uint8_t*>(record),
                         CONTROL_RECORD_LENGTH) != 0) {
        return -1;
    }
    return record[LOGON_ANSWER_FLAG] == '1' ? end_turn(session) : 0;
}

// Builds the closing record `kind` of the file the scan wrote into record, blank-padded
// to JOB_RECORD_MAX bytes.
static int build_padded(const Transfer& t, char record[JOB_RECORD_MAX], int kind,
                        int record_length) {
    if (record_length < 1 || record_length > JOB_RECORD_MAX) return job_fail(ERROR_RECORD_LENGTH);
    build_control_record(record, kind, "", t);
    std::memset(record + CONTROL_RECORD_LENGTH, ' ', JOB_RECORD_MAX - CONTROL_RECORD_LENGTH);
    return 0;
}

// Sends the closing record `kind` as record_length bytes.
static int send_padded(LinkSession& session, int kind, int record_length) {
    char record[JOB_RECORD_MAX];
    if (build_padded(session.transfer, record, kind, record_length) != 0) return -1;
    return line_send_record(session.line, reinterpret_cast<const uint8_t*>(record), record_length);
}

int send_file_header(LinkSession& session, int record_length) {
    return send_padded(session, RECORD_ADDRESS, record_length);
}

int send_count_record(LinkSession& session, int record_length) {
    Transfer& t = session.transfer;
    char record[JOB_RECORD_MAX];
    if (build_padded(t, record, RECORD_FILE_END, record_length) != 0) return -1;
    if (line_send_record(session.line, reinterpret_cast<const uint8_t*>(record), record_length) !=
        0)
        return -1;
    const long count = record_count(reinterpret_cast<uint8_t*>(record));
    t.sent_count.count = static_cast<std::uint32_t>(count);
    t.sent_count.text = std::to_string(count) + " poster har överförts till Betalverk !"_cp;
    t.sent_count.pending = true;
    return 0;
}

void report_sent_count(Transfer& t) {
    if (!t.sent_count.pending) return;
    t.sent_count.pending = false;
    write_output_line(t.sent_count.text.c_str());
    t.outcome.records_sent = t.sent_count.count;
    t.outcome.seal = t.scan.seal;
}

void drop_sent_count(Transfer& t) {
    t.sent_count.pending = false;
}

int send_end_record(LinkSession& session, int record_length) {
    return send_padded(session, RECORD_END, record_length);
}

int send_logoff(LinkSession& session) {
    char record[CONTROL_RECORD_LENGTH];
    build_control_record(record, RECORD_LOGOFF, "", session.transfer);
    if (line_send_record(session.line, reinterpret_cast<const uint8_t*>(record),
                         CONTROL_RECORD_LENGTH) != 0) {
        return -1;
    }
    return end_turn(session);
}

int send_data_file(LinkSession& session, const char* path) {
    DosFile* file = dos_fopen(path, "rb");
    if (file == nullptr) return job_fail(ERROR_OPEN_FILE);
    const int result = line_send_file(session.line, file);
    dos_fclose(file);
    return result;
}
