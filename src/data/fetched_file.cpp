/*
 * Moves a received file over its destination and settles which message a fetch leaves behind: a
 * failed placement sets delivered, which keeps report_failed_fetch from also saying that nothing
 * was fetched.
 */
#include "fetched_file.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"

void report_nothing_fetched() {
    write_output_line("Ingen fil har hämtats från Betalverk."_cp);
}

void fetch_not_saved(FetchOutcome* outcome) {
    outcome->delivered = true;
    write_explanation_line("Betalverk har levererat filen men den kan ej sparas. Hämta om den!"_cp);
}

void report_failed_fetch(const FetchOutcome& outcome) {
    // Nothing here sets agreed; the caller must.
    if (outcome.agreed && !outcome.delivered) report_nothing_fetched();
}

bool fetched_file_may_replace(const char* destination) {
    return dos_may_replace(destination);
}

int place_fetched_file(const char* received, const char* destination, FetchOutcome* outcome) {
    if (dos_replace_file(received, destination) == 0) return 0;
    fetch_not_saved(outcome);
    return -1;
}
