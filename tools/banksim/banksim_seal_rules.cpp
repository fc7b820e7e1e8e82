// Reading sandrova.sig: the lines and their words, the section of a service, the template.
#include "banksim_seal_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t LINE_MAX_CHARS = 98;  // a longer line is cut and makes a section malformed
constexpr int TEMPLATE_MAX = 255;
constexpr size_t FIRST_TEXT_MAX = 39;
constexpr size_t ID_TYPE_MAX = 5;
constexpr char END_OF_FILE = 0x1A;  // Ctrl-Z ends a text file

struct SigLine {
    std::string text;  // with the line feed that ends it, when it has one
    bool too_long = false;
    std::vector<std::string> words;  // the line feed belongs to the last word
};

bool is_separator(char c) {
    return std::strchr("=,;: \t", c) != nullptr && c != '\0';
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_separator(text[at])) ++at;
        const size_t start = at;
        while (at < text.size() && !is_separator(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// The lines of the file as a text file reads them: CR LF is a line feed, Ctrl-Z the end.
// Lines that are a line feed alone are left out.
std::vector<SigLine> lines_of(std::string content) {
    content = content.substr(0, content.find(END_OF_FILE));
    std::vector<SigLine> lines;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string text = content.substr(at, end - at);
        at = end;
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.erase(text.size() - 2, 1);
        if (text == "\n") continue;
        SigLine line;
        const bool feed = text.back() == '\n';
        line.too_long = text.size() - (feed ? 1 : 0) > LINE_MAX_CHARS;
        if (line.too_long) text = text.substr(0, LINE_MAX_CHARS) + (feed ? "\n" : "");
        line.words = words_of(text);
        line.text = std::move(text);
        lines.push_back(std::move(line));
    }
    return lines;
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The first n characters of both agree, letter case ignored; a text ends at its end.
bool same_start(const std::string& a, const std::string& b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char ca = i < a.size() ? a[i] : '\0';
        const char cb = i < b.size() ? b[i] : '\0';
        if (upper(ca) != upper(cb)) return false;
        if (ca == '\0') return true;
    }
    return true;
}

bool begins_with(const SigLine& line, const std::string& word) {
    return !line.words.empty() && line.words[0].size() >= word.size() &&
           same_start(line.words[0], word, word.size());
}

bool has_no_words(const SigLine& line) {
    return line.words.empty() || (line.words.size() == 1 && line.words[0] == "\n");
}

// A decimal number; what is not one counts as 0.
int number_of(const std::string& word) {
    size_t at = word[0] == '+' || word[0] == '-' ? 1 : 0;
    long value = 0;
    for (; at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])); ++at)
        value = std::min(value * 10 + (word[at] - '0'), 99999L);
    return static_cast<int>(word[0] == '-' ? -value : value);
}

