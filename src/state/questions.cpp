/*
 * Puts a job's two questions to the face in use; a refusal returns -1 and leaves its reason in
 * error_code.
 */
#include "questions.h"

#include <cstring>

#include "face.h"
#include "messages.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "settings.h"

int confirm_replace(const char* path) {
    if (!dos_exists(path)) return 0;
    if (current_face().confirm_replace(path)) return 0;
    error_code = ERROR_FILE_EXISTS;
    return -1;
}

int manual_dial_prompt() {
    constexpr const char* prompt = "Slå telefonnummer "_cp;
    char line[64];
    std::strcpy(line, prompt);
    // The limit leaves room for the terminator strncat adds; 18 prompt characters and the field's
    // 26 make 44 of 63.
    std::strncat(line, settings.telefonnummer, sizeof line - std::strlen(line) - 1);
    write_output_line(line);
    show_message_line("Esc avbryter, godtycklig tangent när uppkopplingen är klar."_cp);
    if (current_face().read_key() == FACE_KEY_CANCEL) {
        error_code = ERROR_TRANSFER_CANCELLED;
        return -1;
    }
    show_message_line("Vänta ....."_cp);
    return 0;
}
