/*
 * Brackets a transfer command with its start and end times and records it in the journal.
 * transfer_start fills in the Transfer; journaled_transfer runs it, ends it and appends the line.
 * entry_of is the one place here where a Transfer becomes a JournalEntry, so the journal and
 * transfer_json_line have the same fields.
 */
#include "transfer_journal.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "data/seal.h"
#include "journal.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/private_file.h"
#include "platform/time_text.h"
#include "state/messages.h"
#include "transfer.h"

namespace {

// Indexed by the value of TransferCommand, so the order must follow that type, as must the runs
// table in run_transfer.
const char* const COMMAND_NAMES[] = {"send", "fetch", "mail", "check"};

void report_failure(const Transfer& t, const std::string& why) {
    const std::string text =
        "Journalen kan ej skrivas ("_cp + std::string(JOURNAL_FILE) + "): " + why;
    if (t.report) {
        t.report(text.c_str());
    } else {
        write_output_line(text.c_str());
    }
}

JournalEntry entry_of(const Transfer& t) {
    const TransferOutcome& o = t.outcome;
    JournalEntry entry{};
    entry.time = iso8601_local(t.start_us);
    // The times count microseconds, so a difference of 2500000 gives 2.5 seconds.
    entry.duration_s = static_cast<double>(t.end_us - t.start_us) / 1e6;
    entry.via = t.via;
    entry.command = COMMAND_NAMES[static_cast<int>(t.command)];
    entry.file = t.file;
    entry.service = t.service;
    entry.kind = t.kind;
    entry.attempt = t.attempt;
    entry.records_sent = o.records_sent;
    entry.records_received = o.records_received;
    entry.amount_shown = o.amount_shown;
    entry.amount = o.amount;
    entry.seal = o.seal;
    entry.bank_count = o.bank_count;
    entry.letters = o.letters;
    entry.nothing_waiting = transfer_found_nothing(t);
    entry.warnings = o.warnings;
    entry.result = o.error;
    entry.message = o.message;
    return entry;
}

}  // namespace

Transfer transfer_start(TransferCommand command, const char* via, const char* home) {
    Transfer t;
    t.command = command;
    t.via = via;
    t.home = home;
    t.start_us = bios_now_us();
    return t;
}

void transfer_forget_seal_key(SealKeySource* key) {
    // One less than the array's size leaves the last byte, the place of the terminator, out of the
    // wipe.
    seal_wipe(key->completion, sizeof key->completion - 1, ' ');
    seal_wipe(key->check, sizeof key->check - 1, ' ');
}

void transfer_forget_secrets(TransferRequest* request, SealKeySource* key) {
    seal_wipe(request->password, sizeof request->password - 1, ' ');
    transfer_forget_seal_key(key);
}

int journaled_transfer(Transfer& t) {
    const int result = run_transfer(t);
    // Must come before entry_of, which takes the duration from end_us.
    transfer_end(t);
    if (journal_append(t.home, entry_of(t)) != 0) report_failure(t, private_file_problem(errno));
    return result;
}

void transfer_end(Transfer& t) {
    t.end_us = bios_now_us();
}

std::string transfer_json_line(const Transfer& t) {
    return journal_line(entry_of(t));
}
