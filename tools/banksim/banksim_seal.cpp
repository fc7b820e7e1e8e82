// The bank's walk over the records of a sealed file: record types, the sealed fields, and
// where the seal stands.
#include "banksim_seal.h"

#include <cstring>
#include <vector>

#include "config/procinfo.h"
#include "data/seal.h"
#include "state/session.h"

namespace {

// A text of the parameters or of a record up to its first zero byte.
std::string c_text(const char* text, size_t room) {
    return std::string(text, strnlen(text, room));
}

// The bytes of a record at the 1-based position, as many as fit (none outside it).
std::string record_part(const std::string& record, int position, int length) {
    if (position < 1 || length < 1 || static_cast<size_t>(position) > record.size()) return "";
    return record.substr(static_cast<size_t>(position - 1), static_cast<size_t>(length));
}

// A key value or record-type text matches a code when its first code-length characters
// are the code; an empty code matches everything.
bool starts_with_code(const std::string& text, const std::string& code) {
    return text.compare(0, code.size(), code) == 0 && text.size() >= code.size();
}

bool condition_holds(const FieldDescription& f, const std::string& record) {
    if (f.conditionChar == '0') return true;
    const std::string at = record_part(record, f.conditionPosition, 1);
    const bool equal = !at.empty() && at[0] == f.conditionChar;
    return (equal && f.conditionSense == '1') || (!equal && f.conditionSense == '0');
}

struct SealWalk {
    const SealParameters& params;
    std::string previous_code;
    std::string current_code;
    int block = 0;
};

// Finds the record's type and block, then seals its fields of kind S and X. Returns 0, or
// the seal module's refusal.
int walk_record(SealWalk* w, const std::string& record) {
    const SealParameters& p = w->params;
    const RecordTypeEntry& first = p.recordTypes[0];
    if (p.fieldBlocks[w->block][0].kind != '\0') {
        const std::string key = record_part(record, first.keyOffset, first.keyLength);
        w->current_code = key.substr(0, key.find('\0'));
    }
    for (const RecordTypeEntry& e : p.recordTypes) {
        if (e.block < 1 || e.block > SEAL_FIELD_BLOCKS) break;
        const auto value = [&e](int i) { return c_text(e.keyValues[i], SEAL_KEY_VALUE_MAX + 1); };
        if ((starts_with_code(value(0), w->previous_code) &&
             starts_with_code(value(1), w->current_code)) ||
            (starts_with_code(value(2), w->previous_code) &&
             starts_with_code(value(3), w->current_code))) {
            w->block = e.block - 1;
            break;
        }
    }
    w->previous_code = w->current_code;
    for (const FieldDescription& f : p.fieldBlocks[w->block]) {
        if (f.kind == '\0') break;
        if (f.kind != 'S' && f.kind != 'X') continue;
        const std::string type = c_text(f.recordType, SEAL_RECORD_TYPE_MAX + 1);
        if (!starts_with_code(type, w->current_code) || !condition_holds(f, record)) continue;
        std::string field = record_part(record, f.offset, f.length);
        field = field.substr(0, field.find('\0'));
        const int status = seal_module(SEAL_DATA, static_cast<int>(field.size()), field.data());
        if (status != SEAL_OK) return status;
    }
    return 0;
}

std::string close_seal() {
    char text[SEAL_TEXT_LENGTH + 1] = "xxxxxxx";
    seal_module(SEAL_CLOSE, SEAL_MASK_LENGTH, text);
    return std::string(text, SEAL_TEXT_LENGTH);
}

}  // namespace

int seal_parameters_load(const std::string& root, const std::string& service,
                         SealParameters* params) {
    // The loader reads sandrova.sig of the home directory: lend it the data folder.
    const std::string folder = root.empty() || root.back() == '/' ? root : root + "/";
    if (folder.size() > HOME_DIRECTORY_MAX || service.size() > SERVICE_CODE_MAX) return -1;
    char saved[HOME_DIRECTORY_MAX + 1];
    std::memcpy(saved, home_directory, sizeof saved);
    std::memset(home_directory, 0, sizeof home_directory);
    folder.copy(home_directory, HOME_DIRECTORY_MAX);
    ProcessingInfo info;
    processing_info_clear(&info);
    service.copy(info.serviceCode, SERVICE_CODE_MAX);
    const int status = load_seal_parameters(&info);
    std::memcpy(home_directory, saved, sizeof saved);
    if (status != 0) return -1;
    *params = info.sealParameters;
    return 0;
}

SealVerdict seal_check(const SealParameters& params, const std::string& key,
                       const std::string& data, int record_length, std::string* detail) {
    detail->clear();
    if (record_length < 1 || key.size() != SEAL_KEY_LENGTH) return SEAL_VERDICT_FAILED;
    std::vector<std::string> records;
    const auto length = static_cast<size_t>(record_length);
    for (size_t at = 0; at + length <= data.size(); at += length) {
        records.push_back(data.substr(at, length));
    }
    const bool in_data_record = params.idKind == '1';
    const std::string first_text = c_text(params.firstText, SEAL_FIRST_TEXT_MAX + 1);
    const bool ends_in_seal_record =
        !records.empty() && !first_text.empty() &&
        record_part(records.back(), params.firstTextPosition, params.firstTextLength) == first_text;
    if (!in_data_record && !ends_in_seal_record) return SEAL_VERDICT_MISSING;

    char key_text[SEAL_KEY_LENGTH + 1] = {};
    key.copy(key_text, SEAL_KEY_LENGTH);
    if (seal_module(SEAL_OPEN, SEAL_KEY_LENGTH, key_text) != SEAL_OK) {
        std::memset(key_text, 0, sizeof key_text);
        return SEAL_VERDICT_FAILED;
    }
    std::memset(key_text, 0, sizeof key_text);

    const std::string id_type = c_text(params.idRecordType, SEAL_ID_RECORD_TYPE_MAX + 1);
    SealWalk walk{params, "", "", 0};
    const size_t sealed_records = records.size() - (in_data_record ? 0 : 1);
    for (size_t i = 0; i < sealed_records; ++i) {
        if (walk_record(&walk, records[i]) != 0) {
            close_seal();
            return SEAL_VERDICT_FAILED;
        }
        if (in_data_record && starts_with_code(walk.current_code, id_type)) {
            const std::string seal = close_seal();
            const std::string expected = record_part(seal, 1, params.idLength);
            const std::string found = record_part(records[i], params.idOffset, params.idLength);
            *detail = "seal " + expected + ", file has " + found;
            return found == expected ? SEAL_VERDICT_RIGHT : SEAL_VERDICT_WRONG;
        }
    }
    const std::string seal = close_seal();
    if (in_data_record) return SEAL_VERDICT_MISSING;
    const std::string& last = records.back();
    const std::string expected = record_part(seal, 1, params.sealLength) + "/" +
                                 record_part(seal, params.sealLength + 1, params.sealCodeLength);
    const std::string found = record_part(last, params.sealPosition + 1, params.sealLength) + "/" +
                              record_part(last, params.sealCodePosition + 1, params.sealCodeLength);
    *detail = "seal " + expected + ", file has " + found;
    return found == expected ? SEAL_VERDICT_RIGHT : SEAL_VERDICT_WRONG;
}
