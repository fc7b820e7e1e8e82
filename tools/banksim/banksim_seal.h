// The bank's check of the seal of a received file.
//
// The bank walks the records as they arrived (in the 7-bit set, which seals like code
// page 437: the normalisation makes blanks of the national letters in either set), finds
// each record's type and the fields of that type that go into the seal, as the service's
// seal rules describe them, seals them under the customer's key, and compares the result
// with the seal the file carries: in the seal record that ends the file, or, when the
// rules place the seal in a data record of a given type, in that record.
#pragma once

#include <cstdint>
#include <string>

#include "banksim_seal_rules.h"

enum SealVerdict : uint8_t {
    SEAL_VERDICT_RIGHT,
    SEAL_VERDICT_WRONG,
    SEAL_VERDICT_MISSING,  // the file carries no seal where the rules put it
    SEAL_VERDICT_FAILED,   // the key could not be used
};

// Checks the seal of `data` (data records of record_length bytes one after the other),
// with the service's rules and the customer's 35-character key. Sets *detail to the seal
// expected and the seal found (nothing of the key).
SealVerdict seal_check(const SealRules& rules, const std::string& key, const std::string& data,
                       int record_length, std::string* detail);
