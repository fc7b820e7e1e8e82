#include "messages.h"

#include <cstdio>
#include <string>

#include "face.h"
#include "platform/dos.h"
#include "platform/private_file.h"

ErrorCode error_code = ERROR_NONE;

char* compose_error_message(ErrorCode code, char out[81]) {
    // Index 0 of a group stands for the group's name, so a code such as 0 or 300 shows it.
    const char* name = error_group_name(code / 100);
    const char* text = code % 100 == 0 ? name : error_text(code);
    std::snprintf(out, 81, "%s meddelar: %s", name, text);
    return out;
}

void show_error(ErrorCode code) {
    char line[81];
    write_output_line(compose_error_message(code, line));
    write_output_line("");
}

int show_message_line(const char* text) {
    return current_face().show_message_line(text);
}

int show_message_and_wait(const char* text) {
    const Face& face = current_face();
    face.show_message_line(text);
    face.beep();
    face.read_key();
    face.show_message_line("");
    return 0;
}

int write_output_line(const char* text) {
    return current_face().write_output_line(text);
}

int write_explanation_line(const char* text) {
    const Face& face = current_face();
    return face.write_explanation_line ? face.write_explanation_line(text)
                                       : face.write_output_line(text);
}

void report_file_problem(const char* path, int error) {
    const DosPathParts parts = dos_split_path(path);
    write_explanation_line(
        (parts.name + parts.extension + ": " + private_file_problem(error)).c_str());
}

int clear_output_window() {
    return current_face().clear_output_window();
}

void show_progress(const char* text) {
    if (const auto show = current_face().show_progress) show(text);
}
