// Another process that holds the lock of a home directory, for the tests of what a
// second taker meets.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/home_lock.h"

// Another process that holds the lock of `home` until let_go(), or for hold_ms when that
// is not negative.
struct OtherHolder {
    pid_t pid = -1;
    int go = -1;

    explicit OtherHolder(const std::string& home, int hold_ms = -1) {
        int taken[2];
        int release[2];
        if (pipe(taken) != 0 || pipe(release) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(release[1]);  // so that the read ends when the test lets go
            char byte = home_lock_acquire(home.c_str(), 0, nullptr) == 0 ? 'y' : 'n';
            (void)!write(taken[1], &byte, 1);
            pollfd released{release[0], POLLIN, 0};
            poll(&released, 1, hold_ms);
            _exit(0);
        }
        close(taken[1]);
        close(release[0]);
        go = release[1];
        char byte = 0;
        if (read(taken[0], &byte, 1) != 1 || byte != 'y') pid = -1;
        close(taken[0]);
    }
    void let_go() {
        if (go >= 0) close(go);
        go = -1;
        if (pid > 0) waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OtherHolder() { let_go(); }
};
