/*
 * Turns a JournalEntry into one line of JSON and appends it to the journal. Texts go from code
 * page 437 to UTF-8 and then through json_string, while small helpers put the names in front.
 * journal_line joins the finished fields, and journal_append hands the whole line over in one
 * call.
 */
#include "journal.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/private_file.h"

std::string utf8_of_cp437(const std::string& text) {
    std::string out;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        cp437::append_utf8(out, c < 0x20 ? c : cp437::unicode_of[c]);
    }
    return out;
}

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (const char byte : utf8) {
        // Unsigned, because a UTF-8 byte such as 0xC3 would be negative where char is signed and
        // would then be escaped as a control character.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string text_field(const char* name, const std::string& cp437_text) {
    return std::string("\"") + name + "\":" + json_string(utf8_of_cp437(cp437_text));
}

std::string text_list_field(const char* name, const std::vector<std::string>& cp437_texts) {
    std::string list;
    for (const std::string& text : cp437_texts) {
        // The test for an empty list is enough to place the commas, because even an empty text
        // adds its two quotes.
        if (!list.empty()) list += ',';
        list += json_string(utf8_of_cp437(text));
    }
    return std::string("\"") + name + "\":[" + list + "]";
}

std::string number_field(const char* name, const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::string("\"") + name + "\":" + text;
}

}  // namespace

std::string journal_line(const JournalEntry& e) {
    // An amount, seal or bank count that does not exist is written as null, so that an amount of
    // 0.00 or a count of 0 stays distinct from none.
    const std::string fields[] = {
        "\"time\":" + json_string(e.time),
        number_field("duration_s", "%.1f", e.duration_s),
        "\"via\":" + json_string(e.via),
        "\"command\":" + json_string(e.command),
        text_field("file", e.file),
        text_field("service", e.service),
        text_field("kind", e.kind),
        number_field("attempt", "%.0f", e.attempt),
        number_field("records_sent", "%.0f", e.records_sent),
        number_field("records_received", "%.0f", e.records_received),
        e.amount_shown ? number_field("amount", "%.2f", e.amount) : "\"amount\":null",
        e.seal.empty() ? "\"seal\":null" : text_field("seal", e.seal),
        e.bank_count < 0 ? "\"bank_count\":null"
                         : number_field("bank_count", "%.0f", static_cast<double>(e.bank_count)),
        number_field("letters", "%.0f", e.letters),
        std::string("\"nothing_waiting\":") + (e.nothing_waiting ? "true" : "false"),
        text_list_field("warnings", e.warnings),
        number_field("result", "%.0f", e.result),
        text_field("message", e.message),
    };
    // Appended piece by piece: GCC 12 takes "," + a temporary string for an overlapping
    // copy at -O3.
    std::string line = "{";
    for (const std::string& field : fields) {
        // Size 1 is the opening brace alone, so the first field gets no comma.
        if (line.size() > 1) line += ',';
        line += field;
    }
    line += "}\n";
    return line;
}

int journal_append(const std::string& home, const JournalEntry& entry) {
    const std::string path = home + JOURNAL_FILE;
    const std::string line = journal_line(entry);
    return private_file_append_line(path.c_str(), line.data(), line.size());
}
