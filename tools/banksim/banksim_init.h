// banksim --init: a demo bank's data folder written out from the copy built into banksim.
#pragma once

#include <string>

// Makes `folder` (mode 0700, and its subfolders) a demo bank's data folder: banksim.cfg,
// the seal parameters, the prepared files of outbox/ and the letters of mailbox/, and in
// customer/ what the bank gives its demo customer (processing information, seal
// parameters, data files, and the password, seal and seal key files, mode 0600 like every
// file written). banksim.cfg is written last; a folder that holds it already is refused,
// and files an earlier init left behind are kept. Returns 0, or -1 with *error set.
int bank_init(const std::string& folder, std::string* error);
