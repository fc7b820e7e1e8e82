// The three asynchronous jobs, the connection they share and the clean-up that ends each.
#include "async_jobs.h"

#include <string>

#include "async_jobs_steps.h"
#include "conversion.h"
#include "core.h"
#include "dial1.h"
#include "iccuser.h"
#include "messages.h"
#include "platform/cp437.h"
#include "procinfo.h"
#include "scanner.h"
#include "settings.h"

static constexpr int16_t ERROR_CANCELLED = 106;  // "Avbrott begärt!"

static const char* const WAIT_SCANNING = "Räknar poster, vg. vänta ....."_cp;
static const char* const WAIT_CONNECTING = "Uppkoppling, vg. vänta ....."_cp;
static const char* const WAIT_SENDING = "Skickar data till Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_MAILBOX = "Hämtar brev från Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_FETCHING = "Hämtar data från Betalverk, vg. vänta ....."_cp;
static const char* const WAIT_CONVERTING = "Konverterar hämtat data, vg. vänta ....."_cp;

// A job that fails after it began: clean up; error_code has been set.
static int job_abort() {
    async_cleanup();
    return -1;
}

static int magnitude(int value) {
    return value < 0 ? -value : value;
}

int async_connect() {
    const int result = dial_connect(settings.kommunikationsport, settings.modemtyp,
                                    settings.hastighet, settings.telefonnummer);
    if (result == DIAL_MANUAL) {
        if (manual_dial_prompt() != 0) return -1;
    } else if (result != DIAL_CONNECTED) {
        return job_fail(static_cast<int16_t>(400 + magnitude(result)));
    }
    if (line_open(settings.kommunikationsport) != 0) {
        return job_fail(static_cast<int16_t>(line_error_code()));
    }
    return 0;
}

void async_cleanup() {
    line_close();
    release_line(settings.kommunikationsport);
    remove_temp_files();
}

int async_send(const char* transfer_file_name) {
    const std::string prepared = std::string(home_directory) + "sandr1.tmp";
    const int record_length = processing_info.recordLength;
    show_message_line(WAIT_SCANNING);
    if (scan_outgoing_file(transfer_file_name, prepared.c_str(), record_length) != 0) return -1;
    show_message_line(WAIT_CONNECTING);
    if (async_connect() != 0) return job_abort();
    if (send_logon(processing_info.serviceCode) != 0) return job_abort();
    if (send_file_header(record_length) != 0) return job_abort();
    show_message_line(WAIT_SENDING);
    if (send_data_file(prepared.c_str()) != 0) return job_abort();
    if (send_count_record(record_length) != 0) return job_abort();
    if (send_end_record(record_length) != 0) return job_abort();
    show_message_line(WAIT_MAILBOX);
    if (send_logon("DIS") != 0) return job_abort();
    if (receive_mailbox() != 0) return job_abort();
    if (send_logoff() != 0) return job_abort();
    async_cleanup();
    return 0;
}

int async_fetch(const char* transfer_file_name) {
    const int record_length = processing_info.recordLength;
    if (confirm_replace(transfer_file_name) != 0) return job_abort();
    show_message_line(WAIT_CONNECTING);
    if (async_connect() != 0) return job_abort();
    if (send_logon("") != 0) return job_abort();
    if (expect_status(1, 80) != 0) return job_abort();
    if (expect_status(20, record_length) != 0) return job_abort();
    show_message_line(WAIT_FETCHING);
    uint8_t status[JOB_RECORD_MAX] = {};
    if (receive_data_file(transfer_file_name, record_length, status) != 0) return job_abort();
    if (check_closing(status) != 0) {
        // The file has come; only its reconciliation is in doubt.
        write_output_line("Varning! Saknas eller felaktig avstämningsinformation."_cp);
    }
    if (check_more_files(record_length) != 0) return job_abort();
    show_message_line(WAIT_CONVERTING);
    const int converted = convert_from_7bit(transfer_file_name, transfer_file_name);
    if (converted != 0) {
        job_fail(static_cast<int16_t>(300 + magnitude(converted)));
        return job_abort();
    }
    async_cleanup();
    return 0;
}

int async_mailbox() {
    show_message_line(WAIT_CONNECTING);
    if (async_connect() != 0) return job_abort();
    if (send_logon("DIS") != 0) return job_abort();
    show_message_line(WAIT_MAILBOX);
    if (receive_mailbox() != 0) return job_abort();
    if (send_logoff() != 0) return job_abort();
    async_cleanup();
    return 0;
}
