#include "answer_letters.h"

#include <string>
#include <vector>

#include "state/messages.h"

static struct { std::vector<std::string> lines; } answer_letters;

void answer_letters_start() {
    answer_letters.lines.clear();
}

void answer_letters_add(const char* text, int length) {
    std::string line(text, static_cast<std::size_t>(length > 0 ? length : 0));
    line.erase(line.find_last_not_of(' ') + 1);
    answer_letters.lines.push_back(line);
}

void answer_letters_show() {
    for (const std::string& line : answer_letters.lines) write_explanation_line(line.c_str());
    answer_letters.lines.clear();
}
