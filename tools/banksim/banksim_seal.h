// The bank's check of the seal of a received file.
//
// The bank walks the records as they arrived (in the 7-bit set, which seals like code
// page 437: the normalisation makes blanks of the national letters in either set), finds
// each record's type and the fields of that type that go into the seal, as the service's
// seal parameters describe them, seals them under the customer's key, and compares the
// result with the seal the file carries: in the seal record that ends the file, or, when
// the parameters place the seal in a data record of a given type, in that record.
#pragma once

#include <string>

#include "config/sealparams.h"

enum SealVerdict : uint8_t {
    SEAL_VERDICT_RIGHT,
    SEAL_VERDICT_WRONG,
    SEAL_VERDICT_MISSING,  // the file carries no seal where the parameters put it
    SEAL_VERDICT_FAILED,   // the key or the parameters could not be used
};

// Loads the seal parameters of the service from the file sandrova.sig of the data folder
// root (the same file the customers have). Returns 0 with *params filled (all zero when
// the file has no section for the service), or -1 when the file is missing or the section
// malformed.
int seal_parameters_load(const std::string& root, const std::string& service,
                         SealParameters* params);

// Checks the seal of `data` (data records of record_length bytes one after the other),
// with the service's parameters and the customer's 35-character key. Sets *detail to the
// seal expected and the seal found (nothing of the key). Uses the seal module, which it
// leaves closed.
SealVerdict seal_check(const SealParameters& params, const std::string& key,
                       const std::string& data, int record_length, std::string* detail);
