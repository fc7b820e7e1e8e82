// The seal parameters of a service: the record types of its data files, the fields of each
// record type that go into the seal or the amount totals, and the template of the seal
// record that carries the seal. Loaded from the seal parameter file sandrova.sig of the
// home directory into the ProcessingInfo of the transfer.
#pragma once

#include <cstdint>

constexpr int SEAL_RECORD_TYPES = 5;     // record type lines of one section
constexpr int SEAL_FIELD_BLOCKS = 5;     // one block of field lines per record type line
constexpr int SEAL_BLOCK_FIELDS = 20;    // field lines of one block
constexpr int SEAL_KEY_VALUES = 4;       // key values of a record type line
constexpr int SEAL_KEY_VALUE_MAX = 4;    // characters kept of a key value
constexpr int SEAL_RECORD_TYPE_MAX = 6;  // characters kept of a field line's record type
constexpr int SEAL_ID_RECORD_TYPE_MAX = 5;
constexpr int SEAL_TEMPLATE_LENGTH = 255;
constexpr int SEAL_FIRST_TEXT_MAX = 39;

// One record type line. An entry whose block is 0 is empty and ends the list.
struct RecordTypeEntry {
    int16_t block;      // 1-based number of the field block for records of this type
    int16_t keyOffset;  // 1-based position of the record-type key in a record
    int16_t keyLength;
    char keyValues[SEAL_KEY_VALUES][SEAL_KEY_VALUE_MAX + 1];  // used in pairs (1, 2), (3, 4)
};

// One field line. A zero kind marks an empty slot and ends the block.
struct FieldDescription {
    char recordType[SEAL_RECORD_TYPE_MAX + 1];  // always terminated
    int16_t offset;                             // 1-based position of the field in a record
    int16_t length;
    char conditionChar;  // '0': the line applies without condition
    int16_t conditionPosition;
    char conditionSense;  // '1': applies when equal, '0': when different
    char kind;
};

// Every text is terminated, also when it fills its room.
struct SealParameters {
    RecordTypeEntry recordTypes[SEAL_RECORD_TYPES];
    FieldDescription fieldBlocks[SEAL_FIELD_BLOCKS][SEAL_BLOCK_FIELDS];
    char idKind;
    char idRecordType[SEAL_ID_RECORD_TYPE_MAX + 1];
    int16_t idOffset;    // 1-based position of the ID value in a record
    int16_t idPosition;  // 0-based positions in sealTemplate
    int16_t sealPosition;
    int16_t sealCodePosition;
    int16_t idLength;
    int16_t sealLength;
    int16_t sealCodeLength;
    char sealTemplate[SEAL_TEMPLATE_LENGTH + 1];  // blanks where nothing is placed
    int16_t firstTextPosition;                    // 1-based
    int16_t firstTextLength;
    char firstText[SEAL_FIRST_TEXT_MAX + 1];
};

struct ProcessingInfo;

// Loads the section of info->serviceCode from program_session.home_directory + "sandrova.sig" into
// info->sealParameters, which the caller has cleared. Returns 0 when the section was
// loaded or the file has none for the service (the parameters then stay as they were);
// -1 when the section is malformed (the parameters are then partly filled and must not be
// used); -3 when the file cannot be opened. Sets no error_code.
int load_seal_parameters(ProcessingInfo* info);

// Fills the template fields of params (idKind to firstText) from a template line: first
// blanks the whole sealTemplate, then lays out the quoted texts and the SIGILL, SIGKOD
// and ID placeholders of its bracket groups. Fields of placeholders the line lacks keep
// their values (zero after a clear). Returns 0, or -1 when the template runs past 255
// characters, the first quoted text past 39 or the ID text past 5 (params then partly
// filled). The other fields of params stay unchanged.
int parse_seal_template(const char* line, SealParameters* params);
