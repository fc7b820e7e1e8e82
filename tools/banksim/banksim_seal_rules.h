// The seal rules of a service, as the bank reads them from sandrova.sig, the file the
// customers have too.
//
// The file holds a section per service: a header line whose second word is the service
// code (the first three characters compared, letter case ignored), the template line of
// the seal record, then up to five record type lines ("TYP", block, key position, key
// length, four key values), each followed by up to twenty field lines (record type,
// position, length, condition character, its position, its sense, kind). Words are
// separated by "=", ",", ";", ":", blanks and tabs; "_" stands for a blank in key values
// and the condition character. In the template, quoted text is laid out from position 0
// on and the bracketed keywords SIGILL n, SIGKOD n and ID=kind,type,offset,length place
// the seal, its code and the identification.
#pragma once

#include <array>
#include <string>
#include <vector>

struct SealTypeRule {
    int block = 0;         // 1-based block of field rules for records of this type; 0 ends
    int key_position = 0;  // 1-based
    int key_length = 0;
    std::array<std::string, 4> keys;  // (previous type, this type) twice
};

struct SealFieldRule {
    std::string type;  // record type key the rule applies to
    int position = 0;  // 1-based
    int length = 0;
    char condition = '0';  // "0": no condition, else the character to compare
    int condition_position = 0;
    char sense = '0';  // "1": applies when equal, "0": when different
    char kind = 0;     // "S" and "X" are sealed
};

constexpr int SEAL_BLOCKS = 5;
constexpr int SEAL_BLOCK_RULES = 20;

struct SealRules {
    std::vector<SealTypeRule> types;
    std::array<std::vector<SealFieldRule>, SEAL_BLOCKS> blocks;
    // From the template: the seal and its code in the seal record (0-based positions),
    // or the seal in a data record of id_type at id_offset (1-based) when id_kind is "1".
    int seal_position = 0, seal_length = 0;
    int code_position = 0, code_length = 0;
    char id_kind = 0;
    std::string id_type;
    int id_offset = 0, id_length = 0;
    std::string first_text;       // the first quoted text: marks the seal record
    int first_text_position = 0;  // 1-based
};

// Reads the section of `service` from root/sandrova.sig. Returns 0 with *rules filled (all
// empty when the file has no section for the service), or -1 when the file cannot be read
// or the section is malformed.
int seal_rules_load(const std::string& root, const std::string& service, SealRules* rules);

// Reads the template line into *rules. Returns 0, or -1 when it does not fit a record.
int seal_rules_template(const std::string& line, SealRules* rules);
