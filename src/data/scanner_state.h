// The working state of one scan, shared by the read loop and the record processing.
#pragma once

#include "config/sealparams.h"
#include "scanner.h"
#include "seal.h"

constexpr int SCAN_TYPE_CODE_MAX = 9;
constexpr int SCAN_ID_VALUE_MAX = 10;

// The record-type code of a record: at most 9 characters and their count.
struct TypeCode {
    char text[SCAN_TYPE_CODE_MAX + 1];
    int length;
};

struct ScanState {
    char mode;  // the kind letter, in capitals
    int record_length;
    // The window being read (the record stands at index `line_end_count` on) and the
    // window before it: the two buffers change roles at every read. Bytes beyond a
    // window's record and line end are zero.
    unsigned char buffers[2][SCAN_WINDOW_SIZE];
    unsigned char* window;
    unsigned char* previous;
    int line_end_count;
    // Record types: the codes of this and of the previous record, and the field block.
    TypeCode type_code;
    TypeCode previous_type_code;
    int block;
    // Added to a 1-based record position to give the window index: -1 for the first
    // record, +1 for every later one (the line end of the record before stands first).
    int adjustment;
    char id_value[SCAN_ID_VALUE_MAX];
    bool id_captured;
    SealSession seal;  // the sealing of this file
    bool seal_open;    // the seal session was opened and not yet closed
    bool seal_placed;  // the seal went into a data record
    // The key text for the open, later the mask and the seal text of the close.
    char seal_buffer[SEAL_KEY_LENGTH + 1];
    ScanTotals* totals;  // of the transfer: records written and amounts
    // The seal of the last close that yielded one, "" before.
    char seal_text[SEAL_TEXT_LENGTH + 1];
};

// True in the modes whose fields are sealed.
inline bool sealing_mode(char mode) {
    return mode == 'S' || mode == 'X';
}

// Closes the seal module with `mask` into the scan's seal buffer; returns its result.
int close_seal(ScanState* scan, const char* mask);

// Processes the record in the window (modes B, S and X): record type, ID, amounts, sealed
// fields, and the seal of a record of the ID record type. Returns 0, or -1 with error_code
// 116 or 117 (the seal module is then closed).
int process_record(ScanState* scan, const SealParameters& params);
