// The bank's mailbox answer: letter and reconciliation lines stored in the local mailbox,
// the counts of its file ends reported, and the end record it must close with.
#include <cstdio>
#include <cstring>

#include "async_jobs_steps.h"
#include "config/config_text.h"
#include "config/procinfo.h"
#include "data/amount_report.h"
#include "data/answer_letters.h"
#include "data/conversion.h"
#include "data/mailbox.h"
#include "data/scanner.h"
#include "iccuser.h"
#include "platform/cp437.h"
#include "state/messages.h"
#include "state/progress.h"

static constexpr int MAILBOX_RECORD_LENGTH = 80;
static constexpr int LETTER_OFFSET = 4;
static constexpr int LETTER_LENGTH = 76;
static constexpr int LETTER_LINE_LIMIT = 12;
static constexpr int RECONCILIATION_LINE_LIMIT = 11;

// Adds a line to the mailbox, counted in the outcome; a failure is the mailbox's file
// status.
static int add_line(Transfer& t, const char* kind_name, const char* text, int length,
                    int line_limit) {
    const int result = mailbox_add(kind_name, text, length, line_limit);
    if (result != 0) return job_fail(disk_error_code(result));
    ++t.outcome.letters;
    return 0;
}

// One piece of the reconciliation line: a label and the record's bytes at an offset.
struct ReconciliationField {
    const char* label;
    int offset;
    int width;
};

static const ReconciliationField RECONCILIATION_FIELDS[] = {
    {"Datum: ", 7, 6},
    {"   Tjänst: "_cp, 4, 3},
    {"   Sänt ant: "_cp, 14, 7},
    {"   Mottaget ant: ", 21, 7},
};

// The reconciliation line of a converted kind 5 record into line; returns its length.
static int compose_reconciliation(const char* record, char* line) {
    int length = 0;
    for (const ReconciliationField& field : RECONCILIATION_FIELDS) {
        const int label_length = static_cast<int>(std::strlen(field.label));
        std::memcpy(line + length, field.label, static_cast<std::size_t>(label_length));
        length += label_length;
        std::memcpy(line + length, record + field.offset, static_cast<std::size_t>(field.width));
        length += field.width;
    }
    return length;
}

// After a send of a file that carries amounts, the mailbox's file end is followed by the
// total amount sent.
static bool amount_reported() {
    const char* kind = processing_info.kindLetter;
    return (config_equal_n(kind, "B", 1) || config_equal_n(kind, "X", 1)) &&
           config_equal_n(processing_info.directionLetter, "S", 1);
}

// Reports the count of a file end and, where it belongs, the total amount.
static int report_file_end(Transfer& t, const uint8_t* record) {
    t.outcome.bank_count = record_count(record);
    char line[96];
    std::snprintf(line, sizeof line, "%ld%s", record_count(record),
                  " post(er) har överförts till Brevlådan !"_cp);
    write_output_line(line);
    return amount_reported() ? report_amount_total(t, add_line) : 0;
}

int store_mailbox_record(LinkSession& session, uint8_t* record, int kind) {
    Transfer& t = session.transfer;
    char* text = reinterpret_cast<char*>(record);
    switch (kind) {
        case 1:
        case 2:
        case 20:
            return 0;
        case 3:
            // The bank ends the session; its letters tell why, where the failure shows.
            drop_sent_count(t);
            answer_letters_show(session.letters);
            return job_fail(ERROR_LOGOFF);
        case 4:
            from_7bit_bytes(text + LETTER_OFFSET, LETTER_LENGTH);
            answer_letters_add(session.letters, text + LETTER_OFFSET, LETTER_LENGTH);
            return add_line(t, "brev", text + LETTER_OFFSET, LETTER_LENGTH, LETTER_LINE_LIMIT);
        case 5: {
            from_7bit_bytes(text, MAILBOX_RECORD_LENGTH);
            char line[MAILBOX_RECORD_LENGTH];
            const int length = compose_reconciliation(text, line);
            return add_line(t, "avst", line, length, RECONCILIATION_LINE_LIMIT);
        }
        case 22:
            report_sent_count(t);
            return report_file_end(t, record);
        default:
            return job_fail(ERROR_UNKNOWN_RECORD);
    }
}

int receive_mailbox(LinkSession& session) {
    uint8_t record[MAILBOX_RECORD_LENGTH];
    int last_kind = 0;
    answer_letters_start(session.letters);
    for (;;) {
        const int got = line_receive_record(session.line, record, MAILBOX_RECORD_LENGTH);
        // A read that failed keeps the line's own code: a line lost after the end record
        // is no success, and a lost line is no missing end record.
        if (got < 0) return -1;
        if (got < MAILBOX_RECORD_LENGTH) {
            return last_kind == 2 ? 0 : job_fail(ERROR_NO_CLOSING);
        }
        if (record[0] != '%') return job_fail(ERROR_OUT_OF_PHASE);
        last_kind = record_kind(record, MAILBOX_RECORD_LENGTH);
        if (store_mailbox_record(session, record, last_kind) != 0) return -1;
        progress_received(got);
    }
}
