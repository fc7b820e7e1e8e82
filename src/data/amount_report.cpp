/*
 * Writes the total amount to the output window and the outcome, then passes the same line to the
 * given store under "avst".
 */
#include "amount_report.h"

#include <cstdio>

#include "platform/cp437.h"
#include "state/messages.h"

// Line limit of the reconciliation file for the amount line.
static constexpr int AMOUNT_LINE_LIMIT = 12;

int report_amount_total(Transfer& t, MailboxStore store) {
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "%s%.2f",
                      "Totalt belopp i SEK som är överfört till Betalverk: "_cp, t.scan.amount);
    write_output_line(line);
    write_output_line("");
    // Set before the store runs, so the outcome has the amount even when storing fails.
    t.outcome.amount_shown = true;
    t.outcome.amount = t.scan.amount;
    return store(t, "avst", line, length, AMOUNT_LINE_LIMIT);
}
