// The processing information of a data file: its service, record length, direction and
// processing kind, found by the data file's name in the processing information file
// sandrova.par of the home directory, with the seal parameters of its service.
#pragma once

#include <cstdint>

#include "sealparams.h"

constexpr int SERVICE_CODE_MAX = 3;
constexpr int SERVICE_PARAMETER_LENGTH = 10;

struct ProcessingInfo {
    char serviceCode[SERVICE_CODE_MAX + 1];
    SealParameters sealParameters;  // all zero when the service has no section
    int16_t recordLength;
    char directionLetter[1 + 1];  // 'S' sent to the bank, 'R' fetched from it
    char kindLetter[1 + 1];       // 'B', 'S', 'X', 'T' ...; 'S' and 'X' are sealed
    char serviceParameter[SERVICE_PARAMETER_LENGTH + 1];  // 10 blanks unless kind 'S'
};

// The ProcessingInfo of the current transfer.
extern ProcessingInfo processing_info;

// Clears info to all zero bytes, as before every load.
void processing_info_clear(ProcessingInfo* info);

// Looks the transfer file up in the processing information file `file_name` (a full
// path) and reads its entry into info, which the caller has cleared. Cuts
// transfer_file_name at its first blank, in place. An entry keyed by base name and
// extension wins and ends the search; otherwise the last entry keyed by the base name
// alone is taken. Afterwards, when settings.sigilldatum begins with a blank, a kind letter
// 'S' or 'X' (either case) becomes 'A'. Returns 0 when an entry was loaded, -3 when the
// file cannot be opened, -4 when no entry matches. Sets no error_code.
int load_processing_info(const char* file_name, char* transfer_file_name, ProcessingInfo* info);
constexpr int PROCESSING_INFO_NO_ENTRY = -4;
