/*
 * Finds the process behind an flock and words it for a message. flock_holder compares the file's
 * inode and device with the entries of /proc/locks; held_by turns the pid into text, with the
 * command name from process_text. A pid of 0 means unknown and gives the general wording.
 */
#include "lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

pid_t flock_holder(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks) return 0;
    pid_t holder = 0;
    char line[256];
    while (!holder && std::fgets(line, sizeof line, locks)) {
        char kind[16] = "";
        int pid = 0;
        unsigned device_major = 0;
        unsigned device_minor = 0;
        unsigned long inode = 0;
        // The entry "1: FLOCK ADVISORY WRITE 4711 08:02:1234 0 EOF" gives pid 4711, device 8:2
        // (read as hexadecimal) and inode 1234. Skipped fields are not counted, hence 5. A waiting
        // process has "->" before the kind, so it does not match.
        if (std::sscanf(line, "%*d: %15s %*s %*s %d %x:%x:%lu", kind, &pid, &device_major,
                        &device_minor, &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && inode == st.st_ino &&
            device_major == major(st.st_dev) && device_minor == minor(st.st_dev) &&
            pid != getpid()) {
            holder = pid;
        }
    }
    (void)std::fclose(locks);  // read only: nothing to lose
    return holder;
}

std::string process_text(pid_t pid) {
    std::string text = "process " + std::to_string(pid);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(pid));
    if (std::FILE* f = std::fopen(path, "re")) {
        char name[32] = "";
        if (std::fgets(name, sizeof name, f)) {
            name[std::strcspn(name, "\n")] = '\0';
            text += std::string(" (") + name + ")";
        }
        (void)std::fclose(f);  // read only: nothing to lose
    }
    return text;
}

std::string held_by(pid_t holder) {
    return "(held by " + (holder > 0 ? process_text(holder) : std::string("another program")) + ")";
}
