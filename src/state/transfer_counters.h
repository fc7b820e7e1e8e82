// The counts of the last transfer, which the jobs set and the reports, the closing records
// and the journal read.
#pragma once

#include <cstdint>

// Records written by the last scan (the appended seal record included); 0 before the
// first scan of the run. 32 bits wide, so that files of more than 65535 records are
// counted right in the closing records.
extern std::uint32_t sent_record_count;

// The amounts of the last scan: kronor after modes "B" and "X", the sum as read in "S".
extern double amount_total;

// The number of data records copied by the last fetch. 32 bits: the bank announces up to
// seven digits.
extern std::uint32_t received_record_count;

// What else the running transfer told the user, for its journal line. Reset by
// transfer_facts_reset when a transfer command starts.
struct TransferFacts {
    bool amount_reported;         // the total amount line was shown
    char seal_text[26];           // the seal placed in the sent file, "" when none
    long bank_count;              // the count of the bank's closing record, -1 when none came
    std::uint32_t mailbox_lines;  // lines stored in the local mailbox
};

extern TransferFacts transfer_facts;

// Forgets the facts of the transfer before.
void transfer_facts_reset();
