/*
 * Lets a job run with nobody at the terminal, by installing a Face whose functions store output
 * lines and give fixed answers to questions.
 */
#include "quiet_face.h"

#include "state/face.h"

namespace {

// One store for the whole process; installing the face again does not empty it, only forget_lines
// does.
struct {
    std::vector<std::string> output;
} quiet;

int keep_line(const char* text) {
    // Makes a string of its own, so the caller may reuse its buffer.
    quiet.output.emplace_back(text);
    return 0;
}

int forget_lines() {
    quiet.output.clear();
    return 0;
}

int ignore_text(const char*) {
    return 0;
}

void nothing() {}

int answer_yes() {
    return 'J';
}

bool no_cancel() {
    return false;
}

bool replace_file(const char*) {
    return true;
}

const Face QUIET_FACE = {
    .write_output_line = keep_line,
    .clear_output_window = forget_lines,
    .show_message_line = ignore_text,
    .beep = nothing,
    .read_key = answer_yes,
    .cancel_pending = no_cancel,
    .lend_terminal = nothing,
    .take_terminal_back = nothing,
    .show_progress = nullptr,  // no progress line, as the command line's without a terminal
    .cancel_hint = nullptr,
    .confirm_replace = replace_file,
    .idle = nothing,
    .write_explanation_line = nullptr,
    .ask_seal_key = nullptr,
};

}  // namespace

void use_quiet_face() {
    face_use(&QUIET_FACE);
}

// The reference follows the live store: later lines and clears show through it.
const std::vector<std::string>& quiet_face_output() {
    return quiet.output;
}
