// Adding lines to the mailbox, listing it, and finding a listed file.
#include "mailbox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "config/config_text.h"
#include "platform/dos.h"
#include "state/session.h"

namespace {

// The kinds in the order of the index: letters, then reconciliation reports.
constexpr const char* KINDS[] = {"brev", "avst"};
constexpr int KIND_COUNT = 2;
constexpr int KIND_AVST = 1;
constexpr int KIND_BREV = 0;
constexpr const char* INDEX_FILE = MAILBOX_INDEX_FILE;
constexpr int LAST_NUMBER = 999;
constexpr std::size_t INDEX_WORD_MAX = 99;

// The current file number of each kind.
struct MailboxIndex {
    int numbers[KIND_COUNT];
};

int kind_of(const char* name) {
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        if (config_equal_n(name, KINDS[kind], 4)) return kind;
    }
    return -1;
}

std::string home_path(const std::string& name) {
    return program_session.home_directory + name;
}

std::string mailbox_file(int kind, int number) {
    return home_path(join_file_name(KINDS[kind], format_file_number(number, 1)));
}

// The next white-space separated word of the stream (at most INDEX_WORD_MAX characters
// kept), or "" at the end.
std::string read_word(DosFile* file) {
    std::string word;
    int c = dos_getc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = dos_getc(file);
    for (; c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r'; c = dos_getc(file)) {
        if (word.size() < INDEX_WORD_MAX) word += static_cast<char>(c);
    }
    return word;
}

// The number of an index word name.NNN: 1..999, or -1 when the word is no such entry.
int entry_number(const std::string& word) {
    std::string name, number;
    split_file_name(word, &name, &number);
    if (number.empty() || number.size() > 3) return -1;
    int value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= LAST_NUMBER ? value : -1;
}

// Reads the index, creating it as brev.001 avst.001 when there is none. 0 or -3.
int read_index(MailboxIndex* index) {
    const std::string path = home_path(INDEX_FILE);
    DosFile* file = dos_fopen(path.c_str(), "r");
    if (!file) {
        if (dos_exists(path.c_str())) return -3;
        DosFile* created = dos_fopen(path.c_str(), "w");
        if (!created) return -3;
        const bool written = dos_fputs("brev.001\navst.001", created) >= 0;
        if (dos_fclose(created) != 0 || !written) return -3;
        *index = {{1, 1}};
        return 0;
    }
    for (int& number : index->numbers) number = entry_number(read_word(file));
    dos_fclose(file);
    return index->numbers[KIND_BREV] > 0 && index->numbers[KIND_AVST] > 0 ? 0 : -3;
}

// Rewrites the index. 0, -3 (cannot open) or -1 (a write failed; the old index stays).
int write_index(const MailboxIndex& index) {
    DosFile* file = dos_fopen(home_path(INDEX_FILE).c_str(), "w");
    if (!file) return -3;
    bool written = true;
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        const std::string number = format_file_number(index.numbers[kind], 1);
        written = written && dos_fprintf(file, "%s.%s\n", KINDS[kind], number.c_str()) >= 0;
    }
    return dos_fclose(file) == 0 && written ? 0 : -1;
}

// The newline characters of a file; 0 when it cannot be read.
int count_lines(const std::string& path) {
    DosFile* file = dos_fopen(path.c_str(), "r");
    if (!file) return 0;
    int lines = 0;
    for (int c; (c = dos_getc(file)) != EOF;) lines += c == '\n';
    dos_fclose(file);
    return lines;
}

// Lists the files of one kind, newest first, into the slots first, first +- 1, ... up to
// last, and stops early when the search comes round to the name of slot `first` again.
// Returns how many were listed.
int list_kind(int kind, int number, char* const* slots, int first, int last, int width) {
    const int step = first <= last ? 1 : -1;
    int coarseness = 1;
    int listed = 0;
    for (int slot = first; slot != last + step; slot += step) {
        const int found = find_previous_file(KINDS[kind], number, coarseness);
        if (found < 0) break;
        const std::string name = join_file_name(KINDS[kind], format_file_number(found, 1));
        if (config_equal_n(name.c_str(), slots[first], name.size())) break;
        std::memcpy(slots[slot], name.data(),
                    std::min(name.size(), static_cast<std::size_t>(width)));
        ++listed;
        // Next to the number asked for, a file is looked for closely; after a gap the
        // search starts coarse.
        coarseness = found == number ? 1 : 100;
        number = found > 1 ? found - 1 : LAST_NUMBER;
    }
    return listed;
}

}  // namespace

int mailbox_add(const char* kind_name, const char* text, int length, int line_limit) {
    const int kind = kind_of(kind_name);
    if (kind < 0) return -4;
    MailboxIndex index;
    if (read_index(&index) != 0) return -3;

    int& number = index.numbers[kind];
    int lines = count_lines(mailbox_file(kind, number));
    const char* mode = "a";
    if (lines >= line_limit) {
        number = number < LAST_NUMBER ? number + 1 : 1;
        if (const int result = write_index(index); result != 0) return result;
        mode = "w";  // a file reached again after 999 is emptied
        lines = 0;
    }
    DosFile* file = dos_fopen(mailbox_file(kind, number).c_str(), mode);
    if (!file) return -3;
    bool written = true;
    if (lines == 0) {
        const std::string name = join_file_name(KINDS[kind], format_file_number(number, 1));
        written = dos_fprintf(file, "%26s* * *   %s   * * * \n", "", name.c_str()) >= 0;
    }
    const auto size = static_cast<std::size_t>(std::max(length, 0));
    written = written && dos_fwrite(text, size, file) == size && dos_putc('\n', file) != EOF;
    if (dos_fclose(file) != 0 || !written) return -1;
    return 0;
}

int mailbox_list(char* const* slots, int slot_count, int width) {
    MailboxIndex index;
    if (read_index(&index) != 0) return -3;
    const int reports =
        list_kind(KIND_AVST, index.numbers[KIND_AVST], slots, 0, slot_count - 1, width);
    const int lowest = std::max(0, std::min(reports, slot_count - 2));
    const int letters =
        list_kind(KIND_BREV, index.numbers[KIND_BREV], slots, slot_count - 1, lowest, width);
    for (int slot = 0; slot < slot_count; ++slot) slots[slot][width] = '\0';
    return reports + letters == 0 ? -6 : 0;
}

int mailbox_file_path(const char* name, char* path, std::size_t path_size) {
    const std::string full = home_path(name);
    DosFindData found;
    // The search also refuses names with wildcards or directories: only a file of exactly
    // this name (any letter case) in the home directory counts.
    if (dos_find_first(full.c_str(), DOS_ATTR_NORMAL, &found) != 0 ||
        !config_equal_n(found.name.c_str(), name, found.name.size() + 1) ||
        full.size() >= path_size) {
        return -4;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}
