/*
 * Defines the shared counts, zero until a job sets them.
 */
#include "transfer_counters.h"

std::uint32_t sent_record_count = 0;
double amount_total = 0.0;
std::uint32_t received_record_count = 0;
