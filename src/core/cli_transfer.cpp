#include "cli_transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli_exit.h"
#include "cli_face.h"
#include "cli_secrets.h"
#include "config/date_check.h"
#include "data/seal_key_gate.h"
#include "home_guard.h"
#include "link/dial1.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/private_file.h"
#include "platform/serial.h"
#include "platform/stop_signals.h"
#include "state/line_trace.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"
#include "transfer.h"
#include "transfer_journal.h"

namespace {

// Copies text into a blank-padded field of `width` characters; false when it is longer.
bool set_field(char* field, int width, const std::string& text) {
    if (text.size() > static_cast<std::size_t>(width)) return false;
    std::memset(field, ' ', static_cast<std::size_t>(width));
    std::memcpy(field, text.data(), text.size());
    field[width] = '\0';
    return true;
}

// True when yymmdd passes the fetch form's date check, with today's century.
bool real_date(const std::string& yymmdd) {
    const std::string date =
        yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2);
    char today[16];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", program_session.start_time.year % 10000,
                  program_session.start_time.month % 100, program_session.start_time.day % 100);
    return check_report_date(date.c_str(), today) == 0;
}

}  // namespace

int cli_set_transfer_fields(const CliOptions& options, TransferRequest* request) {
    if (options.command != CLI_MAIL &&
        !set_field(request->file_name, TRANSFER_FILE_NAME_LENGTH, options.argument)) {
        cli_report(
            ("sandrova: " + options.argument + ": a file name has at most 47 characters").c_str());
        return -1;
    }
    if (options.command == CLI_SEND || options.command == CLI_CHECK) {
        std::snprintf(request->reporting_date, sizeof request->reporting_date, "%02d%02d%02d",
                      program_session.start_time.year % 100, program_session.start_time.month,
                      program_session.start_time.day);
    } else if (options.command == CLI_FETCH) {
        if (!options.date.empty() && !real_date(options.date)) {
            cli_report(("sandrova: --date " + options.date + ": " + "Felaktigt datum!"_cp).c_str());
            return -1;
        }
        set_field(request->reporting_date, 6, options.date);
        std::strcpy(request->refetch_choice, options.refetch ? "Ja " : "Nej");
    }
    return 0;
}

namespace {

// Manual dialling and the synchronous road ask the user to dial, and a sealed send without
// a seal file asks for the seal key: without a terminal the transfer is refused before
// anything is opened. A send whose file cannot be prepared goes on to fail as a transfer.
int check_questions(const CliOptions& options, TransferRequest& request) {
    if (console_has_terminal()) return 0;
    if (is_synchronous_link() || modem_type_code(settings.modemtyp) == MANUAL) {
        cli_report(
            "sandrova: the modem type asks the user to dial, and there is no terminal to ask on");
        return -1;
    }
    if (options.command != CLI_SEND || !options.seal_file.empty()) return 0;
    if (prepare_transfer(request.file_name, nullptr) != 0 || !seal_needed()) return 0;
    cli_report(("sandrova: " + options.argument +
                " is sealed and there is no terminal to ask for the seal key on: give it in a "
                "file (--seal-file)")
                   .c_str());
    return -1;
}

TransferCommand transfer_command(CliCommand command) {
    switch (command) {
        case CLI_SEND:
            return TransferCommand::send;
        case CLI_FETCH:
            return TransferCommand::fetch;
        default:
            return TransferCommand::mail;
    }
}

// Waits `seconds` before the next dial; false when a stop signal came meanwhile.
bool wait_before_redial(int seconds) {
    for (long waited_ms = 0; waited_ms < seconds * 1000L; waited_ms += 100) {
        if (stop_signal_received() != 0) return false;
        bios_sleep_ms(100);
    }
    return stop_signal_received() == 0;
}

// Tells when the next dial comes and which of how many it is.
void report_redial(const CliOptions& options, int attempt) {
    char text[96];
    std::snprintf(text, sizeof text, "Ringer igen om %d s (försök %d av %d)"_cp,
                  options.redial_wait, attempt + 1, options.redial + 1);
    cli_report(text);
}

void report_journal_failure(const char* text) {
    cli_report(text);
}

}  // namespace

int cli_run_transfer(const CliOptions& options) {
    // What the command line gives each attempt's transfer. The seal key travels with the
    // transfer from one dial to the next: checked in one attempt, it is not asked again in
    // the next.
    TransferRequest request;
    SealKeySource seal_key;
    seal_key.from_file = !options.seal_file.empty();
    if (cli_set_transfer_fields(options, &request) != 0) return EXIT_USAGE;
    if (cli_take_password(options.password_file, &request) != 0) return EXIT_USAGE;
    if (cli_take_seal_file(options.seal_file, &seal_key) != 0 ||
        check_questions(options, request) != 0) {
        transfer_forget_secrets(&request, &seal_key);
        return EXIT_USAGE;
    }
    // Nothing of the home directory is touched before its lock is held.
    if (home_guard_take(options.wait) != 0) {
        transfer_forget_secrets(&request, &seal_key);
        cli_report_error(error_code);
        return exit_status_of(error_code);
    }
    if (!options.trace.empty() && line_trace_open(options.trace.c_str()) != 0) {
        cli_report(("sandrova: " + options.trace + ": " + private_file_problem(errno)).c_str());
        home_guard_give_back();
        transfer_forget_secrets(&request, &seal_key);
        return EXIT_USAGE;
    }
    if (options.command != CLI_MAIL) write_output_line(options.argument.c_str());
    // A modem pool whose every device is held waits as long as the home directory would.
    serial_wait_for_free_device(options.wait > 0 ? bios_now_us() + options.wait * 1000000LL : 0);

    // The last attempt's transfer tells how the command ended.
    Transfer transfer;
    for (int attempt = 1;; ++attempt) {
        transfer = transfer_start(transfer_command(options.command), "command",
                                  program_session.home_directory);
        transfer.request = request;
        transfer.seal_key = seal_key;
        transfer.attempt = attempt;
        transfer.report = report_journal_failure;
        transfer.encoding = options.encoding;
        const ErrorCode error =
            journaled_transfer(transfer) == 0 ? ERROR_NONE : transfer.outcome.error;
        seal_key = transfer.seal_key;
        const bool retry = error == ERROR_DIAL_BUSY || error == ERROR_DIAL_NO_ANSWER;
        if (!retry || attempt > options.redial) break;
        cli_report_error(error);
        report_redial(options, attempt);
        if (!wait_before_redial(options.redial_wait)) break;
    }
    line_trace_close();
    home_guard_give_back();
    transfer_forget_secrets(&request, &seal_key);
    transfer_forget_secrets(&transfer.request, &transfer.seal_key);
    cli_face_finish();
    const ErrorCode error = transfer.outcome.error;
    if (options.json) cli_print_result(transfer_json_line(transfer));
    if (error == ERROR_NONE) return transfer_found_nothing(transfer) ? EXIT_NOTHING_WAITING : 0;
    cli_report_error(error);
    if (error == ERROR_FILE_EXISTS) {
        cli_report(("sandrova: " + options.argument + " exists: --replace replaces it").c_str());
    }
    return exit_status_of(error);
}
