/*
 * Times another program pair moving one file across a simulated line and fills the figures for
 * comparison. run_anchor starts linesim, forks the receiver and then the sender through
 * start_side, waits for the sender, and lets finish_side collect the receiver. Times come from a
 * steady clock, CPU use from the rusage of wait4 and from /proc. The order matters: both programs
 * need the line's ends to exist, the sender needs a listening receiver, and linesim is stopped
 * last because its closing report holds the byte count.
 */
#include "anchors.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "rig.h"

namespace {

// One of the two programs; status and usage hold nothing until wait4 has reaped pid.
struct Side {
    pid_t pid = -1;
    rusage usage{};
    int status = 0;
};

// Starts argv in `folder` with the line on standard input and output (line >= 0), or with
// standard input from nowhere; what it says goes to `log`.
pid_t start_side(const std::vector<std::string>& args, const std::string& folder, int line,
                 const std::string& log) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Both files are opened before the chdir below, so a relative log path still counts from the
    // caller's directory.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = open("/dev/null", O_RDONLY);
    // With a line, descriptors 0 and 1 both become that line; descriptor 2 goes to the log in
    // either case, so messages never mix with protocol bytes.
    dup2(line >= 0 ? line : nothing, 0);
    dup2(line >= 0 ? line : out, 1);
    dup2(out, 2);
    // _exit leaves the stdio buffers copied from the parent unflushed. Status 126 means the folder
    // could not be entered, 127 that the program could not be run.
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

double cpu_of(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU time the running process has used so far, from /proc; -1 when unknown.
double cpu_so_far(pid_t pid) {
    const std::string stat = rig::read_file("/proc/" + std::to_string(pid) + "/stat");
    // The program's name may itself hold spaces or parentheses, so the fields are counted from the
    // last ')': in "12 (a) b) S 1" scanning starts at " S 1".
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return -1;
    unsigned long user = 0;
    unsigned long system = 0;
    // After the name: state, then fields 4..13, then utime and stime.
    if (std::sscanf(stat.c_str() + name_end + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) {
        // sscanf does not count the skipped fields, so 2 means that both times were read.
        return -1;
    }
    // The kernel counts in clock ticks: at 100 ticks a second, user 150 and system 50 give 2.0
    // seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits for the side at most `seconds`, then stops it.
void finish_side(Side* side, double seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With WNOHANG, wait4 returns 0 as long as the side runs; the call that reaps it also fills
    // status and usage and ends the loop.
    while (wait4(side->pid, &side->status, WNOHANG, &side->usage) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(side->pid, SIGTERM);
            // This wait blocks, so a side that had to be stopped is reaped and has its usage
            // filled in too.
            wait4(side->pid, &side->status, 0, &side->usage);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Kermit takes the whole script as one argument with commas between the commands; the closing exit
// makes the program end after the transfer instead of prompting.
std::string kermit_script(const std::string& action) {
    return std::string("set carrier-watch off, set flow none, set parity none, ") +
           "set file type binary, set window 1, set send packet-length 90, "
           "set receive packet-length 90, " +
           action + ", exit";
}

std::vector<std::string> receiver(AnchorKind kind, const std::string& device, long speed) {
    // rz is given no path: it writes into its current directory, which run_anchor sets to the
    // received folder.
    if (kind == ANCHOR_ZMODEM) return {"rz", "-b", "-y", "-q"};
    return {"kermit", "-Y",
            "-B",     "-q",
            "-l",     device,
            "-b",     std::to_string(speed),
            "-C",     kermit_script("receive")};
}

std::vector<std::string> sender(AnchorKind kind, const std::string& device, long speed,
                                const std::string& file) {
    if (kind == ANCHOR_ZMODEM) return {"sz", "-b", "-q", file};
    return {"kermit", "-Y",
            "-B",     "-q",
            "-l",     device,
            "-b",     std::to_string(speed),
            "-C",     kermit_script("send " + file)};
}

}  // namespace

void run_anchor(AnchorKind kind, const std::string& dir, const std::string& file, long speed,
                int latency_ms, AnchorFigures* out) {
    *out = AnchorFigures{};
    // The copy keeps the file's own name, so it gets a folder of its own and cannot land on the
    // source.
    const std::string received = dir + "received/";
    std::filesystem::create_directories(received);
    jobs_test::Child line = jobs_test::start_linesim(
        dir + "a", dir + "b",
        {"--speed", std::to_string(speed), "--latency", std::to_string(latency_ms)});
    if (line.pid <= 0) {
        std::snprintf(out->note, sizeof out->note, "linesim did not start");
        return;
    }
    // ZMODEM's programs speak on their standard input and output; Kermit opens the line.
    const bool on_stdio = kind == ANCHOR_ZMODEM;
    const int end_a = on_stdio ? jobs_test::open_raw(dir + "a") : -1;
    const int end_b = on_stdio ? jobs_test::open_raw(dir + "b") : -1;
    Side rx;
    Side tx;
    rx.pid = start_side(receiver(kind, dir + "b", speed), received, end_b, dir + "receiver.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the receiver is ready
    // The clock starts after the pause, so the 300 ms are in neither wall time.
    const auto start = std::chrono::steady_clock::now();
    tx.pid = start_side(sender(kind, dir + "a", speed, file), dir, end_a, dir + "sender.log");
    wait4(tx.pid, &tx.status, 0, &tx.usage);
    out->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read before finish_side reaps the receiver: even if it has already ended, its /proc entry
    // stays until then.
    const double receiver_cpu_at_end = cpu_so_far(rx.pid);
    finish_side(&rx, 60);
    out->receiver_wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (end_a >= 0) close(end_a);
    if (end_b >= 0) close(end_b);
    out->line_bytes = jobs_test::linesim_bytes_sent(jobs_test::stop(&line));
    out->sender_cpu = cpu_of(tx.usage);
    out->receiver_cpu_at_exit = cpu_of(rx.usage);
    out->receiver_cpu = receiver_cpu_at_end >= 0 ? receiver_cpu_at_end : out->receiver_cpu_at_exit;
    const std::string name = std::filesystem::path(file).filename().string();
    // The sender must also exit with 0. The receiver's status is not asked for, as finish_side may
    // have ended it with a signal.
    out->ok = rig::read_file(received + name) == rig::read_file(file) && WIFEXITED(tx.status) &&
              WEXITSTATUS(tx.status) == 0;
    if (!out->ok) {
        std::snprintf(out->note, sizeof out->note,
                      "the file did not arrive whole (sender status %d; see %ssender.log)",
                      tx.status, dir.c_str());
    }
}
