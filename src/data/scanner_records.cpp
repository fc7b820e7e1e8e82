// The record processing of the scanner: record types, the ID, amount and sealed fields,
// and the seal written into a data record.
#include <algorithm>
#include <cstring>

#include "scanner_state.h"
#include "state/messages.h"

namespace {

// The window byte at 1-based record position `position`, or 0 outside the window.
unsigned char record_byte(const ScanState& scan, int position) {
    const int at = position + scan.adjustment;
    return at >= 0 && at < SCAN_WINDOW_SIZE ? scan.window[at] : 0;
}

// Copies `length` bytes from record position `position` into out (bytes outside the
// window as zero bytes).
void copy_record_bytes(const ScanState& scan, int position, int length, char* out) {
    for (int i = 0; i < length; ++i) out[i] = static_cast<char>(record_byte(scan, position + i));
}

// True when the first code.length characters of `text` equal the code; an empty code
// matches every text.
bool starts_with(const char* text, const TypeCode& code) {
    for (int i = 0; i < code.length; ++i) {
        if (text[i] != code.text[i]) return false;
    }
    return true;
}

void read_type_code(ScanState* scan, const SealParameters& params) {
    if (params.fieldBlocks[scan->block][0].kind == '\0') return;
    const RecordTypeEntry& first = params.recordTypes[0];
    const int length = std::clamp<int>(first.keyLength, 0, SCAN_TYPE_CODE_MAX);
    TypeCode& code = scan->type_code;
    std::memset(code.text, 0, sizeof code.text);
    copy_record_bytes(*scan, first.keyOffset, length, code.text);
    code.length = 0;
    while (code.length < length && code.text[code.length] != '\0') ++code.length;
}

// The first record type entry that pairs the previous with the current type code decides
// the field block; without one the block stays. Entries whose block names no field block
// describe nothing and are passed over.
void switch_record_type(ScanState* scan, const SealParameters& params) {
    const TypeCode& prev = scan->previous_type_code;
    const TypeCode& code = scan->type_code;
    for (const RecordTypeEntry& entry : params.recordTypes) {
        if (entry.block == 0) return;
        if (entry.block < 1 || entry.block > SEAL_FIELD_BLOCKS) continue;
        const auto& v = entry.keyValues;
        if ((starts_with(v[0], prev) && starts_with(v[1], code)) ||
            (starts_with(v[2], prev) && starts_with(v[3], code))) {
            scan->block = entry.block - 1;
            return;
        }
    }
}

void capture_id(ScanState* scan, const SealParameters& params) {
    if (params.idKind == '1' || scan->id_captured) return;
    if (!starts_with(params.idRecordType, scan->type_code)) return;
    const int length = std::clamp<int>(params.idLength, 0, SCAN_ID_VALUE_MAX);
    copy_record_bytes(*scan, params.idOffset, length, scan->id_value);
    scan->id_captured = true;
}

bool condition_holds(const ScanState& scan, const FieldDescription& field) {
    if (field.conditionChar == '0') return true;
    const bool equal = record_byte(scan, field.conditionPosition) ==
                       static_cast<unsigned char>(field.conditionChar);
    return (equal && field.conditionSense == '1') || (!equal && field.conditionSense == '0');
}

int fail_seal(ScanState* scan, ErrorCode code) {
    close_seal(scan, "-------");
    error_code = code;
    return -1;
}

int process_field(ScanState* scan, const FieldDescription& field) {
    const int index = field.offset + scan->adjustment;
    const char kind = field.kind >= 'a' && field.kind <= 'z' ? field.kind - 'a' + 'A' : field.kind;
    const bool sealing = sealing_mode(scan->mode);
    if ((kind == 'S' || kind == 'X') && sealing &&
        seal_field(scan->seal, scan->window, index, field.length) != SEAL_OK) {
        return fail_seal(scan, ERROR_SEAL_COMPUTE);
    }
    if ((kind == 'B' && scan->mode != 'S') || kind == 'X') {
        scan->totals->amount += parse_amount(scan->window, index, field.length);
    }
    return 0;
}

int process_fields(ScanState* scan, const SealParameters& params) {
    for (const FieldDescription& field : params.fieldBlocks[scan->block]) {
        if (field.kind == '\0') return 0;
        if (!starts_with(field.recordType, scan->type_code) || !condition_holds(*scan, field)) {
            continue;
        }
        if (process_field(scan, field) != 0) return -1;
    }
    return 0;
}

// In a record of the ID record type the seal module is closed, and the seal goes into
// the record when its seal field is blank.
int seal_in_record(ScanState* scan, const SealParameters& params) {
    if (params.idKind != '1' || !sealing_mode(scan->mode) ||
        std::strncmp(scan->type_code.text, params.idRecordType, std::strlen(params.idRecordType)) !=
            0) {
        return 0;
    }
    if (close_seal(scan, "xxxxxxx") != SEAL_OK) {
        error_code = ERROR_SEAL_CLOSE;
        return -1;
    }
    scan->seal_placed = true;
    const int start = params.idOffset + scan->adjustment;
    const int record_end = scan->line_end_count + scan->record_length;
    if (start < scan->line_end_count || start + 5 > record_end) return 0;
    if (std::memcmp(scan->window + start, "     ", 5) != 0) return 0;
    const int length =
        std::clamp<int>(params.idLength, 0, std::min(SEAL_TEXT_LENGTH, record_end - start));
    std::memcpy(scan->window + start, scan->seal_buffer, static_cast<std::size_t>(length));
    return 0;
}

}  // namespace

int process_record(ScanState* scan, const SealParameters& params) {
    read_type_code(scan, params);
    switch_record_type(scan, params);
    capture_id(scan, params);
    scan->previous_type_code = scan->type_code;
    if (process_fields(scan, params) != 0) return -1;
    return seal_in_record(scan, params);
}
