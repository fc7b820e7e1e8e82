/*
 * Buffers letter lines; showing them also empties the list, so a second show writes nothing.
 */
#include "answer_letters.h"

#include "state/messages.h"

void answer_letters_start(AnswerLetters& letters) {
    letters.lines.clear();
}

void answer_letters_add(AnswerLetters& letters, const char* text, int length) {
    std::string line(text, static_cast<std::size_t>(length > 0 ? length : 0));
    // For an all-blank line npos + 1 wraps to 0, so an empty line is kept.
    line.erase(line.find_last_not_of(' ') + 1);
    letters.lines.push_back(line);
}

void answer_letters_show(AnswerLetters& letters) {
    for (const std::string& line : letters.lines) write_explanation_line(line.c_str());
    letters.lines.clear();
}
