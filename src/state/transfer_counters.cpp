#include "transfer_counters.h"

std::uint32_t sent_record_count = 0;
double amount_total = 0.0;
std::uint32_t received_record_count = 0;

TransferFacts transfer_facts = {
    .amount_reported = false, .seal_text = "", .bank_count = -1, .mailbox_lines = 0};

void transfer_facts_reset() {
    transfer_facts = TransferFacts{
        .amount_reported = false, .seal_text = "", .bank_count = -1, .mailbox_lines = 0};
}
