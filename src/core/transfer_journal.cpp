#include "transfer_journal.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "config/procinfo.h"
#include "journal.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/time_text.h"
#include "state/line_trace.h"
#include "state/messages.h"
#include "state/settings.h"
#include "state/transfer_counters.h"
#include "transfer.h"

namespace {

struct {
    const char* via = "screen";
    void (*report)(const char* text) = nullptr;
    int attempt = 1;
} journaling;

enum class Command { send, fetch, mail };

// A fixed-width field without its trailing blanks.
std::string trimmed(const char* field) {
    std::string text(field);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void report_failure(const std::string& why) {
    const std::string text =
        "Journalen kan ej skrivas ("_cp + std::string(JOURNAL_FILE) + "): " + why;
    if (journaling.report) {
        journaling.report(text.c_str());
    } else {
        write_output_line(text.c_str());
    }
}

int journaled(Command command, int (*run)()) {
    const int64_t start = bios_now_us();
    transfer_facts_reset();
    if (command == Command::send) sent_record_count = 0;
    if (command == Command::fetch) received_record_count = 0;
    line_trace_hide(settings.password, true);
    line_trace_hide(settings.sigillnyckel, false);
    line_trace_hide(settings.seal_key_completion, false);

    const int result = run();

    line_trace_forget_secrets();
    static const char* const NAMES[] = {"send", "fetch", "mail"};
    JournalEntry entry{};
    entry.time = iso8601_local(start);
    entry.duration_s = static_cast<double>(bios_now_us() - start) / 1e6;
    entry.via = journaling.via;
    entry.command = NAMES[static_cast<int>(command)];
    if (command == Command::mail) {
        entry.service = "DIS";
    } else {
        entry.file = trimmed(settings.transfer_file_name);
        entry.service = processing_info.serviceCode;
        entry.kind = processing_info.kindLetter;
    }
    entry.attempt = journaling.attempt;
    entry.records_sent = command == Command::send ? sent_record_count : 0;
    entry.records_received = command == Command::fetch ? received_record_count : 0;
    entry.amount_shown = transfer_facts.amount_reported;
    entry.amount = amount_total;
    entry.seal = transfer_facts.seal_text;
    entry.bank_count = transfer_facts.bank_count;
    entry.letters = transfer_facts.mailbox_lines;
    entry.result = result == 0 ? 0 : error_code;
    if (result != 0) {
        char message[81];
        entry.message = compose_error_message(error_code, message);
    }
    if (journal_append(entry) != 0) report_failure(std::strerror(errno));
    return result;
}

}  // namespace

void transfer_journal_set_via(const char* via, void (*report)(const char* text)) {
    journaling.via = via;
    journaling.report = report;
}

void transfer_journal_set_attempt(int attempt) {
    journaling.attempt = attempt;
}

int journaled_send() {
    return journaled(Command::send, run_send);
}

int journaled_fetch() {
    return journaled(Command::fetch, run_fetch);
}

int journaled_fetch_mail() {
    return journaled(Command::mail, run_fetch_mail);
}
