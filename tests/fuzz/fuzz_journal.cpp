// Any bytes as the journal: reading it never fails, and every line it takes is a flat
// object whose entries survive being written as a journal line again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/journal.h"
#include "core/journal_read.h"

static void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_journal: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int skipped = -1;
    const auto entries = journal_entries(text, &skipped);
    require(skipped >= 0 && entries.size() + static_cast<std::size_t>(skipped) <= size,
            "more lines than the text holds");
    for (const auto& fields : entries) {
        for (const auto& [name, value] : fields) {
            std::map<std::string, std::string> again;
            const std::string line = "{" + json_string(name) + ":" + json_string(value) + "}";
            require(journal_parse_line(line, &again) && again.at(name) == value,
                    "a string does not read back");
        }
    }
    return 0;
}
