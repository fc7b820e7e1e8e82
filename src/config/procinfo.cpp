#include "procinfo.h"

#include <cstring>
#include <string>

#include "config_text.h"
#include "platform/dos.h"
#include "state/settings.h"

ProcessingInfo processing_info;

namespace {

constexpr int WORD_MAX = 99;

struct Word {
    char text[WORD_MAX + 1];
    int length;
};

bool is_white_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the next word of the file, keeping its first WORD_MAX characters (the rest of a
// longer word is dropped). False at the end of the file.
bool read_word(DosFile* file, Word* word) {
    int c;
    do c = dos_getc(file);
    while (is_white_space(c));
    if (c == EOF) return false;
    word->length = 0;
    for (; c != EOF && !is_white_space(c); c = dos_getc(file))
        if (word->length < WORD_MAX) word->text[word->length++] = static_cast<char>(c);
    word->text[word->length] = '\0';
    return true;
}

bool word_equals(const Word& word, const std::string& name) {
    return static_cast<std::size_t>(word.length) == name.size() &&
           config_equal_n(word.text, name.c_str(), name.size());
}

bool is_sealed_kind(char kind) {
    return config_upper(static_cast<unsigned char>(kind)) == 'S' ||
           config_upper(static_cast<unsigned char>(kind)) == 'X';
}

// The fields one entry gives the ProcessingInfo.
struct Entry {
    char serviceCode[SERVICE_CODE_MAX + 1];
    int16_t recordLength;
    char directionLetter;
    char kindLetter;
    char serviceParameter[SERVICE_PARAMETER_LENGTH + 1];
};

// Reads the words of an entry after its name. False when the file ends before the entry
// is whole; such an entry counts as no match.
bool read_entry(DosFile* file, Entry* entry) {
    Word words[4];
    for (Word& word : words)
        if (!read_word(file, &word)) return false;
    *entry = {};
    config_copy_cut(entry->serviceCode, words[0].text, SERVICE_CODE_MAX);
    entry->recordLength = config_number(words[1].text, static_cast<std::size_t>(words[1].length));
    entry->directionLetter = words[2].text[0];
    entry->kindLetter = words[3].text[0];
    if (entry->kindLetter != 'S' && entry->kindLetter != 's') {
        std::memset(entry->serviceParameter, ' ', SERVICE_PARAMETER_LENGTH);
        return true;
    }
    Word parameter;
    if (!read_word(file, &parameter)) return false;
    config_copy_cut(entry->serviceParameter, parameter.text, SERVICE_PARAMETER_LENGTH);
    return true;
}

void take_entry(const Entry& entry, ProcessingInfo* info) {
    std::memcpy(info->serviceCode, entry.serviceCode, sizeof info->serviceCode);
    info->recordLength = entry.recordLength;
    info->directionLetter[0] = entry.directionLetter;
    info->directionLetter[1] = '\0';
    info->kindLetter[0] = entry.kindLetter;
    info->kindLetter[1] = '\0';
    std::memcpy(info->serviceParameter, entry.serviceParameter, sizeof info->serviceParameter);
}

}  // namespace

void processing_info_clear(ProcessingInfo* info) {
    std::memset(info, 0, sizeof *info);
}

int load_processing_info(const char* file_name, char* transfer_file_name, ProcessingInfo* info) {
    if (char* blank = std::strchr(transfer_file_name, ' ')) *blank = '\0';
    const DosPathParts parts = dos_split_path(transfer_file_name);
    const std::string full_name = parts.name + parts.extension;

    DosFile* file = dos_fopen(file_name, "r");
    if (!file) return -3;
    int result = PROCESSING_INFO_NO_ENTRY;
    Word word;
    Entry entry;
    while (read_word(file, &word)) {
        // Every word is a possible name, the words of entries not taken included.
        if (word_equals(word, full_name)) {
            if (read_entry(file, &entry)) {
                take_entry(entry, info);
                result = 0;
            }
            break;
        }
        if (word.length <= 8 && word_equals(word, parts.name) && read_entry(file, &entry)) {
            take_entry(entry, info);
            result = 0;
        }
    }
    dos_fclose(file);

    // Without a seal date a sealed kind cannot be sealed; it is sent as an ordinary file.
    if (settings.sigilldatum[0] == ' ' && is_sealed_kind(info->kindLetter[0]))
        std::strcpy(info->kindLetter, "A");
    return result;
}
