#include "cli_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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

// The columns of the table: heading, width (negative: left-aligned; 0: as wide as the
// widest text of the rows) and journal name.
struct Column {
    const char* heading;
    int width;
    const char* name;
};

const Column COLUMNS[] = {
    {"time", -19, "time"},           {"via", -7, "via"},
    {"cmd", -5, "command"},          {"file", 0, "file"},
    {"svc", -3, "service"},          {"sent", 6, "records_sent"},
    {"recv", 6, "records_received"}, {"amount", 12, "amount"},
    {"bank", 5, "bank_count"},       {"mail", 4, "letters"},
    {"result", 6, "result"},
};

using Fields = std::map<std::string, std::string>;

// Characters, not bytes, of UTF-8 text.
std::size_t characters(const std::string& utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string cell(const std::string& text, int width) {
    const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
    const std::string shown = text.size() > w ? text.substr(0, w) : text;
    const std::size_t count = characters(shown);
    const std::string pad(w > count ? w - count : 0, ' ');
    return width < 0 ? shown + pad : pad + shown;
}

// The text of a column in a row: the time without its seconds' fraction and offset, the
// file's base name unless the whole path is asked for.
std::string column_text(const Column& column, const Fields& fields, bool wide) {
    auto found = fields.find(column.name);
    std::string text = found == fields.end() ? "" : found->second;
    if (std::strcmp(column.name, "time") == 0 && text.size() >= 19) {
        text = text.substr(0, 10) + " " + text.substr(11, 8);
    }
    if (std::strcmp(column.name, "file") == 0 && !wide) {
        text.erase(0, text.find_last_of('/') + 1);
    }
    return text;
}

void print_line(const std::string& utf8) {
    std::string line = utf8;
    line.erase(line.find_last_not_of(' ') + 1);
    std::fputs(for_terminal(line).c_str(), stdout);
    std::fputc('\n', stdout);
}

// The rows as a table under its heading; a column of width 0 is as wide as its widest
// text in the whole journal, so that a name is never cut and the table keeps its form
// whatever rows are shown.
void print_table(const std::vector<Fields>& entries, const std::vector<const Fields*>& rows,
                 bool wide) {
    std::vector<int> widths;
    for (const Column& column : COLUMNS) {
        std::size_t width = std::strlen(column.heading);
        if (column.width == 0) {
            for (const Fields& entry : entries) {
                width = std::max(width, characters(column_text(column, entry, wide)));
            }
        }
        widths.push_back(column.width != 0 ? column.width : -static_cast<int>(width));
    }
    std::string heading;
    for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
        heading += cell(COLUMNS[i].heading, widths[i]) + " ";
    }
    print_line(heading + "message");
    for (const Fields* row : rows) {
        std::string line;
        for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
            line += cell(column_text(COLUMNS[i], *row, wide), widths[i]) + " ";
        }
        auto message = row->find("message");
        if (message != row->end()) line += message->second;
        print_line(line);
    }
}

}  // namespace

int cli_journal(const CliOptions& options) {
    const std::string path = std::string(program_session.home_directory) + JOURNAL_FILE;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else if (errno != ENOENT) {  // none: no transfer yet
        cli_report(("sandrova: " + path + ": " + std::strerror(errno)).c_str());
        return EXIT_DISK;
    }
    int skipped = 0;
    const std::vector<std::string> lines = journal_lines(text, &skipped);
    std::vector<Fields> entries(lines.size());
    std::vector<const Fields*> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        journal_parse_line(lines[i], &entries[i]);
        auto time = entries[i].find("time");
        if (!options.since.empty() &&
            (time == entries[i].end() || time->second.substr(0, 10) < options.since)) {
            continue;
        }
        if (options.json) {
            // The journal's own lines, as they stand: one JSON object a line.
            std::fputs((lines[i] + "\n").c_str(), stdout);
        } else {
            rows.push_back(&entries[i]);
        }
    }
    if (!options.json) print_table(entries, rows, options.wide);
    std::fflush(stdout);
    if (skipped > 0) {
        cli_report(("sandrova: " + std::to_string(skipped) + " damaged line(s) of " + path +
                    " passed over")
                       .c_str());
    }
    return 0;
}
