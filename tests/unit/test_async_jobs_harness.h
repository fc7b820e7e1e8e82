// The real peers of the jobs, as programs of their own: banksim on its pty, linesim between
// two ptys, and a relay that joins two terminal devices byte for byte (linesim's far end
// to banksim's pty), and the Settings and transfer request of banksim's test customer. Used by the
// whole-job tests and by the transfer benchmark; it knows nothing of the test framework.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/blank_padded.h"
#include "state/settings.h"
#include "state/transfer_record.h"

extern char** environ;

namespace jobs_test {

// The Settings of the test customer of banksim's configuration, on COM1 with manual
// dialling.
inline void customer_settings() {
    settings_init_blank(&settings);
    set_field(settings.kommunikationsport, "COM1");
    set_field(settings.hastighet, "9600");
    set_field(settings.modemtyp, "manuell_uppringning");
    set_field(settings.telefonnummer, "08-7654321");
    set_field(settings.kundidentitet, "DEMO000001");
}

// What the test customer gives a transfer: its password, no reporting date and no refetch.
inline void customer_request(TransferRequest* request) {
    set_field(request->password, "DEMO01");
    set_field(request->reporting_date, "");
    std::strcpy(request->refetch_choice, "Nej");
}

// A tool built beside this program: in the same folder (benchmarks) or one up (tests).
inline std::string tool_path(const char* name) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    for (const auto& dir : {self.parent_path(), self.parent_path().parent_path()}) {
        if (std::filesystem::exists(dir / name)) return (dir / name).string();
    }
    return name;
}

// A program started with its standard output and error piped to us.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

inline Child spawn(const std::vector<std::string>& args) {
    Child child;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        child.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    child.out = out[0];
    child.err = err[0];
    return child;
}

// Reads from fd until a line end or the time has passed; the line without its end.
inline std::string read_line(int fd, int timeout_ms) {
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return line;
        char c;
        if (read(fd, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

// Everything fd still gives until its writer has gone.
inline std::string read_rest(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

// Asks the child to stop, waits for it and returns what it wrote to standard error.
inline std::string stop(Child* child) {
    if (child->pid <= 0) return "";
    kill(child->pid, SIGTERM);
    std::string err = read_rest(child->err);
    waitpid(child->pid, nullptr, 0);
    close(child->out);
    close(child->err);
    child->pid = -1;
    return err;
}

// banksim serving `folder` on a pty reached through the link `link`.
inline Child start_banksim(const std::string& folder, const std::string& link,
                           const std::vector<std::string>& options) {
    std::vector<std::string> args = {tool_path("banksim"), "--link", link};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder);
    Child bank = spawn(args);
    // Its first line tells that the pty and the link are there.
    if (bank.pid > 0 && read_line(bank.out, 5000).rfind("banksim: line ", 0) != 0) stop(&bank);
    return bank;
}

// linesim with links to its two ends.
inline Child start_linesim(const std::string& link_a, const std::string& link_b,
                           const std::vector<std::string>& options) {
    std::vector<std::string> args = {tool_path("linesim"), "--link-a", link_a, "--link-b", link_b};
    args.insert(args.end(), options.begin(), options.end());
    Child line = spawn(args);
    if (line.pid > 0 && (read_line(line.out, 5000).rfind("A ", 0) != 0 ||
                         read_line(line.out, 5000).rfind("B ", 0) != 0)) {
        stop(&line);
    }
    return line;
}

// Bytes linesim carried in both directions, from its closing report on standard error.
inline long linesim_bytes_sent(const std::string& report) {
    long total = 0;
    for (size_t at = report.find(" sent "); at != std::string::npos;
         at = report.find(" sent ", at + 1)) {
        total += std::strtol(report.c_str() + at + 6, nullptr, 10);
    }
    return total;
}

// Opens a terminal device raw for the relay; -1 when it cannot.
inline int open_raw(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd >= 0 && tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// A process that copies every byte arriving at one device to the other, both ways, until
// it is stopped with SIGTERM. Returns its pid, or -1.
inline pid_t start_relay(const std::string& one, const std::string& other) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fds[2] = {open_raw(one), open_raw(other)};
    if (fds[0] < 0 || fds[1] < 0) _exit(1);
    for (;;) {
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // The far side of a pty has gone: nothing more can come.
            if (!(p[i].revents & POLLIN) && (p[i].revents & (POLLHUP | POLLERR))) _exit(0);
            if (!(p[i].revents & POLLIN)) continue;
            char buffer[512];
            const ssize_t n = read(fds[i], buffer, sizeof buffer);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = write(fds[1 - i], buffer + done, static_cast<size_t>(n - done));
                if (w > 0) done += w;
            }
        }
    }
}

inline void stop_relay(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace jobs_test
