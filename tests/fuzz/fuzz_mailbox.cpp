// Any mailbox in the home directory: the index sandrova.ndx and a letter and a report file
// of any content, numbers and form, taken from the input (a flags byte, the numbers of the
// two files, the index's length and bytes, then the files' bytes). Listing gives 0, -3 or
// -6 with every slot cut at its width; each listed name leads to an existing file; adding
// a line gives 0, -1 or -3, and after an added line the mailbox lists again.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/mailbox.h"
#include "fuzz_config_home.h"
#include "platform/dos.h"

namespace {

constexpr int WIDTH = MAILBOX_SLOT_WIDTH;

struct Slots {
    char cells[MAILBOX_SLOTS][WIDTH + 1];
    char* rows[MAILBOX_SLOTS];
    Slots() {
        for (int i = 0; i < MAILBOX_SLOTS; ++i) {
            std::memset(cells[i], ' ', WIDTH);
            cells[i][WIDTH] = '\0';
            rows[i] = cells[i];
        }
    }
};

// Lists the mailbox and checks every listed name; returns the result of the list.
int list_and_check() {
    Slots slots;
    const int listed = mailbox_list(slots.rows, MAILBOX_SLOTS, WIDTH);
    fuzz_require(listed == 0 || listed == -3 || listed == -6);
    for (char* row : slots.rows) {
        fuzz_require(std::strlen(row) == WIDTH);
        const std::string word(row, std::strcspn(row, " "));
        if (word.empty()) continue;
        char path[512];
        fuzz_require(listed == 0);
        fuzz_require(mailbox_file_path(word.c_str(), path, sizeof path) == 0);
        std::string resolved;  // names are found whatever their letter case
        fuzz_require(dos_resolve_path(path, &resolved) == 0);
        fuzz_require(std::filesystem::is_regular_file(resolved));
    }
    return listed;
}

std::string number_text(uint8_t a, uint8_t b) {
    const int number = (a << 8 | b) % 1000;  // 000 too: no file of the mailbox
    char text[4];
    std::snprintf(text, sizeof text, "%03d", number);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEADER = 6;
    if (size < HEADER) return 0;
    fuzz_clear_home();
    const uint8_t flags = data[0];
    const std::string letter = (flags & 2 ? "BREV." : "brev.") + number_text(data[1], data[2]);
    const std::string report = "avst." + number_text(data[3], data[2]);
    const size_t index_length = std::min<size_t>(data[4], size - HEADER);
    const uint8_t* index = data + HEADER;
    const uint8_t* rest = index + index_length;
    const size_t rest_length = size - HEADER - index_length;

    if (!(flags & 1)) fuzz_write("sandrova.ndx", index, index_length);
    fuzz_write(letter.c_str(), rest, rest_length);
    if (flags & 4) {
        std::filesystem::create_directory(fuzz_home() + report);  // a directory, not a file
    } else {
        fuzz_write(report.c_str(), rest, rest_length / 2);
    }

    list_and_check();
    const int limit = 1 + data[5] % 12;
    const int length = static_cast<int>(std::min<size_t>(rest_length, 76));
    const char* text = reinterpret_cast<const char*>(rest);
    const int added = mailbox_add(flags & 8 ? "avst" : "Brev", text, length, limit);
    fuzz_require(added == 0 || added == -1 || added == -3);
    if (added == 0) fuzz_require(list_and_check() == 0);
    fuzz_require(mailbox_add("post", text, length, limit) == -4);
    return 0;
}
