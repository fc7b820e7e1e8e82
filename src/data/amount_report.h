// The total amount of a sent file as both roads report it.
#pragma once

#include "state/transfer_record.h"

// A function that stores a line of the transfer in the mailbox: kind ("avst" or "brev"),
// the text, its length and the kind's line limit; 0, or non-zero after storing error_code.
using MailboxStore = int (*)(Transfer& transfer, const char* kind_name, const char* text,
                             int length, int line_limit);

// Shows "Totalt belopp i SEK som är överfört till Betalverk: " with the scan's amount (two
// decimals) in the output window, then an empty line, keeps it as the outcome's amount
// shown, and stores that line with `store` as a reconciliation line. Returns what `store`
// returns.
int report_amount_total(Transfer& transfer, MailboxStore store);
