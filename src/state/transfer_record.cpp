#include "transfer_record.h"

#include "messages.h"

void transfer_warn(Transfer& transfer, const char* text) {
    transfer.outcome.warnings.emplace_back(text);
    write_explanation_line(text);
}
