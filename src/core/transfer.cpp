#include "transfer.h"

#include <cstring>
#include <string>

#include "config/config_text.h"
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "core.h"
#include "data/scanner.h"
#include "link/async_jobs.h"
#include "platform/dos.h"
#include "state/face.h"
#include "state/line_trace.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/session.h"
#include "state/settings.h"
#include "sync/sync_jobs.h"
#include "ui/forms.h"
#include "ui/letter_viewer.h"
#include "ui/usrmenu.h"

namespace {

int async_mailbox_job(Transfer& t, const char*) {
    return async_mailbox(t);
}
int sync_mailbox_job(Transfer& t, const char*) {
    return sync_mailbox(t);
}

// The job of `command` on the link the modem type selects, run with the transfer's file name.
int run_job(Transfer& t, int command) {
    for (std::size_t i = 0; i < TRANSFER_JOB_ROWS; ++i) {
        const TransferJobRow& row = (t.jobs ? t.jobs : TRANSFER_JOBS)[i];
        if (row.command != command) continue;
        const TransferJob job = is_synchronous_link() ? row.sync_job : row.async_job;
        return job(t, t.request.file_name);
    }
    return 0;
}

// A fixed-width field without its trailing blanks.
std::string trimmed(const char* field) {
    std::string text(field);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Prepares the transfer and names in it what it exchanges, prepared or not; a file that
// sandrova.par does not list is named before the failure's message.
int prepare_named(Transfer& t) {
    std::string problem;
    const int result = prepare_transfer(t.request.file_name, &problem);
    if (!problem.empty()) write_explanation_line(problem.c_str());
    t.file = trimmed(t.request.file_name);
    t.service = processing_info.serviceCode;
    t.kind = processing_info.kindLetter;
    return result;
}

// The kinds whose total amount line the send shows: B, and X on the asynchronous road or S
// on the synchronous one.
bool send_shows_amount() {
    const auto kind =
        static_cast<char>(config_upper(static_cast<unsigned char>(processing_info.kindLetter[0])));
    return kind == 'B' || kind == (is_synchronous_link() ? 'S' : 'X');
}

// True when the one-letter text is `letter`, either case.
bool direction_is(char letter) {
    return config_upper(static_cast<unsigned char>(processing_info.directionLetter[0])) ==
               static_cast<unsigned char>(letter) &&
           processing_info.directionLetter[1] == '\0';
}

int fail(ErrorCode code) {
    error_code = code;
    return -1;
}

// The code of a seal key step that did not pass: the key's date has passed, or the user
// gave up.
ErrorCode seal_key_error_code(int result) {
    return result == SEAL_DATE_PASSED ? ERROR_SEAL_EXPIRED : ERROR_SCREEN_CANCELLED;
}

}  // namespace

const TransferJobRow TRANSFER_JOBS[TRANSFER_JOB_ROWS] = {
    {CMD_SEND, async_send, sync_send},
    {CMD_FETCH, async_fetch, sync_fetch},
    {CMD_FETCH_MAIL, async_mailbox_job, sync_mailbox_job},
};

bool is_synchronous_link() {
    return config_equal_n(settings.modemtyp, "Synkron_Uppringning", 5);
}

int prepare_transfer(char* transfer_file_name, std::string* problem) {
    const std::string file_name = std::string(program_session.home_directory) + "sandrova.par";
    processing_info_clear(&processing_info);
    if (check_file_name(transfer_file_name) != 0) return fail(ERROR_NO_FILE_NAME);
    const int loaded =
        load_processing_info(file_name.c_str(), transfer_file_name, &processing_info);
    if (loaded == PROCESSING_INFO_NO_ENTRY && problem) {
        const DosPathParts parts = dos_split_path(transfer_file_name);
        *problem = parts.name + parts.extension + " finns inte i sandrova.par";
    }
    if (loaded != 0) return fail(ERROR_PROCESSING_INFO);
    if (load_seal_parameters(&processing_info) != 0) return fail(ERROR_PROCESSING_INFO);
    return 0;
}

int prepare_send(Transfer& t) {
    if (prepare_named(t) != 0) return -1;
    const Face& face = current_face();
    const int r = face.ask_seal_key ? face.ask_seal_key(t) : seal_prompt(t.seal_key);
    if (r != 0) return fail(seal_key_error_code(r));
    line_trace_hide(t.seal_key.completion, false);
    if (!direction_is('S')) return fail(ERROR_PROCESSING_INFO);
    return 0;
}

int run_send(Transfer& t) {
    if (prepare_send(t) != 0) return -1;
    return run_job(t, CMD_SEND);
}

int run_fetch(Transfer& t) {
    if (prepare_named(t) != 0) return -1;
    if (!direction_is('R')) return fail(ERROR_PROCESSING_INFO);
    return run_job(t, CMD_FETCH);
}

int run_fetch_mail(Transfer& t) {
    t.service = "DIS";
    std::strcpy(processing_info.directionLetter, "R");
    return run_job(t, CMD_FETCH_MAIL);
}

int run_transfer(Transfer& t) {
    static int (*const runs[])(Transfer&) = {run_send, run_fetch, run_fetch_mail, run_check};
    line_trace_hide(t.request.password, true);
    line_trace_hide(settings.sigillnyckel, false);
    const int result = runs[static_cast<int>(t.command)](t);
    line_trace_forget_secrets();
    if (result != 0) {
        char message[81];
        t.outcome.error = error_code;
        t.outcome.message = compose_error_message(error_code, message);
    }
    return result;
}

int run_check(Transfer& t) {
    if (prepare_send(t) != 0) return -1;
    const int scanned = scan_for_send(t, t.request.file_name);
    progress_end();
    if (scanned != 0) return -1;  // the scan has removed what it wrote
    remove_temp_files();          // the prepared file is not sent
    t.outcome.records_sent = t.scan.records;
    t.outcome.amount_shown = send_shows_amount();
    t.outcome.amount = t.scan.amount;
    t.outcome.seal = t.scan.seal;
    return 0;
}

int run_read_mail() {
    char name[MAILBOX_NAME_BUFFER];
    if (choose_mailbox_file(name) != 0) return -1;
    if (show_mailbox_file(name) != 0) return -1;
    return 0;
}
