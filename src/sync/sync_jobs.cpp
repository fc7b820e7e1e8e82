#include "sync_jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "config/config_text.h"
#include "data/amount_report.h"
#include "data/answer_letters.h"
#include "data/control_records.h"
#include "data/conversion.h"
#include "data/fetched_file.h"
#include "data/mailbox.h"
#include "state/face.h"
#include "state/questions.h"
#include "state/session.h"

#include "config/procinfo.h"
#include "data/record_files.h"
#include "data/scanner.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/dos_batch.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/settings.h"
#include "sync_files.h"

namespace {

constexpr int ANSWER_LINE_SIZE = 81;  // 80 characters and the terminator
constexpr int LETTER_OFFSET = 4;
constexpr int LETTER_LENGTH = 76;
constexpr int MAILBOX_COUNT_OFFSET = 4;
constexpr int LETTER_LINE_LIMIT = 12;
constexpr int RECONCILIATION_LINE_LIMIT = 11;

const char* const RECONCILIATION_WARNING =
    "Varning! Saknas eller felaktig avstämningsinformation."_cp;

int fail(ErrorCode code) {
    error_code = code;
    return -1;
}

// A file status of a disk step as its ErrorCode.
int fail_disk(int status) {
    return fail(disk_error_code(status));
}

std::string home_file(const char* name) {
    return std::string(program_session.home_directory) + name;
}

// A record of the job and the file it is written to.
struct RecordFile {
    const char* file_name;
    int kind;
    bool mailbox_logon;  // a logon for the mailbox service, else for the file's service
};

constexpr RecordFile SEND_RECORDS[] = {
    {"logon.tmp", RECORD_LOGON, false},    {"logoff.tmp", RECORD_LOGOFF, false},
    {"adress.tmp", RECORD_ADDRESS, false}, {"filslut.tmp", RECORD_FILE_END, false},
    {"avslut.tmp", RECORD_END, false},     {"logondis.tmp", RECORD_LOGON, true},
};
constexpr RecordFile FETCH_RECORDS[] = {
    {"logon.tmp", RECORD_LOGON, false},
    {"logoff.tmp", RECORD_LOGOFF, false},
    {"logondis.tmp", RECORD_LOGON, true},
};
constexpr RecordFile MAILBOX_RECORDS[] = {
    {"logondis.tmp", RECORD_LOGON, true},
    {"logoff.tmp", RECORD_LOGOFF, false},
};

// The files joined into sendfile.tmp, in order.
constexpr const char* SENDFILE_PARTS[] = {"adress.tmp", "sandr1.tmp", "filslut.tmp", "avslut.tmp",
                                          "logondis.tmp"};

// Builds each record and writes it into its own file. A record that cannot be built
// (a logon for a direction other than S or R) is bad processing information: 101.
template <std::size_t N>
int write_records(const Transfer& t, const RecordFile (&records)[N]) {
    for (const RecordFile& r : records) {
        char record[CONTROL_RECORD_LENGTH + 1] = {};
        const char* name = r.mailbox_logon ? "DIS" : processing_info.serviceCode;
        if (build_control_record(record, r.kind, name, t) != 0) {
            return fail(ERROR_PROCESSING_INFO);
        }
        if (write_record_file(record, program_session.home_directory, r.file_name, "wb") != 0) {
            return fail(ERROR_DISK_OPEN);
        }
    }
    return 0;
}

int join_sendfile() {
    const std::string target = home_file("sendfile.tmp");
    const char* mode = "wb";
    for (const char* part : SENDFILE_PARTS) {
        if (append_file(program_session.home_directory, part, target.c_str(), mode) != 0) {
            return fail(ERROR_DISK_OPEN);
        }
        mode = "ab";
    }
    return 0;
}

int check_settings() {
    return check_sync_settings(settings) == 0 ? 0 : fail(ERROR_PROCESSING_INFO);
}

int commands_written(int status) {
    return status == 0 ? 0 : fail(ERROR_DISK_OPEN);
}

int send_steps(SyncJob& job, const char* transfer_file_name) {
    if (scan_for_send(job.transfer, transfer_file_name) != 0) return -1;
    if (check_settings() != 0) return -1;
    show_message_line("Skapar filer. Vg. vänta ...."_cp);
    if (write_records(job.transfer, SEND_RECORDS) != 0 || join_sendfile() != 0) return -1;
    if (commands_written(write_send_commands(settings)) != 0) return -1;
    return run_sync_program(job, nullptr);
}

int fetch_steps(SyncJob& job, const char* destination) {
    // The received file is copied in records of this length; refused before the bank's
    // file is fetched, not after.
    const int length = processing_info.recordLength;
    if (length < 1 || length > RECEIVED_RECORD_MAX) return fail(ERROR_PROCESSING_INFO);
    if (confirm_replace(destination) != 0) return -1;
    job.fetch.agreed = true;
    if (check_settings() != 0) return -1;
    show_message_line("Skapar filer. Vg. vänta ...."_cp);
    if (write_records(job.transfer, FETCH_RECORDS) != 0) return -1;
    if (commands_written(write_fetch_commands(settings)) != 0) return -1;
    return run_sync_program(job, destination);
}

int mailbox_steps(SyncJob& job) {
    // A mailbox fetch receives no data records; its summary must not count an earlier
    // fetch's.
    job.transfer.outcome.records_received = 0;
    show_message_line("Skapar filer. Vg. vänta ...."_cp);
    if (check_settings() != 0) return -1;
    if (write_records(job.transfer, MAILBOX_RECORDS) != 0) return -1;
    if (commands_written(write_mailbox_commands(settings)) != 0) return -1;
    return run_sync_program(job, nullptr);
}

// What kept a program line of sync.bat from running, as a line of the output window and
// its ErrorCode.
struct BatchFaultReport {
    DosBatchFaultKind kind;
    const char* text;  // followed by the name of the fault
    ErrorCode code;
};

const BatchFaultReport BATCH_FAULT_REPORTS[] = {
    {DOS_BATCH_NO_DIRECTORY, "Katalogen finns ej: ", ERROR_NO_SYNC_PROGRAM},
    {DOS_BATCH_NO_PROGRAM, "Hittar ej programmet: ", ERROR_NO_SYNC_PROGRAM},
    {DOS_BATCH_NOT_STARTED, "Kan ej starta programmet: ", ERROR_NO_SYNC_PROGRAM},
    {DOS_BATCH_NO_FILE, "Kan ej öppna filen: "_cp, ERROR_DISK_OPEN},
};

// The external program's exit statuses 1..11, each with its own message.
const ErrorCode PROGRAM_STATUS_ERRORS[] = {
    ERROR_SYNC_NO_CARD,  ERROR_SYNC_NO_PARAMETERS, ERROR_SYNC_NO_FILE, ERROR_SYNC_DSR_LOST,
    ERROR_SYNC_PROTOCOL, ERROR_SYNC_OPEN_FILE,     ERROR_SYNC_WRITE,   ERROR_SYNC_PRINTER,
    ERROR_SYNC_NO_DSR,   ERROR_SYNC_READ,          ERROR_SYNC_TIMEOUT,
};
constexpr int PROGRAM_STATUS_MAX = static_cast<int>(std::size(PROGRAM_STATUS_ERRORS));

// The ErrorCode of the batch's exit status, or ERROR_NONE for success. A program line that
// could not run says why in the output window; a batch file that could not be run at all
// is ERROR_NO_MEMORY.
ErrorCode status_error(int status) {
    if (status < 0) {
        const DosBatchFault& fault = dos_batch_fault();
        if (fault.kind == DOS_BATCH_STOPPED) return ERROR_TRANSFER_CANCELLED;
        for (const BatchFaultReport& report : BATCH_FAULT_REPORTS) {
            if (report.kind != fault.kind) continue;
            write_explanation_line((report.text + fault.name).c_str());
            return report.code;
        }
        return ERROR_NO_MEMORY;
    }
    if (status == 0) return ERROR_NONE;
    if (status <= PROGRAM_STATUS_MAX) return PROGRAM_STATUS_ERRORS[status - 1];
    return ERROR_SYNC_UNKNOWN_STATUS;
}

// Runs sync.bat with the terminal handed to the external program, then redraws the
// screen, which the program may have written over.
int run_batch() {
    show_message_line("Synkron programvara är initierad. Vg. vänta ...."_cp);
    current_face().lend_terminal();
    const int status = dos_run_batch(home_file("sync.bat").c_str());
    current_face().take_terminal_back();
    return status;
}

// Copies the data records of rcvfile.tmp into a file of the home directory and puts that
// in the place of the destination, so that the destination is replaced whole or not at
// all. A file without records replaces nothing. Once the program has left rcvfile.tmp, the
// bank has delivered the file: a failure then says so, so that the user fetches it again.
int keep_received_file(SyncJob& job, const char* destination) {
    show_message_line("Hämtad fil konverteras. Vg. vänta ...."_cp);
    const std::string received = home_file("rcvfile.tmp");
    const std::string kept = home_file(FETCHED_FILE_NAME);
    if (!fetched_file_may_replace(destination)) return fail(ERROR_DISK_OPEN);
    const int status = copy_received_file(job.transfer, received.c_str(), kept.c_str());
    if (status != 0) {
        if (dos_exists(received.c_str())) fetch_not_saved(&job.fetch);
        return fail_disk(status);
    }
    if (job.transfer.outcome.records_received == 0) {
        report_nothing_fetched();
        return 0;
    }
    if (place_fetched_file(kept.c_str(), destination, &job.fetch) != 0)
        return fail(ERROR_DISK_WRITE);
    return 0;
}

int evaluate_answer_file(SyncJob& job) {
    DosFile* file = dos_fopen(home_file("message.tmp").c_str(), "rb");
    if (!file) return fail(ERROR_NO_ANSWER_FILE);
    answer_letters_start(job.letters);
    int result = 0;
    char line[ANSWER_LINE_SIZE];
    // A line that begins with a zero byte is no end of the file: it is out of phase.
    while (result == 0 && (read_record_line(file, line, sizeof line) != 0 || !dos_feof(file))) {
        result = evaluate_result_line(job, line);
    }
    dos_fclose(file);
    return result;
}

// --- The lines of message.tmp ----------------------------------------------------------------

// Adds a line to the mailbox, counted in the outcome.
int add_to_mailbox(Transfer& t, const char* kind_name, const char* text, int length,
                   int line_limit) {
    const int status = mailbox_add(kind_name, text, length, line_limit);
    if (status != 0) return fail_disk(status);
    ++t.outcome.letters;
    return 0;
}

// The length of text up to its line end, at most `limit` characters.
int text_length(const char* text, int limit) {
    int length = 0;
    while (length < limit && text[length] && text[length] != '\r' && text[length] != '\n') {
        ++length;
    }
    return length;
}

// The line from `position` on; the empty text when the line is shorter.
const char* from_position(const char* line, std::size_t position) {
    return line + std::min(std::strlen(line), position);
}

int store_letter_line(SyncJob& job, const char* line) {
    char text[LETTER_LENGTH + 1];
    const char* letter = from_position(line, LETTER_OFFSET);
    const int length = text_length(letter, LETTER_LENGTH);
    std::memcpy(text, letter, static_cast<std::size_t>(length));
    from_7bit_bytes(text, length);
    answer_letters_add(job.letters, text, length);
    return add_to_mailbox(job.transfer, "brev", text, length, LETTER_LINE_LIMIT);
}

// One piece of the reconciliation line: a label and the line's characters at an offset.
struct ReconciliationField {
    const char* label;
    int offset;
    int width;
};

const ReconciliationField RECONCILIATION_FIELDS[] = {
    {"Datum: ", 7, 6},
    {"   Tjänst: "_cp, 4, 3},
    {"   Sänt ant: "_cp, 14, 7},
    {"   Mottaget ant: ", 21, 7},
};
constexpr int SENT_COUNT = 14;
constexpr int RECEIVED_COUNT = 21;
constexpr int COUNT_WIDTH = 7;

int store_reconciliation_line(Transfer& t, const char* line) {
    // Positions beyond a short line read as blanks.
    char record[ANSWER_LINE_SIZE];
    std::memset(record, ' ', sizeof record - 1);
    record[sizeof record - 1] = '\0';
    const int length = text_length(line, ANSWER_LINE_SIZE - 1);
    std::memcpy(record, line, static_cast<std::size_t>(length));
    from_7bit_bytes(record, length);

    std::string text;
    for (const ReconciliationField& field : RECONCILIATION_FIELDS) {
        text += field.label;
        text.append(record + field.offset, static_cast<std::size_t>(field.width));
    }
    if (add_to_mailbox(t, "avst", text.c_str(), static_cast<int>(text.size()),
                       RECONCILIATION_LINE_LIMIT) != 0) {
        return -1;
    }
    if (std::memcmp(record + SENT_COUNT, record + RECEIVED_COUNT, COUNT_WIDTH) != 0) {
        transfer_warn(t, RECONCILIATION_WARNING);
    }
    return 0;
}

bool is_send() {
    return config_equal_n(processing_info.directionLetter, "S", 1);
}

// The amount line follows the summary of a send whose file carries amounts.
bool amount_reported() {
    const char* kind = processing_info.kindLetter;
    return is_send() && (config_equal_n(kind, "B", 1) || config_equal_n(kind, "S", 1));
}

int report_summary(Transfer& t, const char* line) {
    char text[128];
    if (is_send()) {
        std::snprintf(text, sizeof text, "%u%s", static_cast<unsigned>(t.scan.records),
                      " poster har överförts till Betalverk !"_cp);
        t.outcome.records_sent = t.scan.records;
        t.outcome.seal = t.scan.seal;
    } else {
        std::snprintf(text, sizeof text, "%u%s", static_cast<unsigned>(t.outcome.records_received),
                      " poster har överförts från Betalverk !"_cp);
    }
    write_output_line(text);

    unsigned mailbox_items = 0;
    if (std::sscanf(from_position(line, MAILBOX_COUNT_OFFSET), "%7u", &mailbox_items) != 1) {
        mailbox_items = 0;  // a count field without digits counts none
    }
    t.outcome.bank_count = mailbox_items;
    std::snprintf(text, sizeof text, "%u%s", mailbox_items,
                  " post(er) har överförts till Brevlådan !"_cp);
    write_output_line(text);

    return amount_reported() ? report_amount_total(t, add_to_mailbox) : 0;
}

// Record codes of message.tmp.
enum AnswerCode {
    ANSWER_LOGON = 1,
    ANSWER_END = 2,
    ANSWER_LOGOFF = 3,
    ANSWER_LETTER = 4,
    ANSWER_RECONCILIATION = 5,
    ANSWER_ADDRESS = 20,
    ANSWER_FILE_END = 22,
};

}  // namespace

