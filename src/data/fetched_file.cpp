#include "fetched_file.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/messages.h"

void report_nothing_fetched() {
    write_output_line("Ingen fil har hämtats från Betalverk."_cp);
}

void report_delivered_not_saved() {
    write_output_line("Betalverk har levererat filen men den kan ej sparas. Hämta om den!"_cp);
}

bool fetched_file_may_replace(const char* destination) {
    return dos_may_replace(destination);
}

int place_fetched_file(const char* received, const char* destination) {
    if (dos_replace_file(received, destination) == 0) return 0;
    report_delivered_not_saved();
    return -1;
}
