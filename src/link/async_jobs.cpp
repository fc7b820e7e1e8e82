// The three asynchronous jobs, the connection they share and the clean-up that ends each.
//
// Each job past its preparation is a table of steps, run in order with the wait text of a
// step shown before it; the first step that fails ends the job, and every way out of the
// table runs the clean-up.
#include "async_jobs.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "async_jobs_steps.h"
#include "config/procinfo.h"
#include "data/conversion.h"
#include "data/fetched_file.h"
#include "data/record_files.h"
#include "data/scanner.h"
#include "dial1.h"
#include "iccuser.h"
#include "platform/cp437.h"
#include "state/face.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/questions.h"
#include "state/session.h"
#include "state/settings.h"

static const char* const WAIT_CONNECTING = "Uppkoppling, vg. vänta ....."_cp;
static const char* const WAIT_SENDING = "Skickar data till Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_MAILBOX = "Hämtar brev från Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_FETCHING = "Hämtar data från Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_CONVERTING = "Konverterar hämtat data, vg. vänta ....."_cp;

// What the steps of one job work on: made by the job when its transfer starts, gone when
// it returns.
struct AsyncJob {
    LinkSession session;
    const char* transfer_file_name = nullptr;
    std::string prepared{};  // sandr1.tmp of the home directory
    std::string received{};  // where a fetched file arrives, in the home directory
    FetchOutcome fetch{};
    int record_length = 0;
    uint8_t status[JOB_RECORD_MAX] = {};  // the record that ended a fetched file
};

struct JobStep {
    const char* wait_text;      // shown before the step, or nullptr
    int (*run)(AsyncJob& job);  // 0, or -1 with error_code set
};

// Runs the steps in order and cleans up. Returns 0, or -1 at the first step that failed.
template <std::size_t N>
static int run_steps(AsyncJob& job, const JobStep (&steps)[N]) {
    for (const JobStep& step : steps) {
        if (step.wait_text) show_message_line(step.wait_text);
        if (step.run(job) != 0) {
            async_cleanup(job.session);
            return -1;
        }
    }
    async_cleanup(job.session);
    return 0;
}

int async_connect(LinkSession& session) {
    const int result = dial_connect(session.dial, settings.kommunikationsport, settings.modemtyp,
                                    settings.hastighet, settings.telefonnummer);
    if (result == DIAL_MANUAL) {
        if (manual_dial_prompt() != 0) return -1;
    } else if (result != DIAL_CONNECTED) {
        return job_fail(dial_error_code(result));
    }
    if (line_open(session.line, settings.kommunikationsport) != 0) {
        return job_fail(line_error_code(session.line));
    }
    progress_connected();
    return 0;
}

void async_cleanup(LinkSession& session) {
    progress_closing();
    line_close(session.line);
    release_line(session.dial, settings.kommunikationsport);
    remove_temp_files();
    progress_end();
}

static int connect_step(AsyncJob& job) {
    return async_connect(job.session);
}

static int receive_mailbox_step(AsyncJob& job) {
    return receive_mailbox(job.session);
}

static const JobStep SEND_STEPS[] = {
    {WAIT_CONNECTING, connect_step},
    {nullptr, [](AsyncJob& job) { return send_logon(job.session, processing_info.serviceCode); }},
    {nullptr, [](AsyncJob& job) { return send_file_header(job.session, job.record_length); }},
    {WAIT_SENDING, [](AsyncJob& job) { return send_data_file(job.session, job.prepared.c_str()); }},
    {nullptr, [](AsyncJob& job) { return send_count_record(job.session, job.record_length); }},
    {nullptr, [](AsyncJob& job) { return send_end_record(job.session, job.record_length); }},
    {WAIT_MAILBOX, [](AsyncJob& job) { return send_logon(job.session, "DIS"); }},  // ends our turn
    {nullptr, receive_mailbox_step},
    {nullptr, [](AsyncJob& job) { return send_logoff(job.session); }},
};

int async_send(Transfer& t, const char* transfer_file_name) {
    AsyncJob job{{t}};
    job.prepared = std::string(program_session.home_directory) + PREPARED_FILE;
    job.record_length = processing_info.recordLength;
    // Nothing is open yet, and a failed scan has removed what it wrote.
    if (scan_for_send(t, transfer_file_name) != 0) {
        progress_end();
        return -1;
    }
    const int result = run_steps(job, SEND_STEPS);
    // Unless the bank logged off in its answer, the count line stands, even when the
    // answer had no file end or the line failed after the records were sent.
    report_sent_count(t);
    return result;
}

