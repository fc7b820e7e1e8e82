// The bank's walk over the records of a sealed file: record types, the sealed fields, and
// where the seal stands.
#include "banksim_seal.h"

#include <vector>

#include "banksim_seal_text.h"

namespace {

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

bool condition_holds(const SealFieldRule& f, const std::string& record) {
    if (f.condition == '0') return true;
    const std::string at = record_part(record, f.condition_position, 1);
    const bool equal = !at.empty() && at[0] == f.condition;
    return (equal && f.sense == '1') || (!equal && f.sense == '0');
}

struct SealWalk {
    const SealRules& rules;
    std::string previous_code;
    std::string current_code;
    size_t block = 0;
    std::string fields;  // the sealed bytes so far
    bool sealed_nothing = true;
};

// Finds the record's type and block, then takes its fields of kind S and X.
void walk_record(SealWalk* w, const std::string& record) {
    const SealRules& rules = w->rules;
    if (!rules.blocks[w->block].empty() && !rules.types.empty()) {
        const SealTypeRule& first = rules.types[0];
        const std::string key = record_part(record, first.key_position, first.key_length);
        w->current_code = key.substr(0, key.find('\0'));
    }
    for (const SealTypeRule& t : rules.types) {
        if (t.block < 1 || t.block > SEAL_BLOCKS) break;
        if ((starts_with_code(t.keys[0], w->previous_code) &&
             starts_with_code(t.keys[1], w->current_code)) ||
            (starts_with_code(t.keys[2], w->previous_code) &&
             starts_with_code(t.keys[3], w->current_code))) {
            w->block = static_cast<size_t>(t.block - 1);
            break;
        }
    }
    w->previous_code = w->current_code;
    for (const SealFieldRule& f : rules.blocks[w->block]) {
        if (f.kind != 'S' && f.kind != 'X') continue;
        if (!starts_with_code(f.type, w->current_code) || !condition_holds(f, record)) continue;
        const std::string field = record_part(record, f.position, f.length);
        w->fields += field.substr(0, field.find('\0'));
        w->sealed_nothing = false;
    }
}

}  // namespace

SealVerdict seal_check(const SealRules& rules, const std::string& key, const std::string& data,
                       int record_length, std::string* detail) {
    detail->clear();
    if (record_length < 1 || key.size() != SEAL_KEY_CHARS) return SEAL_VERDICT_FAILED;
    std::vector<std::string> records;
    const auto length = static_cast<size_t>(record_length);
    for (size_t at = 0; at + length <= data.size(); at += length) {
        records.push_back(data.substr(at, length));
    }
    const bool in_data_record = rules.id_kind == '1';
    const bool ends_in_seal_record =
        !records.empty() && !rules.first_text.empty() &&
        record_part(records.back(), rules.first_text_position,
                    static_cast<int>(rules.first_text.size())) == rules.first_text;
    if (!in_data_record && !ends_in_seal_record) return SEAL_VERDICT_MISSING;

    SealWalk walk{rules, "", "", 0, "", true};
    const size_t sealed_records = records.size() - (in_data_record ? 0 : 1);
    for (size_t i = 0; i < sealed_records; ++i) {
        walk_record(&walk, records[i]);
        if (in_data_record && starts_with_code(walk.current_code, rules.id_type)) {
            const std::string seal = seal_text(key, walk.fields, walk.sealed_nothing);
            const std::string expected = record_part(seal, 1, rules.id_length);
            const std::string found = record_part(records[i], rules.id_offset, rules.id_length);
            *detail = "seal " + expected + ", file has " + found;
            return found == expected ? SEAL_VERDICT_RIGHT : SEAL_VERDICT_WRONG;
        }
    }
    if (in_data_record) return SEAL_VERDICT_MISSING;
    const std::string seal = seal_text(key, walk.fields, walk.sealed_nothing);
    const std::string& last = records.back();
    const std::string expected = record_part(seal, 1, rules.seal_length) + "/" +
                                 record_part(seal, rules.seal_length + 1, rules.code_length);
    const std::string found = record_part(last, rules.seal_position + 1, rules.seal_length) + "/" +
                              record_part(last, rules.code_position + 1, rules.code_length);
    *detail = "seal " + expected + ", file has " + found;
    return found == expected ? SEAL_VERDICT_RIGHT : SEAL_VERDICT_WRONG;
}
