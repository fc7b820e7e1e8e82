// The letter lines of the bank's answer being read. When the bank ends a session with a
// logoff record (a refused logon, a file it would not take), its letters tell why: they
// are kept while the answer is read, so that they can be shown where the failure is shown.
#pragma once

#include <string>
#include <vector>

// The letters of one transfer's answer so far (code page 437, trailing blanks dropped),
// kept by the job that reads the answer. A new record keeps none.
struct AnswerLetters {
    std::vector<std::string> lines;
};

// Forgets the letter lines kept so far: a new answer begins.
void answer_letters_start(AnswerLetters& letters);

// Keeps one letter line (code page 437, `length` bytes; trailing blanks are dropped).
void answer_letters_add(AnswerLetters& letters, const char* text, int length);

// Writes the kept letter lines to the output window as lines that explain the failure
// (write_explanation_line), in the order they came, and forgets them.
void answer_letters_show(AnswerLetters& letters);
