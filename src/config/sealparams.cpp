#include "sealparams.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config_text.h"
#include "platform/dos.h"
#include "procinfo.h"
#include "state/session.h"

namespace {

// Longest line of the file, line end not counted.
constexpr int SEAL_LINE_MAX = 98;
constexpr int LINE_WORDS_MAX = SEAL_LINE_MAX / 2 + 1;

// One line as read, with its line feed when it has one.
struct SealLine {
    char text[SEAL_LINE_MAX + 2];
    int length;
    bool too_long;  // more characters followed; they were dropped
};

// A word of a line, terminated; the line feed that ends a line belongs to its last word.
struct LineWords {
    char text[LINE_WORDS_MAX][SEAL_LINE_MAX + 2];
    int length[LINE_WORDS_MAX];
    int count;
};

bool is_separator(char c) {
    return c == '=' || c == ',' || c == ';' || c == ':' || c == ' ' || c == '\t';
}

// Reads one line, keeping at most SEAL_LINE_MAX characters and the line feed. False at
// the end of the file when nothing was read.
bool read_line(DosFile* file, SealLine* line) {
    line->length = 0;
    line->too_long = false;
    int c;
    while ((c = dos_getc(file)) != EOF) {
        if (line->length < SEAL_LINE_MAX || (c == '\n' && line->length == SEAL_LINE_MAX))
            line->text[line->length++] = static_cast<char>(c);
        else
            line->too_long = true;
        if (c == '\n') break;
    }
    line->text[line->length] = '\0';
    return c != EOF || line->length > 0 || line->too_long;
}

void split_words(const SealLine& line, LineWords* words) {
    words->count = 0;
    for (int i = 0; i < line.length;) {
        while (i < line.length && is_separator(line.text[i])) ++i;
        if (i == line.length) break;
        const int start = i;
        while (i < line.length && !is_separator(line.text[i])) ++i;
        const int n = words->count++;
        std::memcpy(words->text[n], line.text + start, static_cast<std::size_t>(i - start));
        words->text[n][i - start] = '\0';
        words->length[n] = i - start;
    }
}

// A line of nothing but separators (and its line end) has no words.
bool has_no_words(const LineWords& words) {
    return words.count == 0 || (words.count == 1 && std::strcmp(words.text[0], "\n") == 0);
}

// The next line that is not a line end alone, split into words; a line of blanks is a
// line (a template of blanks, for one). False at the end of the file.
bool next_line(DosFile* file, SealLine* line, LineWords* words) {
    while (read_line(file, line)) {
        if (std::strcmp(line->text, "\n") == 0) continue;
        split_words(*line, words);
        return true;
    }
    return false;
}

int16_t number_word(const LineWords& words, int i) {
    return config_number(words.text[i], static_cast<std::size_t>(words.length[i]));
}

// The first character of a word, "_" standing for a blank.
char underscore_blank(char c) {
    return c == '_' ? ' ' : c;
}

// A record type line: "TYP", block, key position, key length, four key values.
bool fill_record_type(const LineWords& words, RecordTypeEntry* entry) {
    if (words.count < 4 + SEAL_KEY_VALUES) return false;
    entry->block = number_word(words, 1);
    entry->keyOffset = number_word(words, 2);
    entry->keyLength = number_word(words, 3);
    for (int v = 0; v < SEAL_KEY_VALUES; ++v) {
        const char* value = words.text[4 + v];
        char* kept = entry->keyValues[v];
        std::memset(kept, 0, sizeof entry->keyValues[v]);
        for (int i = 0; i < SEAL_KEY_VALUE_MAX && value[i]; ++i)
            kept[i] = underscore_blank(value[i]);
    }
    return true;
}

// A field line: record type, position, length, condition character, condition position,
// condition sense, kind.
bool fill_field(const LineWords& words, FieldDescription* field) {
    if (words.count < 7) return false;
    std::memset(field->recordType, 0, sizeof field->recordType);
    config_copy_cut(field->recordType, words.text[0], SEAL_RECORD_TYPE_MAX);
    field->offset = number_word(words, 1);
    field->length = number_word(words, 2);
    field->conditionChar = underscore_blank(words.text[3][0]);
    field->conditionPosition = number_word(words, 4);
    field->conditionSense = words.text[5][0];
    field->kind = words.text[6][0];
    return true;
}

bool first_word_is(const LineWords& words, const char* prefix) {
    return words.count > 0 && config_has_prefix(words.text[0], prefix);
}

// Finds the header of the service and reads its section.
int load_section(DosFile* file, const char* service_code, SealParameters* params) {
    SealLine line;
    LineWords words;
    do {
        if (!next_line(file, &line, &words)) return 0;
    } while (words.count < 2 || !config_equal_n(words.text[1], service_code, 3));

    if (!next_line(file, &line, &words) || line.too_long) return -1;
    if (parse_seal_template(line.text, params) != 0) return -1;

    if (!next_line(file, &line, &words) || line.too_long || !first_word_is(words, "TYP")) return -1;
    if (!fill_record_type(words, &params->recordTypes[0])) return -1;
    int types = 1;
    int fields = 0;
    while (next_line(file, &line, &words)) {
        if (first_word_is(words, "APPL")) break;
        if (line.too_long) return -1;
        if (first_word_is(words, "TYP")) {
            if (types == SEAL_RECORD_TYPES) return -1;
            if (!fill_record_type(words, &params->recordTypes[types++])) return -1;
            fields = 0;
            continue;
        }
        if (has_no_words(words)) continue;  // a field line without words describes nothing
        if (fields == SEAL_BLOCK_FIELDS) return -1;
        if (!fill_field(words, &params->fieldBlocks[types - 1][fields++])) return -1;
    }
    return 0;
}

// --- Template ------------------------------------------------------------------------------

// The state of one template parse.
struct TemplateScan {
    const char* at;  // the next character of the line
    int position;    // the running position in the template
    bool quoted;
    bool in_first_text;
    bool first_text_seen;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool group_ended(const TemplateScan& scan) {
    return *scan.at == '\0' || *scan.at == ']';
}

// Skips what is not a digit within the group, then reads a number (0 when the group ends
// first). Large numbers are held at a value no template has room for.
int group_number(TemplateScan* scan) {
    while (!group_ended(*scan) && !is_digit(*scan->at)) ++scan->at;
    int n = 0;
    for (; is_digit(*scan->at); ++scan->at) n = std::min(n * 10 + (*scan->at - '0'), 9999);
    return n;
}

// Reserves n template characters for a placeholder at the running position.
bool reserve(TemplateScan* scan, int n, int16_t* position, int16_t* length) {
    if (scan->position + n > SEAL_TEMPLATE_LENGTH) return false;
    *position = static_cast<int16_t>(scan->position);
    if (length) *length = static_cast<int16_t>(n);
    scan->position += n;
    return true;
}

// The ID placeholder after its keyword: "=", the kind, the record type, the offset in a
// record and the length.
bool parse_id(TemplateScan* scan, SealParameters* params) {
    while (*scan->at == ' ') ++scan->at;
    if (*scan->at == '=') ++scan->at;
    if (group_ended(*scan)) return true;
    params->idKind = *scan->at++;
    while (*scan->at == ',' || *scan->at == ';' || *scan->at == ' ') ++scan->at;
    std::memset(params->idRecordType, 0, sizeof params->idRecordType);
    for (int n = 0; !group_ended(*scan) && !std::strchr(",; ", *scan->at); ++n, ++scan->at) {
        if (n == SEAL_ID_RECORD_TYPE_MAX) return false;
        params->idRecordType[n] = underscore_blank(*scan->at);
    }
    params->idOffset = static_cast<int16_t>(group_number(scan));
    return reserve(scan, group_number(scan), &params->idPosition, &params->idLength);
}

// A bracket group from just after its "[" to the next "]" (left for the caller) or the
// end of the line.
bool parse_group(TemplateScan* scan, SealParameters* params) {
    while (!group_ended(*scan)) {
        if (std::strncmp(scan->at, "SIGILL", 6) == 0) {
            scan->at += 6;
            if (!reserve(scan, group_number(scan), &params->sealPosition, &params->sealLength))
                return false;
        } else if (std::strncmp(scan->at, "SIGKOD", 6) == 0) {
            scan->at += 6;
            if (!reserve(scan, group_number(scan), &params->sealCodePosition,
                         &params->sealCodeLength))
                return false;
        } else if (std::strncmp(scan->at, "ID", 2) == 0) {
            scan->at += 2;
            if (!parse_id(scan, params)) return false;
        } else {
            ++scan->at;
        }
    }
    return true;
}

// Puts one character of a quoted text at the running position.
bool put_character(TemplateScan* scan, char c, SealParameters* params) {
    if (scan->position >= SEAL_TEMPLATE_LENGTH) return false;
    params->sealTemplate[scan->position++] = c;
    if (!scan->in_first_text) return true;
    if (params->firstTextLength == SEAL_FIRST_TEXT_MAX) return false;
    params->firstText[params->firstTextLength++] = c;
    return true;
}

}  // namespace

int parse_seal_template(const char* line, SealParameters* params) {
    std::memset(params->sealTemplate, ' ', SEAL_TEMPLATE_LENGTH);
    params->sealTemplate[SEAL_TEMPLATE_LENGTH] = '\0';
    TemplateScan scan{line, 0, false, false, false};
    while (*scan.at) {
        const char c = *scan.at++;
        if (c == '[') {
            // The first text is what its quotes hold before any group.
            scan.in_first_text = false;
            if (!parse_group(&scan, params)) return -1;
            if (*scan.at == '\0') break;
            ++scan.at;  // the "]" is an ordinary character: copied inside quotes
            if (scan.quoted && !put_character(&scan, ']', params)) return -1;
        } else if (c == '"') {
            scan.quoted = !scan.quoted;
            scan.in_first_text = scan.quoted && !scan.first_text_seen;
            if (scan.in_first_text) {
                scan.first_text_seen = true;
                std::memset(params->firstText, 0, sizeof params->firstText);
                params->firstTextPosition = static_cast<int16_t>(scan.position + 1);
                params->firstTextLength = 0;
            }
        } else if (scan.quoted && !put_character(&scan, underscore_blank(c), params)) {
            return -1;
        }
    }
    return 0;
}

int load_seal_parameters(ProcessingInfo* info) {
    const std::string path = std::string(program_session.home_directory) + "sandrova.sig";
    DosFile* file = dos_fopen(path.c_str(), "r");
    if (!file) return -3;
    const int result = load_section(file, info->serviceCode, &info->sealParameters);
    dos_fclose(file);
    return result;
}
