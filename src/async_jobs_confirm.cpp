// Asking before a fetch replaces an existing file.
#include "async_jobs.h"
#include "async_jobs_steps.h"
#include "messages.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/screen.h"

static constexpr int16_t ERROR_FILE_EXISTS = 113;  // "Specificerad fil existerar!"

int confirm_replace(const char* path) {
    if (!dos_exists(path)) return 0;
    screen_flush_input();
    show_message_line("Ersätt existerande fil ? (J/N)"_cp);
    const int key = screen_next_input();
    return key == 'J' || key == 'j' ? 0 : job_fail(ERROR_FILE_EXISTS);
}
