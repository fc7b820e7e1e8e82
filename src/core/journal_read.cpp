/*
 * Parses journal text with a small hand-written reader for the flat objects that journal_line
 * writes: strings, lists of strings and plain values, but no nested objects. The read functions
 * share one Reader, whose position only moves forward, and a false from one of them ends the parse
 * of that line. journal_parse_line builds on them, journal_lines uses it to pick out the whole
 * lines, and journal_entries parses those again into maps.
 */
#include "journal_read.h"

#include <cctype>
#include <utility>

#include "platform/cp437.h"

namespace {

// The text is held by reference, so it must outlive the Reader.
struct Reader {
    const std::string& text;
    std::size_t at = 0;

    void skip_blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    // Blanks are skipped even when the character does not match; the position then stands at the
    // character that did not fit, so that another take can try it.
    bool take(char c) {
        skip_blanks();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A JSON string at the reader (its opening quote next) into out, as UTF-8.
bool read_string(Reader* r, std::string* out) {
    if (!r->take('"')) return false;
    out->clear();
    while (r->at < r->text.size()) {
        const char c = r->text[r->at++];
        if (c == '"') return true;
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (r->at >= r->text.size()) return false;
        const char e = r->text[r->at++];
        switch (e) {
            case '"':
            case '\\':
            case '/':
                *out += e;
                break;
            case 'n':
                *out += '\n';
                break;
            case 't':
                *out += '\t';
                break;
            case 'r':
                *out += '\r';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'u': {
                // Checked before the loop, which reads four characters without looking at the end
                // of the text.
                if (r->at + 4 > r->text.size()) return false;
                long code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int v = hex_value(r->text[r->at++]);
                    if (v < 0) return false;
                    code = code * 16 + v;
                }
                cp437::append_utf8(*out, static_cast<char32_t>(code));
                break;
            }
            default:
                return false;
        }
    }
    return false;
}

// A number, true, false or null at the reader, as text ("" for null).
bool read_plain(Reader* r, std::string* out) {
    r->skip_blanks();
    const std::size_t start = r->at;
    while (r->at < r->text.size() &&
           (std::isalnum(static_cast<unsigned char>(r->text[r->at])) || r->text[r->at] == '-' ||
            r->text[r->at] == '+' || r->text[r->at] == '.')) {
        ++r->at;
    }
    if (r->at == start) return false;
    *out = r->text.substr(start, r->at - start);
    // Only the bare word becomes empty; a quoted "null" goes through read_string and keeps its
    // text.
    if (*out == "null") out->clear();
    return true;
}

// A list of strings at the reader (its opening bracket next), the strings joined by line
// feeds into out ("" for an empty list).
bool read_string_list(Reader* r, std::string* out) {
    if (!r->take('[')) return false;
    out->clear();
    if (r->take(']')) return true;
    std::string item;
    // A flag rather than a test for an empty out, since the first string may itself be empty:
    // ["","a"] gives a line feed and then a.
    for (bool first = true;; first = false) {
        if (!read_string(r, &item)) return false;
        if (!first) *out += '\n';
        *out += item;
        if (r->take(']')) return true;
        if (!r->take(',')) return false;
    }
}

// The value at the reader: a string, a list of strings, or a plain value.
bool read_value(Reader* r, std::string* out) {
    r->skip_blanks();
    if (r->at >= r->text.size()) return false;
    if (r->text[r->at] == '"') return read_string(r, out);
    if (r->text[r->at] == '[') return read_string_list(r, out);
    return read_plain(r, out);
}

}  // namespace

// On false, fields may still hold the pairs read before the parse stopped. When a name comes
// twice, its last value stays.
bool journal_parse_line(const std::string& line, std::map<std::string, std::string>* fields) {
    fields->clear();
    Reader r{line};
    if (!r.take('{')) return false;
    if (r.take('}')) return r.at == line.size();
    do {
        std::string name;
        std::string value;
        if (!read_string(&r, &name) || !r.take(':')) return false;
        if (!read_value(&r, &value)) return false;
        (*fields)[name] = value;
    } while (r.take(','));
    if (!r.take('}')) return false;
    r.skip_blanks();
    // Anything but blanks after the closing brace, such as a second object run together with the
    // first, makes the line invalid.
    return r.at == line.size();
}

std::vector<std::string> journal_lines(const std::string& text, int* skipped) {
    std::vector<std::string> lines;
    *skipped = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const bool torn = end == std::string::npos;
        std::string line = text.substr(start, torn ? std::string::npos : end - start);
        std::map<std::string, std::string> fields;
        if (journal_parse_line(line, &fields)) {
            // A last line that lacks only its line feed still parses and is kept.
            lines.push_back(std::move(line));
        } else if (!torn && !line.empty()) {
            // Empty lines are passed over without being counted.
            ++*skipped;
        }
        if (torn) break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::map<std::string, std::string>> journal_entries(const std::string& text,
                                                                int* skipped) {
    std::vector<std::map<std::string, std::string>> entries;
    for (const std::string& line : journal_lines(text, skipped)) {
        // The result needs no check, as journal_lines returns only lines that parsed.
        journal_parse_line(line, &entries.emplace_back());
    }
    return entries;
}
