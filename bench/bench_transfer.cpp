// The program's send and fetch of the same file across linesim at 9600 bit/s against
// banksim, beside the yardsticks of other programs moving that file across the same kind
// of line in the same run: ZMODEM (sz / rz of lrzsz) and Kermit (C-Kermit with 90-byte
// packets and window 1), each at 0 ms and at 50 ms latency. Every transfer runs at once in
// a process of its own.
//
// Prints, beside its yardstick and target:
//   - line efficiency: the protocol's ceiling over the measured data phase. The protocol
//     stops and waits, so its ceiling is the time its bytes (both directions) take on the
//     line at 10 bits a character, plus one round trip of the latency for every frame
//     that waits for its answer;
//   - throughput against each anchor;
//   - CPU seconds per 100 KiB against each anchor: the whole fetch against rz, and the
//     send from its first data frame to the acknowledgement of its turn's end;
//   - the time from the command to the bank's first data frame (banksim's standard modem
//     connects 1 s after the dial).
// Exits with 1 when a transfer failed or a target was missed.
//
//   bench_transfer [--records N]   the file's records of 80 bytes (default 1250: 102500 bytes)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rig/anchors.h"
#include "rig/rig.h"
#include "rig/transfer_run.h"

namespace {

constexpr long SPEED = 9600;
constexpr int LATENCIES[] = {0, 50};
constexpr double EFFICIENCY_TARGET = 0.98;
constexpr double RECEIVE_CPU_TARGET = 0.5;  // times rz's
constexpr double SEND_CPU_TARGET = 0.05;    // seconds per 100 KiB
constexpr double FIRST_FRAME_TARGET = 3.0;  // seconds
constexpr double KIB100 = 102400;

// One transfer of the run: the program's or an anchor's, in a process of its own.
struct Task {
    bool anchor;
    int kind;  // TransferKind or AnchorKind
    int latency_ms;
    std::string dir;
    pid_t pid = -1;
    int pipe = -1;
    TransferFigures program{};
    AnchorFigures yardstick{};
    bool reported = false;
};

void start_task(Task* t, int records, const std::string& file) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::fflush(stdout);
    t->pid = fork();
    if (t->pid == 0) {
        close(fds[0]);
        setpgid(0, 0);
        const int log = open((t->dir + "task.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 1);
        dup2(log, 2);
        ssize_t written = 0;
        if (t->anchor) {
            run_anchor(static_cast<AnchorKind>(t->kind), t->dir, file, SPEED, t->latency_ms,
                       &t->yardstick);
            written = write(fds[1], &t->yardstick, sizeof t->yardstick);
        } else {
            run_transfer(static_cast<TransferKind>(t->kind), t->dir, records, SPEED, t->latency_ms,
                         &t->program);
            written = write(fds[1], &t->program, sizeof t->program);
        }
        _exit(written > 0 ? 0 : 1);
    }
    close(fds[1]);
    t->pipe = fds[0];
}

void finish_task(Task* t) {
    int status = 0;
    waitpid(t->pid, &status, 0);
    kill(-t->pid, SIGKILL);  // whatever it left running
    void* into = t->anchor ? static_cast<void*>(&t->yardstick) : static_cast<void*>(&t->program);
    const size_t size = t->anchor ? sizeof t->yardstick : sizeof t->program;
    t->reported = read(t->pipe, into, size) == static_cast<ssize_t>(size);
    close(t->pipe);
}

const Task* find(const std::vector<Task>& tasks, bool anchor, int kind, int latency) {
    for (const Task& t : tasks) {
        if (t.anchor == anchor && t.kind == kind && t.latency_ms == latency) return &t;
    }
    return nullptr;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

struct Report {
    double file_bytes;
    bool all_met = true;

    double per_100kib(double cpu) const { return cpu * KIB100 / file_bytes; }
    double rate(double seconds) const { return seconds > 0 ? file_bytes / seconds : 0; }

    void check(bool met) { all_met = all_met && met; }
};

const char* const PROGRAM_NAMES[] = {"program send", "program fetch"};
const char* const ANCHOR_NAMES[] = {"sz -> rz (ZMODEM)", "kermit -> kermit (90 B, w 1)"};

double efficiency(const TransferFigures& f, int latency_ms) {
    const double ceiling = static_cast<double>(f.phase_bytes) * 10.0 / SPEED +
                           static_cast<double>(f.phase_cycles) * 2 * latency_ms / 1000.0;
    return f.phase_wall > 0 ? ceiling / f.phase_wall : 0;
}

void print_runs(const std::vector<Task>& tasks, Report* r) {
    std::printf("%-30s %7s %8s %8s %9s %9s %9s\n", "", "latency", "time s", "bytes/s", "line eff.",
                "CPU s", "CPU/100K");
    for (const Task& t : tasks) {
        if (!t.reported || (t.anchor ? !t.yardstick.ok : !t.program.ok)) {
            std::printf("%-30s %4d ms  FAILED: %s\n",
                        t.anchor ? ANCHOR_NAMES[t.kind] : PROGRAM_NAMES[t.kind], t.latency_ms,
                        !t.reported ? "no report (see its task.log)"
                        : t.anchor  ? t.yardstick.note
                                    : t.program.note);
            r->check(false);
            continue;
        }
        if (t.anchor) {
            const AnchorFigures& a = t.yardstick;
            std::printf(
                "%-30s %4d ms %8.1f %8.1f %9s %9s  sender %.3f s, receiver %.3f s "
                "(%.3f s when it ended after %.1f s)\n",
                ANCHOR_NAMES[t.kind], t.latency_ms, a.wall, r->rate(a.wall), "", "", a.sender_cpu,
                a.receiver_cpu, a.receiver_cpu_at_exit, a.receiver_wall);
            continue;
        }
        const TransferFigures& p = t.program;
        std::printf("%-30s %4d ms %8.1f %8.1f %9.3f %9.3f %9.3f   (data phase)\n",
                    PROGRAM_NAMES[t.kind], t.latency_ms, p.phase_wall, r->rate(p.phase_wall),
                    efficiency(p, t.latency_ms), p.phase_cpu, r->per_100kib(p.phase_cpu));
        std::printf("%-30s %7s %8.1f %8s %9s %9.3f %9.3f   (whole job)\n", "", "", p.job_wall, "",
                    "", p.job_cpu, r->per_100kib(p.job_cpu));
    }
}

void print_targets(const std::vector<Task>& tasks, Report* r) {
    std::printf("\ntargets:\n");
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
            const Task* t = find(tasks, false, kind, latency);
            if (!t || !t->program.ok) continue;
            const double e = efficiency(t->program, latency);
            std::printf(
                "  line efficiency, %s at %d ms: %.3f of the protocol's ceiling "
                "(target >= %.2f) %s\n",
                PROGRAM_NAMES[kind], latency, e, EFFICIENCY_TARGET,
                verdict(e >= EFFICIENCY_TARGET));
            r->check(e >= EFFICIENCY_TARGET);
        }
    }
    const Task* fetch = find(tasks, false, TRANSFER_FETCH, 0);
    const Task* send = find(tasks, false, TRANSFER_SEND, 0);
    const Task* zmodem = find(tasks, true, ANCHOR_ZMODEM, 0);
    if (fetch && fetch->program.ok && zmodem && zmodem->yardstick.ok) {
        const double ratio = fetch->program.job_cpu / zmodem->yardstick.receiver_cpu;
        std::printf(
            "  receive CPU per 100 KiB: the fetch %.3f s (whole job; data phase %.3f s), "
            "rz %.3f s: %.2f x rz's (target <= %.2f x) %s\n",
            r->per_100kib(fetch->program.job_cpu), r->per_100kib(fetch->program.phase_cpu),
            r->per_100kib(zmodem->yardstick.receiver_cpu), ratio, RECEIVE_CPU_TARGET,
            verdict(ratio <= RECEIVE_CPU_TARGET));
        r->check(ratio <= RECEIVE_CPU_TARGET);
    }
    if (send && send->program.ok) {
        const double cpu = r->per_100kib(send->program.phase_cpu);
        std::printf(
            "  send CPU per 100 KiB, from the first data frame to the last "
            "acknowledgement: %.3f s (target <= %.3f s) %s\n",
            cpu, SEND_CPU_TARGET, verdict(cpu <= SEND_CPU_TARGET));
        r->check(cpu <= SEND_CPU_TARGET);
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Task* t = find(tasks, false, kind, 0);
        if (!t || !t->program.ok) continue;
        const double s = t->program.first_frame;
        std::printf(
            "  %s: from the command to the bank's first data frame %.2f s against "
            "banksim's standard modem (target <= %.1f s) %s\n",
            PROGRAM_NAMES[kind], s, FIRST_FRAME_TARGET, verdict(s <= FIRST_FRAME_TARGET));
        r->check(s <= FIRST_FRAME_TARGET);
    }
}

void print_anchors(const std::vector<Task>& tasks, const Report& r) {
    std::printf("\nbeside the anchors (program / anchor):\n");
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
            const Task* p = find(tasks, false, kind, latency);
            if (!p || !p->program.ok) continue;
            for (int anchor : {ANCHOR_ZMODEM, ANCHOR_KERMIT}) {
                const Task* a = find(tasks, true, anchor, latency);
                if (!a || !a->yardstick.ok) continue;
                const double anchor_cpu =
                    kind == TRANSFER_SEND ? a->yardstick.sender_cpu : a->yardstick.receiver_cpu;
                const double cpu =
                    kind == TRANSFER_SEND ? p->program.phase_cpu : p->program.job_cpu;
                std::printf(
                    "  %-13s %2d ms vs %-28s throughput %5.2f x, CPU per 100 KiB "
                    "%.3f s vs %.3f s: %6.2f x\n",
                    PROGRAM_NAMES[kind], latency, ANCHOR_NAMES[anchor],
                    r.rate(p->program.phase_wall) / r.rate(a->yardstick.wall), r.per_100kib(cpu),
                    r.per_100kib(anchor_cpu), anchor_cpu > 0 ? cpu / anchor_cpu : 0.0);
            }
        }
    }
    const Task* fetch = find(tasks, false, TRANSFER_FETCH, 0);
    if (fetch && fetch->program.ok) {
        const TransferFigures& f = fetch->program;
        std::printf(
            "\nserial reads in the data phase of the fetch at 0 ms: %ld for %ld frames "
            "(%.1f a frame), %ld of them found nothing\n",
            f.phase_reads, f.phase_frames_in,
            f.phase_frames_in ? static_cast<double>(f.phase_reads) / f.phase_frames_in : 0,
            f.phase_empty_reads);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int records = 1250;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0) records = std::max(1, std::atoi(argv[++i]));
    }
    const std::string root = rig::make_run_directory("/tmp", "sandrova-bench");
    if (root.empty()) return 1;
    const std::string file = root + "BENCH.DAT";
    rig::write_file(file, bench_records_file(records));

    std::vector<Task> tasks;
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH})
            tasks.push_back({false, kind, latency, ""});
        for (int kind : {ANCHOR_ZMODEM, ANCHOR_KERMIT}) tasks.push_back({true, kind, latency, ""});
    }
    for (Task& t : tasks) {
        t.dir = rig::make_run_directory(root, "task");
        start_task(&t, records, file);
    }
    for (Task& t : tasks) finish_task(&t);

    Report report{static_cast<double>(records) * 82};
    std::printf(
        "a file of %.0f bytes (%d records of 80 bytes, CR LF) across linesim at %ld "
        "bit/s, every transfer at once\n\n",
        report.file_bytes, records, SPEED);
    print_runs(tasks, &report);
    print_targets(tasks, &report);
    print_anchors(tasks, report);
    if (report.all_met)
        std::filesystem::remove_all(root);
    else
        std::printf("\nthe runs are kept in %s\n", root.c_str());
    return report.all_met ? 0 : 1;
}
