// The transfer commands arrive with the transfer jobs; until then they do nothing.
#include "transfer.h"

int run_send() {
    return 0;
}
int run_fetch() {
    return 0;
}
int run_fetch_mail() {
    return 0;
}
int run_read_mail() {
    return 0;
}
