// The outgoing data file scanner: reads the customer's data file record by record, checks
// that its records are in phase, totals the amount fields, seals the sealed fields, places
// the seal, and writes the records to the file that the send job transmits, in the 7-bit
// character set.
#pragma once

#include <cstdint>

#include "scan_stream.h"
#include "seal.h"
#include "state/transfer_record.h"

// The read window: one record of at most 255 bytes and the line end before it.
constexpr int SCAN_RECORD_MAX = 255;
constexpr int SCAN_WINDOW_SIZE = 272;

// Reads `source` as records of record_length bytes and writes them to `destination` in
// the 7-bit set (one byte for each byte of the records), as the processing kind of
// processing_info says (modes T, B, S, X and others), with sealing in S and X. Resets and
// then sets transfer.scan's records and amount.
// The source is read as transfer.encoding says (scan_open_source): a source read as UTF-8
// is converted to code page 437 (the output window says so; the file itself stays as it
// is). Outside mode T a lone line feed before a record is read as CR LF, and the first
// line whose length is not record_length gets a warning of the transfer (transfer_warn);
// the records are sent as read all the same.
// The seal placed goes to transfer.scan once the scan has succeeded.
// Returns 0, or -1 with error_code: 101 (record length outside 1..255; nothing read),
// 102 (no record, or a UTF-8 character that code page 437 lacks: its line and code point
// go to the output window), 103 (write failed), 104 (a file cannot be opened, or the data file is
// no regular file: named in the output window), 105 (records out of phase), 106 (the cancel key or
// a stop signal came; they are looked at before every piece of the file is read), 115/116/117 (the
// seal module does not open, close or take a field). After a failure both files are closed, the
// seal module is closed and remove_temp_files has run.
int scan_outgoing_file(Transfer& transfer, const char* source, const char* destination,
                       int record_length);

// The file that the scan before a send writes, in the home directory.
constexpr char PREPARED_FILE[] = "sandr1.tmp";

// The scan before a send, as both roads and the check of a file run it: the wait text
// "Räknar poster, vg. vänta .....", scan_outgoing_file of `transfer_file_name` into
// PREPARED_FILE of the home directory with the record length of processing_info, and the
// total for the progress line. Returns scan_outgoing_file's result.
int scan_for_send(Transfer& transfer, const char* transfer_file_name);

// The amount of the field at window[index], `length` bytes (at most 19 taken): leading
// blanks, an optional sign, digits, an optional point and fraction; the rest ignored; a
// field whose last character is "-" is negative. Bytes outside the SCAN_WINDOW_SIZE
// window count as zero bytes. Changes nothing.
double parse_amount(const unsigned char* window, int index, int length);

// Hands the field at window[index], `length` bytes up to its first zero byte, to the seal
// session as data. Bytes outside the window count as zero. Returns the seal module's result.
int seal_field(SealSession& seal, const unsigned char* window, int index, int length);

// Writes `length` bytes to the scan's output as lines of 80 characters, the last one
// blank-padded, each followed by CR LF when synkron_postseparator begins with "J". Returns
// 0, or -1 when a write failed.
int write_sync_record(ScanOutput* out, const unsigned char* bytes, int length);
