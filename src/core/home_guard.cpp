/*
 * Puts the home directory's lock around a piece of work and turns a refused lock into an
 * error_code, with a line that explains it where there is something to tell. home_guard_run ties
 * the two other functions together: take, run, give back.
 */
#include "home_guard.h"

#include <cerrno>
#include <string>

#include "platform/home_lock.h"
#include "platform/private_file.h"
#include "state/messages.h"
#include "state/session.h"

int home_guard_take(int wait_seconds) {
    std::string holder;
    const int status =
        home_lock_acquire(program_session.home_directory, wait_seconds * 1000L, &holder);
    if (status == 0) return 0;
    // Saved at once, since building the strings below may change errno.
    const int error = errno;
    std::string why;
    switch (status) {
        case HOME_LOCK_BUSY:
            error_code = ERROR_HOME_BUSY;
            why = std::string(program_session.home_directory) + ": the home directory is in use " +
                  holder;
            break;
        case HOME_LOCK_STOPPED:
            // why stays empty here, so a stop signal sets only the error code and writes no line.
            error_code = ERROR_DIAL_CANCELLED;
            break;
        default:
            error_code = ERROR_OPEN_FILE;
            why = std::string(program_session.home_directory) + HOME_LOCK_FILE + ": " +
                  private_file_problem(error);
    }
    if (!why.empty()) write_explanation_line(why.c_str());
    return -1;
}

void home_guard_give_back() {
    home_lock_release();
}

int home_guard_run(int (*work)()) {
    if (home_guard_take(0) != 0) return -1;
    const int result = work();
    home_guard_give_back();
    return result;
}
