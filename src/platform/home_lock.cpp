#include "home_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "bios.h"
#include "lock_holder.h"
#include "private_file.h"
#include "stop_signals.h"

namespace {

constexpr long LOOK_AGAIN_MS = 100;

struct {
    int fd = -1;
    int holds = 0;
} home_lock;

bool locked(int fd) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

int home_lock_acquire(const char* directory, long wait_ms, std::string* holder) {
    if (home_lock.holds > 0) {
        ++home_lock.holds;
        return 0;
    }
    const std::string path = std::string(directory) + HOME_LOCK_FILE;
    const int fd = private_file_open(path.c_str(), O_RDWR | O_CREAT);
    if (fd < 0) return HOME_LOCK_FAILED;
    for (long waited = 0; !locked(fd); waited += LOOK_AGAIN_MS) {
        int status = 0;
        if (errno != EWOULDBLOCK) {
            status = HOME_LOCK_FAILED;
        } else if (stop_signal_received() != 0) {
            status = HOME_LOCK_STOPPED;
        } else if (waited >= wait_ms) {
            pid_t pid = flock_holder(fd);
            // No holder in the kernel's table: it let go between the two looks, and the
            // lock is free now, or a new holder has it.
            if (pid == 0) {
                if (locked(fd)) break;
                pid = flock_holder(fd);
            }
            if (holder) *holder = held_by(pid);
            status = HOME_LOCK_BUSY;
        }
        if (status != 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return status;
        }
        bios_sleep_ms(LOOK_AGAIN_MS);
    }
    home_lock.fd = fd;
    home_lock.holds = 1;
    return 0;
}

void home_lock_release() {
    if (home_lock.holds == 0 || --home_lock.holds > 0) return;
    close(home_lock.fd);  // the flock goes with the last descriptor of the open file
    home_lock.fd = -1;
}

bool home_lock_held() {
    return home_lock.holds > 0;
}