int sync_send(Transfer& t, const char* transfer_file_name) {
    SyncJob job{t};
    const int result = send_steps(job, transfer_file_name);
    remove_temp_files();
    progress_end();  // the scan's count
    return result;
}

int sync_fetch(Transfer& t, const char* transfer_file_name) {
    SyncJob job{t};
    const int result = fetch_steps(job, transfer_file_name);
    remove_temp_files();
    // What had arrived is gone with the temporary files; the destination is as it was.
    if (result != 0) report_failed_fetch(job.fetch);
    if (result != 0) t.outcome.records_received = 0;
    return result;
}

int sync_mailbox(Transfer& t) {
    SyncJob job{t};
    const int result = mailbox_steps(job);
    remove_temp_files();
    return result;
}

int run_sync_program(SyncJob& job, const char* destination) {
    char batch[SYNC_BATCH_SIZE];
    if (build_sync_batch(batch) != 0) return fail(ERROR_NO_SYNC_PROGRAM);
    if (write_record_file(batch, program_session.home_directory, "sync.bat", "wb") != 0) {
        return fail(ERROR_DISK_OPEN);
    }
    if (manual_dial_prompt() != 0) return -1;
    const ErrorCode code = status_error(run_batch());
    if (code != ERROR_NONE) return fail(code);
    if (destination && keep_received_file(job, destination) != 0) return -1;
    return evaluate_answer_file(job);
}

int evaluate_result_line(SyncJob& job, const char* line) {
    Transfer& t = job.transfer;
    if (line[0] != '%') return fail(ERROR_OUT_OF_PHASE);
    unsigned code = 0;
    if (std::sscanf(line + 1, "%3u", &code) != 1) return fail(ERROR_UNKNOWN_RECORD);
    switch (code) {
        case ANSWER_LOGON:
        case ANSWER_END:
        case ANSWER_ADDRESS:
            return 0;
        case ANSWER_LOGOFF:
            // The bank ends the session; its letters tell why, where the failure shows.
            answer_letters_show(job.letters);
            return fail(ERROR_LOGOFF);
        case ANSWER_LETTER:
            return store_letter_line(job, line);
        case ANSWER_RECONCILIATION:
            return store_reconciliation_line(t, line);
        case ANSWER_FILE_END:
            return report_summary(t, line);
        default:
            return fail(ERROR_UNKNOWN_RECORD);
    }
}
