// Names of mailbox files and the search for the next lower existing number.
#include <cctype>
#include <string>

#include "mailbox.h"
#include "platform/dos.h"
#include "state/session.h"

void split_file_name(const std::string& word, std::string* name, std::string* number) {
    const std::size_t dot = word.find('.');
    *name = word.substr(0, dot);
    *number = dot == std::string::npos ? "" : word.substr(dot + 1);
}

std::string join_file_name(const std::string& name, const std::string& number) {
    return name + "." + number;
}

std::string format_file_number(int number, int coarseness) {
    std::string digits(3, '0');
    for (int i = 2, rest = number; i >= 0; --i, rest /= 10) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    }
    if (coarseness >= 10) digits[2] = '?';
    if (coarseness >= 100) digits[1] = '?';
    return digits;
}

// True when the home directory holds a plain file kind.pattern whose extension is three
// digits. Other names that the wildcards match (brev.01a) are no mailbox files; counting
// them would let a coarse level find what no finer level can, and the search go round.
static bool numbered_file_exists(const char* kind, const std::string& pattern) {
    const std::string wanted = join_file_name(kind, pattern);
    DosFindData found;
    for (int more = dos_find_first((program_session.home_directory + wanted).c_str(),
                                   DOS_ATTR_NORMAL, &found);
         more == 0; more = dos_find_next(&found)) {
        std::string name, number;
        split_file_name(found.name, &name, &number);
        bool digits = number.size() == 3;
        for (char c : number) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) return true;
    }
    return false;
}

int find_previous_file(const char* kind, int start, int coarseness) {
    int candidate = start + 1000;  // its last three digits are the file number
    int m = coarseness;
    for (int misses = 0; misses < 10;) {
        const std::string pattern = format_file_number((candidate % 1000 + 1000) % 1000, m);
        if (numbered_file_exists(kind, pattern)) {
            if (m == 1) return std::stoi(pattern);
            m /= 10;  // look closer at the same place
            misses = 0;
            continue;
        }
        ++misses;
        if (start < 10 && pattern[2] == '0') {
            // Counting down from below 010 has passed 001: go on at 9??.
            m = 100;
            candidate = 2099;
            misses = 0;
        } else if ((m == 1 && pattern[2] == '0') || (m == 10 && pattern[1] == '0')) {
            // The decade (or hundred) is done: go on a level coarser from its bottom.
            candidate += 9 * m;
            m *= 10;
            misses = 0;
        }
        candidate -= m;
    }
    return -1;
}