std::string blanks_for_underscores(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

int read_type(const SigLine& line, SealTypeRule* type) {
    const std::vector<std::string>& w = line.words;
    if (w.size() < 8) return -1;
    type->block = number_of(w[1]);
    type->key_position = number_of(w[2]);
    type->key_length = number_of(w[3]);
    for (size_t i = 0; i < type->keys.size(); ++i)
        type->keys[i] = blanks_for_underscores(w[4 + i].substr(0, 4));
    return 0;
}

int read_field(const SigLine& line, SealFieldRule* field) {
    const std::vector<std::string>& w = line.words;
    if (w.size() < 7) return -1;
    field->type = w[0].substr(0, 6);
    field->position = number_of(w[1]);
    field->length = number_of(w[2]);
    field->condition = w[3][0] == '_' ? ' ' : w[3][0];
    field->condition_position = number_of(w[4]);
    field->sense = w[5][0];
    field->kind = w[6][0];
    return 0;
}

// The section that begins after the header at lines[at].
int read_section(const std::vector<SigLine>& lines, size_t at, SealRules* rules) {
    if (++at == lines.size() || lines[at].too_long) return -1;
    if (seal_rules_template(lines[at].text, rules) != 0) return -1;
    if (++at == lines.size() || lines[at].too_long || !begins_with(lines[at], "TYP")) return -1;
    rules->types.emplace_back();
    if (read_type(lines[at], &rules->types.back()) != 0) return -1;
    for (++at; at < lines.size() && !begins_with(lines[at], "APPL"); ++at) {
        const SigLine& line = lines[at];
        if (line.too_long) return -1;
        if (begins_with(line, "TYP")) {
            if (rules->types.size() == SEAL_BLOCKS) return -1;
            rules->types.emplace_back();
            if (read_type(line, &rules->types.back()) != 0) return -1;
            continue;
        }
        if (has_no_words(line)) continue;
        std::vector<SealFieldRule>& block = rules->blocks[rules->types.size() - 1];
        if (block.size() == SEAL_BLOCK_RULES) return -1;
        block.emplace_back();
        if (read_field(line, &block.back()) != 0) return -1;
    }
    return 0;
}

// The template's scan: the line, where it has got to, and the running template position.
struct TemplateScan {
    const std::string& line;
    size_t at = 0;
    int position = 0;

    bool group_ended() const { return at >= line.size() || line[at] == ']'; }
    bool at_word(const char* word) const { return line.compare(at, std::strlen(word), word) == 0; }
};

// Passes over what is not a digit in the group, then reads a number (0 when the group
// ends first).
int group_number(TemplateScan* s) {
    while (!s->group_ended() && !std::isdigit(static_cast<unsigned char>(s->line[s->at]))) ++s->at;
    int n = 0;
    for (; s->at < s->line.size() && std::isdigit(static_cast<unsigned char>(s->line[s->at]));
         ++s->at)
        n = std::min(n * 10 + (s->line[s->at] - '0'), 9999);
    return n;
}

// Places n template characters at the running position.
int take_place(TemplateScan* s, int n, int* position, int* length) {
    if (s->position + n > TEMPLATE_MAX) return -1;
    *position = s->position;
    *length = n;
    s->position += n;
    return 0;
}

// "ID", blanks, "=", the kind, the record type, the offset and the length.
int read_id(TemplateScan* s, SealRules* rules) {
    while (s->at < s->line.size() && s->line[s->at] == ' ') ++s->at;
    if (s->at < s->line.size() && s->line[s->at] == '=') ++s->at;
    if (s->group_ended()) return 0;
    rules->id_kind = s->line[s->at++];
    while (s->at < s->line.size() && std::strchr(",; ", s->line[s->at])) ++s->at;
    rules->id_type.clear();
    while (!s->group_ended() && !std::strchr(",; ", s->line[s->at])) {
        if (rules->id_type.size() == ID_TYPE_MAX) return -1;
        rules->id_type += s->line[s->at] == '_' ? ' ' : s->line[s->at];
        ++s->at;
    }
    rules->id_offset = group_number(s);
    int id_position = 0;
    return take_place(s, group_number(s), &id_position, &rules->id_length);
}

// A bracket group, from after its "[" up to its "]" or the end of the line.
int read_group(TemplateScan* s, SealRules* rules) {
    while (!s->group_ended()) {
        int status = 0;
        if (s->at_word("SIGILL")) {
            s->at += 6;
            status = take_place(s, group_number(s), &rules->seal_position, &rules->seal_length);
        } else if (s->at_word("SIGKOD")) {
            s->at += 6;
            status = take_place(s, group_number(s), &rules->code_position, &rules->code_length);
        } else if (s->at_word("ID")) {
            s->at += 2;
            status = read_id(s, rules);
        } else {
            ++s->at;
        }
        if (status != 0) return -1;
    }
    return 0;
}

}  // namespace

int seal_rules_template(const std::string& line, SealRules* rules) {
    TemplateScan s{line};
    bool quoted = false;
    bool first_text_open = false;
    bool first_text_seen = false;
    // A character of quoted text takes its place in the template.
    const auto place = [&](char c) {
        if (s.position == TEMPLATE_MAX) return -1;
        ++s.position;
        if (!first_text_open) return 0;
        if (rules->first_text.size() == FIRST_TEXT_MAX) return -1;
        rules->first_text += c;
        return 0;
    };
    while (s.at < line.size()) {
        const char c = line[s.at++];
        if (c == '[') {
            first_text_open = false;
            if (read_group(&s, rules) != 0) return -1;
            if (s.at == line.size()) break;
            ++s.at;  // the "]": an ordinary character from here on
            if (quoted && place(']') != 0) return -1;
        } else if (c == '"') {
            quoted = !quoted;
            first_text_open = quoted && !first_text_seen;
            if (first_text_open) {
                first_text_seen = true;
                rules->first_text.clear();
                rules->first_text_position = s.position + 1;
            }
        } else if (quoted && place(c == '_' ? ' ' : c) != 0) {
            return -1;
        }
    }
    return 0;
}

int seal_rules_load(const std::string& root, const std::string& service, SealRules* rules) {
    const std::string folder = root.empty() || root.back() == '/' ? root : root + "/";
    std::ifstream file(folder + "sandrova.sig", std::ios::binary);
    if (!file) return -1;
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    if (file.bad()) return -1;
    const std::vector<SigLine> lines = lines_of(content);
    *rules = SealRules{};
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].words.size() >= 2 && same_start(lines[at].words[1], service, 3))
            return read_section(lines, at, rules);
    }
    return 0;
}
