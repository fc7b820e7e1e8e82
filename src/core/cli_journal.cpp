#include "cli_journal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli_exit.h"
#include "cli_face.h"
#include "journal.h"
#include "journal_read.h"
#include "platform/cp437.h"
#include "state/session.h"

namespace {

constexpr int EXIT_DISK = EXIT_ERROR_BASE + 3;

// UTF-8 text as the terminal writes it.
std::string for_terminal(const std::string& utf8) {
    std::string bytes;
    for (std::size_t i = 0, length = 1; i < utf8.size(); i += length) {
        const long c = cp437::decode_utf8(utf8.data(), utf8.size(), i, &length);
        const int b = c < 0 ? '?' : cp437::from_unicode(static_cast<char32_t>(c));
        if (c < 0) length = 1;
        bytes += static_cast<char>(b < 0x20 ? '?' : b);
    }
    return cp437::to_locale(bytes.c_str());
}

// The columns of the table: heading, width (negative: left-aligned) and journal name.
struct Column {
    const char* heading;
    int width;
    const char* name;
};

const Column COLUMNS[] = {
    {"time", -19, "time"},           {"via", -7, "via"},       {"cmd", -5, "command"},
    {"file", -16, "file"},           {"svc", -3, "service"},   {"sent", 6, "records_sent"},
    {"recv", 6, "records_received"}, {"amount", 12, "amount"}, {"bank", 5, "bank_count"},
    {"mail", 4, "letters"},          {"result", 6, "result"},
};

std::string cell(const std::string& text, int width) {
    const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
    std::string shown = text.size() > w ? text.substr(0, w) : text;
    // Count characters, not bytes, for the padding.
    std::size_t characters = 0;
    for (const char c : shown) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const std::string pad(w > characters ? w - characters : 0, ' ');
    return width < 0 ? shown + pad : pad + shown;
}

void print_row(const std::map<std::string, std::string>& fields) {
    std::string row;
    for (const Column& column : COLUMNS) {
        auto found = fields.find(column.name);
        std::string text = found == fields.end() ? "" : found->second;
        if (std::strcmp(column.name, "time") == 0 && text.size() >= 19) {
            text = text.substr(0, 10) + " " + text.substr(11, 8);
        }
        row += cell(text, column.width) + " ";
    }
    auto message = fields.find("message");
    if (message != fields.end()) row += message->second;
    row.erase(row.find_last_not_of(' ') + 1);
    std::fputs(for_terminal(row).c_str(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int cli_journal(const std::string& since) {
    const std::string path = std::string(program_session.home_directory) + JOURNAL_FILE;
    std::string heading;
    for (const Column& column : COLUMNS) heading += cell(column.heading, column.width) + " ";
    std::fputs((heading + "message").c_str(), stdout);
    std::fputc('\n', stdout);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fflush(stdout);
        if (errno == ENOENT) return 0;  // no transfer yet
        cli_report(("sandrova: " + path + ": " + std::strerror(errno)).c_str());
        return EXIT_DISK;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    int skipped = 0;
    const auto entries = journal_entries(text, &skipped);
    for (const auto& fields : entries) {
        auto time = fields.find("time");
        if (!since.empty() && (time == fields.end() || time->second.substr(0, 10) < since))
            continue;
        print_row(fields);
    }
    std::fflush(stdout);
    if (skipped > 0) {
        cli_report(("sandrova: " + std::to_string(skipped) + " damaged line(s) of " + path +
                    " passed over")
                       .c_str());
    }
    return 0;
}
