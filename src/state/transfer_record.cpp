/*
 * Judges a transfer by its outcome and records warnings as they are shown.
 */
#include "transfer_record.h"

#include "messages.h"

bool transfer_found_nothing(const Transfer& t) {
    // A failed fetch may also count zero, so the error is tested first.
    if (t.outcome.error != ERROR_NONE) return false;
    switch (t.command) {
        case TransferCommand::fetch:
            return t.outcome.records_received == 0;
        case TransferCommand::mail:
            return t.outcome.letters == 0;
        default:
            return false;
    }
}

void transfer_warn(Transfer& transfer, const char* text) {
    transfer.outcome.warnings.emplace_back(text);
    write_explanation_line(text);
}
