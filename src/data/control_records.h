// The logon and closing records that frame every exchange with the bank: 80 characters
// each, beginning with "%" and a three-digit kind number.
#pragma once

#include "state/transfer_record.h"

constexpr int CONTROL_RECORD_LENGTH = 80;

// Kind numbers of build_control_record.
constexpr int RECORD_LOGON = 1;
constexpr int RECORD_END = 2;
constexpr int RECORD_LOGOFF = 3;
constexpr int RECORD_ADDRESS = 20;
constexpr int RECORD_FILE_END = 22;

// Fills record[0..79] (no terminator) with the record of `kind`, from the Settings
// (kundidentitet), the request of `transfer` (password, reporting date in its six-digit
// form, refetch choice), the ProcessingInfo of the transfer (serviceCode, directionLetter,
// serviceParameter) and the count of the records its scan wrote (transfer.scan.records):
// - logon: "%001", identity, password, "1" for a mailbox logon (name "DIS", any case) or
//   direction "R" and "0" for "S", "DIS" or the service code (zero bytes after a shorter
//   code), the date, "0" (a blank for "R" without a date), the refetch flag, then for "R"
//   the identity and the service parameter; blanks elsewhere;
// - end and file end: "%002" / "%022" and the record count in 7 digits;
// - logoff: "%003";
// - address: "%020", the service parameter, the record count at positions 32-38.
// Returns 0, or -1 for an unknown kind or an ordinary logon whose direction is neither
// "S" nor "R" (the record is then not fit to send).
int build_control_record(char* record, int kind, const char* name, const Transfer& transfer);
