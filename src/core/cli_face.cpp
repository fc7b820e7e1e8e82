#include "cli_face.h"

#include "cli_secrets.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "state/messages.h"

namespace {

constexpr int KEY_ESC = 27;

struct {
    bool quiet = false;
    bool json = false;  // standard output is the result's
    bool replace = false;
    bool progress_on_terminal = false;
    bool progress_shown = false;
    std::string message_line;  // code page 437, the prompt of a question
} cli_face;

void clear_progress() {
    if (!cli_face.progress_shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    cli_face.progress_shown = false;
}

void show_on_progress_line(const char* text) {
    if (cli_face.quiet || !cli_face.progress_on_terminal) return;
    clear_progress();
    if (*text == '\0') return;
    std::fputs(cp437::to_locale(text).c_str(), stderr);
    std::fflush(stderr);
    cli_face.progress_shown = true;
}

// The output window does not show the blanks that pad the fields in its lines; neither
// does standard output.
std::string without_padding(const char* text) {
    std::string line = text;
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

int cli_write_output_line(const char* text) {
    if (cli_face.quiet) return 0;
    clear_progress();
    std::FILE* out = cli_face.json ? stderr : stdout;
    std::fputs(cp437::to_locale(without_padding(text).c_str()).c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
    return 0;
}

// A line that explains a failure or warns is kept on standard error too, so that a
// script run with --quiet still learns why (once, when the output lines go there).
int cli_write_explanation_line(const char* text) {
    if (!cli_face.json) cli_write_output_line(text);
    cli_report(without_padding(text).c_str());
    return 0;
}

int cli_clear_output_window() {
    return 0;
}

int cli_show_message_line(const char* text) {
    cli_face.message_line = text;
    show_on_progress_line(text);
    return 0;
}

void cli_beep() {}

// Asks on the terminal with the message line as the prompt; Esc, the end of input, a stop
// signal and the lack of a terminal all count as the cancel.
int cli_read_key() {
    clear_progress();
    const std::string prompt = cp437::to_locale(cli_face.message_line.c_str()) + " ";
    const int key = console_read_key(prompt.c_str());
    return key < 0 || key == KEY_ESC ? FACE_KEY_CANCEL : key;
}

bool cli_cancel_pending() {
    return false;  // the cancel of the command line is a stop signal
}

void cli_lend_terminal() {
    clear_progress();
}

void cli_take_terminal_back() {}

void cli_show_progress(const char* text) {
    show_on_progress_line(text);
}

bool cli_confirm_replace(const char*) {
    return cli_face.replace;
}

const Face CLI_FACE = {
    .write_output_line = cli_write_output_line,
    .clear_output_window = cli_clear_output_window,
    .show_message_line = cli_show_message_line,
    .beep = cli_beep,
    .read_key = cli_read_key,
    .cancel_pending = cli_cancel_pending,
    .lend_terminal = cli_lend_terminal,
    .take_terminal_back = cli_take_terminal_back,
    .show_progress = cli_show_progress,
    .cancel_hint = "Ctrl-C avbryter",
    .confirm_replace = cli_confirm_replace,
    .idle = nullptr,  // no clock to keep running
    .write_explanation_line = cli_write_explanation_line,
    .ask_seal_key = cli_seal_key_step,
};

// The face where no progress line can be seen (quiet, or standard error no terminal):
// the transfer does not put the line together.
Face without_progress(Face face) {
    face.show_progress = nullptr;
    return face;
}

const Face CLI_FACE_WITHOUT_PROGRESS = without_progress(CLI_FACE);

}  // namespace

void use_cli_face(bool quiet, bool replace, bool json) {
    cli_face.quiet = quiet;
    cli_face.json = json;
    cli_face.replace = replace;
    cli_face.progress_on_terminal = console_is_terminal(2);
    face_use(!quiet && cli_face.progress_on_terminal ? &CLI_FACE : &CLI_FACE_WITHOUT_PROGRESS);
}

void cli_face_finish() {
    clear_progress();
}

void cli_print_result(const std::string& json_line) {
    clear_progress();
    std::fputs(json_line.c_str(), stdout);
    std::fflush(stdout);
}

void cli_report(const char* text) {
    clear_progress();
    std::fputs(cp437::to_locale(text).c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void cli_report_error(ErrorCode code) {
    char message[81];
    const std::string line =
        std::to_string(static_cast<int>(code)) + " " + compose_error_message(code, message);
    cli_report(line.c_str());
}
