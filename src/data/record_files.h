// The files of the synchronous link: records and command lines written one per call, files
// joined into one, lines read from the external program's answer file, and the received
// file copied into the customer's data file without the bank's control records.
#pragma once

#include <cstdint>

#include "state/transfer_record.h"

struct DosFile;

// The longest record of a received file, the same as on the asynchronous road (a record
// length of the processing information beyond it is refused).
constexpr int RECEIVED_RECORD_MAX = 256;

// Opens directory + file_name with `mode` ("wb" to create the file anew, "ab" to add to
// it), writes text up to its first zero byte and, when synkron_postseparator begins with
// "J", CR LF; closes the file. Trailing blanks of file_name are no part of the name.
// Returns 0; -3 when the file cannot be opened; -1 when a write failed (a file opened
// with "wb" then keeps its old contents).
int write_record_file(const char* text, const char* directory, const char* file_name,
                      const char* mode);

// Copies the whole file directory + file_name, as bytes, to the end of `destination`
// opened with `mode` ("wb" to start a new destination, "ab" to add to it). Closes both
// files. Returns 0; -3 when either file cannot be opened; -2 when reading the source
// failed; -1 when writing failed.
int append_file(const char* directory, const char* file_name, const char* destination,
                const char* mode);

// Skips CR, LF and Ctrl-Z bytes of `file`, then reads one line of at most size - 1
// characters (its line end included when it fits) into buffer and terminates it. Returns
// the first character read (0..255), or 0 with an empty buffer at the end of the file;
// dos_feof then tells the end from a line that begins with a zero byte.
int read_record_line(DosFile* file, char* buffer, int size);

// Copies the received file to `destination` (created anew, or replacing the old file only
// when the copy is complete) in pieces of at most the record length of processing_info,
// each ending early after a line feed. Pieces that begin with "%" and a digit are the
// bank's control records and are left out, and so is the line end that follows such a
// record; other pieces that begin with CR, LF or Ctrl-Z are copied but not counted; every
// other piece is a data record, copied and counted in the outcome's records_received. When no
// "%022" record announced a count, or the count it announced differs, the reconciliation
// warning is a warning of the transfer (transfer_warn). Returns 0; -3 when a file cannot be opened;
// -2 when reading failed or the record length is outside 1..RECEIVED_RECORD_MAX (nothing opened);
// -1 when a write fell short (the copy stops).
int copy_received_file(Transfer& transfer, const char* received_path, const char* destination);