// A whole file that cannot be kept has still been delivered: the user must fetch it again.
static int not_saved(AsyncJob& job, ErrorCode code) {
    fetch_not_saved(&job.fetch);
    return job_fail(code);
}

// A destination that can never be written is refused before the bank delivers the file.
static int receive_fetched_file(AsyncJob& job) {
    if (!fetched_file_may_replace(job.transfer_file_name)) return job_fail(ERROR_OPEN_FILE);
    if (receive_data_file(job.session, job.received.c_str(), job.record_length, job.status) == 0) {
        return 0;
    }
    // With its closing record in, the bank's file had come whole before the write failed.
    return job.status[0] == '%' ? not_saved(job, error_code) : -1;
}

// The file has come whole only when a file end record ended it; a doubtful count in that
// record is only a warning.
static int check_reconciliation(AsyncJob& job) {
    if (check_closing(job.session.transfer, job.status) == 0) return 0;
    transfer_warn(job.session.transfer,
                  "Varning! Saknas eller felaktig avstämningsinformation."_cp);
    return record_kind(job.status, JOB_RECORD_MAX) == 22 ? 0 : -1;
}

// Converts the whole received file and puts it in the place of the transfer file. A file
// without records replaces nothing.
static int keep_fetched_file(AsyncJob& job) {
    show_message_line(WAIT_CONVERTING);
    if (job.session.transfer.outcome.records_received == 0) {
        report_nothing_fetched();
        return 0;
    }
    const char* received = job.received.c_str();
    const int converted = convert_from_7bit(received, received);
    if (converted == CONVERSION_STOPPED) return not_saved(job, ERROR_TRANSFER_CANCELLED);
    if (converted != 0) return not_saved(job, disk_error_code(converted));
    if (place_fetched_file(received, job.transfer_file_name, &job.fetch) != 0) {
        return job_fail(ERROR_WRITE_DATA);
    }
    return 0;
}

// What follows the whole file cannot unmake it: it is kept even when the rest of the
// bank's turn is out of order, and that failure is reported after.
static int finish_fetch(AsyncJob& job) {
    const int rest = check_more_files(job.session, job.record_length);
    const ErrorCode rest_error = error_code;
    if (keep_fetched_file(job) != 0) return -1;
    if (rest != 0) return job_fail(rest_error);
    return 0;
}

static const JobStep FETCH_STEPS[] = {
    {nullptr,
     [](AsyncJob& job) {
         job.fetch.agreed = confirm_replace(job.transfer_file_name) == 0;
         return job.fetch.agreed ? 0 : -1;
     }},
    {WAIT_CONNECTING, connect_step},
    // Any name but "DIS" names our service.
    {nullptr, [](AsyncJob& job) { return send_logon(job.session, ""); }},
    {nullptr, [](AsyncJob& job) { return expect_status(job.session, 1, 80); }},
    {nullptr, [](AsyncJob& job) { return expect_status(job.session, 20, job.record_length); }},
    {WAIT_FETCHING, receive_fetched_file},
    {nullptr, check_reconciliation},
    {nullptr, finish_fetch},
};

int async_fetch(Transfer& t, const char* transfer_file_name) {
    AsyncJob job{{t}};
    job.transfer_file_name = transfer_file_name;
    job.received = std::string(program_session.home_directory) + FETCHED_FILE_NAME;
    job.record_length = processing_info.recordLength;
    const int result = run_steps(job, FETCH_STEPS);
    if (result != 0) {
        t.outcome.records_received = 0;  // a failed fetch has written no records
        // The clean-up has removed what had arrived; the earlier file is as it was.
        report_failed_fetch(job.fetch);
    }
    return result;
}

static const JobStep MAILBOX_STEPS[] = {
    {WAIT_CONNECTING, connect_step},
    {nullptr, [](AsyncJob& job) { return send_logon(job.session, "DIS"); }},  // ends our turn
    {WAIT_MAILBOX, receive_mailbox_step},
    {nullptr, [](AsyncJob& job) { return send_logoff(job.session); }},
};

int async_mailbox(Transfer& t) {
    AsyncJob job{{t}};
    return run_steps(job, MAILBOX_STEPS);
}
