// The password and the seal key of a transfer from the command line: read from files
// that only their owner may read, or asked on the terminal without echo; never from the
// command line or the environment. They go into the fields of the command line's record
// of its transfers that the screen's fields fill, and through the same checks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "state/transfer_record.h"

// The lines of a secret file (a regular file that group and others may not read), at
// least `needed` of them, each of the first `needed` printable text (no NUL, byte order
// mark, UTF-16 or control character; blank is printable): true with *lines filled, or
// false after telling why on standard error (*lines then empty).
bool cli_read_secret_file(const std::string& file, std::size_t needed,
                          std::vector<std::string>* lines);

// Fills request->password from the first line of `file`, or asks on the terminal when
// `file` is empty. Returns 0, or -1 after telling why on standard error: no terminal to
// ask on; a file that cannot be read, that others may read, whose first line is blank or
// holds what is no printable text (a NUL, a byte order mark, UTF-16, a control
// character); a password longer than the field.
int cli_take_password(const std::string& file, TransferRequest* request);

// The seal key completion and check character come from `file` (line 1 and line 2), read
// and checked now as cli_take_password checks its file, whether or not the transfer will
// be sealed, and kept in `key`; from the terminal, when a sealed send asks, when `file`
// is empty. Returns 0, or -1 after telling why on standard error.
int cli_take_seal_file(const std::string& file, SealKeySource* key);

// The command line's seal key step before a send (the face's ask_seal_key): 0 when the
// file needs no seal, SEAL_DATE_PASSED when the seal key's last valid date has passed, 0
// when neither a file gives the key nor transfer.seal_key.ask lets it be asked, else the
// completion and check character of the seal file (transfer.seal_key.from_file),
// or asked on the terminal, are checked as the screen checks them unless
// transfer.seal_key says they were (then 0); 0 when right, SEAL_PROMPT_CANCELLED after
// telling why.
int cli_seal_key_step(Transfer& transfer);
