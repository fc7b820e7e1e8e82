#include "cli_check.h"

#include <cstdio>

#include "cli_exit.h"
#include "cli_face.h"
#include "cli_secrets.h"
#include "cli_transfer.h"
#include "data/seal_key_gate.h"
#include "home_guard.h"
#include "platform/cp437.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"
#include "transfer.h"
#include "transfer_journal.h"

namespace {

void report(const Transfer& t, bool sealed_with_key) {
    const TransferOutcome& o = t.outcome;
    char line[128];
    std::snprintf(line, sizeof line, "%u%s", static_cast<unsigned>(o.records_sent),
                  " poster är klara att överföras till Betalverk."_cp);
    write_output_line(line);
    if (o.amount_shown) {
        std::snprintf(line, sizeof line, "%s%.2f",
                      "Totalt belopp i SEK att överföra till Betalverk: "_cp, o.amount);
        write_output_line(line);
    }
    if (!seal_needed()) return;
    if (sealed_with_key) {
        std::snprintf(line, sizeof line, "Sigill: %s", o.seal.c_str());
        write_output_line(line);
    } else {
        write_output_line("Filen skall sigilleras: sigillet visas med --seal-file."_cp);
    }
}

}  // namespace

int cli_check(const CliOptions& options) {
    TransferRequest request;  // a check asks for no password: it never logs on
    if (cli_set_transfer_fields(options, &request) != 0) return EXIT_USAGE;
    SealKeySource seal_key;
    seal_key.from_file = !options.seal_file.empty();
    seal_key.ask = false;  // a check never asks: without the file the seal is not shown
    if (cli_take_seal_file(options.seal_file, &seal_key) != 0) return EXIT_USAGE;
    // The check writes and removes the send's prepared file: it holds the home as a send does.
    if (home_guard_take(options.wait) != 0) {
        transfer_forget_secrets(&request, &seal_key);
        cli_report_error(error_code);
        return exit_status_of(error_code);
    }
    write_output_line(options.argument.c_str());
    Transfer t = transfer_start(TransferCommand::check, "command", program_session.home_directory);
    t.encoding = options.encoding;
    t.request = request;
    t.seal_key = seal_key;
    const int result = run_transfer(t);
    home_guard_give_back();
    transfer_forget_secrets(&request, &seal_key);
    transfer_forget_secrets(&t.request, &t.seal_key);
    cli_face_finish();
    // Without the key's completion the seal computed is not the one the send would send.
    const bool sealed_with_key = !options.seal_file.empty();
    if (!sealed_with_key) t.outcome.seal.clear();
    transfer_end(t);
    if (result == 0) report(t, sealed_with_key);
    if (options.json) cli_print_result(transfer_json_line(t));
    if (result == 0) return 0;
    cli_report_error(t.outcome.error);
    return exit_status_of(t.outcome.error);
}
