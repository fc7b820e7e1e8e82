// The program's send and fetch of the same file across linesim at 9600 bit/s against
// banksim, beside the yardsticks of other programs moving that file across the same kind
// of line in the same run: ZMODEM (sz / rz of lrzsz) and Kermit (C-Kermit with 90-byte
// packets and window 1), each at 0 ms and at 50 ms latency, and the line probe
// (bench/line_probe.c: the least work a program can do per frame, sending and receiving
// paced) at 0 ms; and a fetch across a line of 115200 bit/s with the settings at 9600, as a
// pty or a network port in front of a faster line is. Every transfer runs at once in a
// process of its own.
//
// Prints, beside its yardstick and target:
//   - line efficiency: the protocol's ceiling over the measured data phase. The protocol
//     stops and waits, so its ceiling is the time its bytes (both directions) take on the
//     line at 10 bits a character, plus one round trip of the latency for every frame
//     that waits for its answer;
//   - throughput against each anchor;
//   - CPU seconds per 100 KiB against each anchor: the whole fetch against rz, and the
//     send from its first data frame to the acknowledgement of its turn's end;
//   - the program's CPU per frame over the probe's, sending and receiving;
//   - the time from the command to the bank's first data frame (banksim's standard modem
//     connects 1 s after the dial);
//   - the send and the fetch once more with the program's port on linesim's TCP end (as a
//     modem server's port) in place of a pty, at 0 ms, beside the probe over that TCP end:
//     line efficiency, the program's CPU per frame over the probe's over TCP, and the data
//     phase's CPU per 100 KiB against the pty run's, beside the probe's own cost over TCP
//     against a pty (what the same change of port costs the least client).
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
#include "rig/probe_run.h"
#include "rig/rig.h"
#include "rig/transfer_run.h"

namespace {

constexpr long SPEED = 9600;        // of the settings, and of the line but for the fast fetch
constexpr long FAST_LINE = 115200;  // the line of the fast fetch, faster than its settings
constexpr int LATENCIES[] = {0, 50};
constexpr double EFFICIENCY_TARGET = 0.98;
constexpr double RECEIVE_CPU_TARGET = 0.5;      // times rz's
constexpr double FIRST_FRAME_TARGET = 3.0;      // seconds
constexpr double PROBE_RATIO_TARGET = 1.15;     // the program's CPU per frame over the probe's
constexpr double TCP_AGAINST_PTY_TARGET = 1.2;  // a TCP line's CPU over a pty's
constexpr double KIB100 = 102400;

enum Source : int { PROGRAM, ANCHOR, PROBE };
// The measured side's port: a pty, or the line's TCP end (as a modem server's port).
enum Port : int { PTY, TCP };

// One transfer of the run: the program's, an anchor's or the probe's, in a process of its
// own.
struct Task {
    Source source;
    int kind;  // TransferKind, AnchorKind or ProbeKind
    int latency_ms;
    Port port = PTY;
    long line_speed = SPEED;
    std::string dir{};
    pid_t pid = -1;
    int pipe = -1;
    TransferFigures program{};
    AnchorFigures yardstick{};
    ProbeFigures probe{};
    bool reported = false;

    void* figures() {
        return source == ANCHOR  ? static_cast<void*>(&yardstick)
               : source == PROBE ? static_cast<void*>(&probe)
                                 : static_cast<void*>(&program);
    }
    size_t figures_size() const {
        return source == ANCHOR  ? sizeof yardstick
               : source == PROBE ? sizeof probe
                                 : sizeof program;
    }
    bool ok() const {
        return reported && (source == ANCHOR  ? yardstick.ok
                            : source == PROBE ? probe.ok
                                              : program.ok);
    }
};

// The data frames of the file: its records' bytes in frames of 128.
long frames_of(int records) {
    return (static_cast<long>(records) * 80 + 127) / 128;
}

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
        if (t->source == ANCHOR) {
            run_anchor(static_cast<AnchorKind>(t->kind), t->dir, file, SPEED, t->latency_ms,
                       &t->yardstick);
        } else if (t->source == PROBE) {
            run_probe(static_cast<ProbeKind>(t->kind), t->dir, frames_of(records), SPEED,
                      t->latency_ms, &t->probe, t->port == TCP);
        } else {
            run_transfer(static_cast<TransferKind>(t->kind), t->dir, records, t->line_speed,
                         t->latency_ms, &t->program, t->port == TCP);
        }
        const ssize_t written = write(fds[1], t->figures(), t->figures_size());
        _exit(written > 0 ? 0 : 1);
    }
    close(fds[1]);
    t->pipe = fds[0];
}

void finish_task(Task* t) {
    int status = 0;
    waitpid(t->pid, &status, 0);
    kill(-t->pid, SIGKILL);  // whatever it left running
    t->reported =
        read(t->pipe, t->figures(), t->figures_size()) == static_cast<ssize_t>(t->figures_size());
    close(t->pipe);
}

// The task of the run that reported whole figures, or null.
const Task* find(const std::vector<Task>& tasks, Source source, int kind, int latency,
                 Port port = PTY, long line_speed = SPEED) {
    for (const Task& t : tasks) {
        if (t.source == source && t.kind == kind && t.latency_ms == latency && t.port == port &&
            t.line_speed == line_speed) {
            return t.ok() ? &t : nullptr;
        }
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
const char* const PROBE_NAMES[] = {"probe send", "probe receive (paced)"};
const char* const PORT_SUFFIXES[] = {"", " over TCP"};

std::string name_of(const Task& t) {
    constexpr const char* const* NAMES[] = {PROGRAM_NAMES, ANCHOR_NAMES, PROBE_NAMES};
    char speed[32] = "";
    if (t.line_speed != SPEED) std::snprintf(speed, sizeof speed, " %ld bit/s", t.line_speed);
    return std::string(NAMES[t.source][t.kind]) + PORT_SUFFIXES[t.port] + speed;
}

// The probe's kind beside a transfer of the program's.
ProbeKind probe_of(int transfer_kind) {
    return transfer_kind == TRANSFER_SEND ? PROBE_SEND : PROBE_RECEIVE;
}

// CPU seconds per frame of the program's data phase, or of the probe's run.
double cpu_per_frame(const Task& t) {
    if (t.source == PROBE) return t.probe.cpu / static_cast<double>(std::max(t.probe.frames, 1L));
    const TransferFigures& f = t.program;
    const long frames = t.kind == TRANSFER_SEND ? f.phase_cycles : f.phase_frames_in;
    return frames > 0 ? f.phase_cpu / static_cast<double>(frames) : 0;
}

double efficiency(const TransferFigures& f, int latency_ms, long line_speed = SPEED) {
    const double ceiling =
        static_cast<double>(f.phase_bytes) * 10.0 / static_cast<double>(line_speed) +
        static_cast<double>(f.phase_cycles) * 2 * latency_ms / 1000.0;
    return f.phase_wall > 0 ? ceiling / f.phase_wall : 0;
}

void print_runs(const std::vector<Task>& tasks, Report* r) {
    std::printf("%-32s %7s %8s %8s %9s %9s %9s\n", "", "latency", "time s", "bytes/s", "line eff.",
                "CPU s", "CPU/100K");
    for (const Task& t : tasks) {
        if (!t.ok()) {
            std::printf("%-32s %4d ms  FAILED: %s\n", name_of(t).c_str(), t.latency_ms,
                        !t.reported          ? "no report (see its task.log)"
                        : t.source == ANCHOR ? t.yardstick.note
                        : t.source == PROBE  ? t.probe.note
                                             : t.program.note);
            r->check(false);
            continue;
        }
        if (t.source == PROBE) {
            const ProbeFigures& p = t.probe;
            std::printf("%-32s %4d ms %8.1f %8s %9s %9.3f %9s   (%ld frames, %.1f us a frame)\n",
                        name_of(t).c_str(), t.latency_ms, p.wall, "", "", p.cpu, "", p.frames,
                        p.cpu * 1e6 / static_cast<double>(p.frames));
            continue;
        }
        if (t.source == ANCHOR) {
            const AnchorFigures& a = t.yardstick;
            std::printf(
                "%-32s %4d ms %8.1f %8.1f %9s %9s  sender %.3f s, receiver %.3f s "
                "(%.3f s when it ended after %.1f s)\n",
                ANCHOR_NAMES[t.kind], t.latency_ms, a.wall, r->rate(a.wall), "", "", a.sender_cpu,
                a.receiver_cpu, a.receiver_cpu_at_exit, a.receiver_wall);
            continue;
        }
        const TransferFigures& p = t.program;
        std::printf("%-32s %4d ms %8.1f %8.1f %9.3f %9.3f %9.3f   (data phase)\n",
                    name_of(t).c_str(), t.latency_ms, p.phase_wall, r->rate(p.phase_wall),
                    efficiency(p, t.latency_ms, t.line_speed), p.phase_cpu,
                    r->per_100kib(p.phase_cpu));
        std::printf("%-32s %7s %8.1f %8s %9s %9.3f %9.3f   (whole job)\n", "", "", p.job_wall, "",
                    "", p.job_cpu, r->per_100kib(p.job_cpu));
    }
}

// The program's CPU per frame in the data phase over the probe's, both over `port`.
void check_probe_ratio(const std::vector<Task>& tasks, int kind, Port port, Report* r) {
    const Task* program = find(tasks, PROGRAM, kind, 0, port);
    const Task* probe = find(tasks, PROBE, probe_of(kind), 0, port);
    if (!program || !probe || cpu_per_frame(*program) <= 0) return;
    const double ours = cpu_per_frame(*program);
    const double its = cpu_per_frame(*probe);
    const double ratio = its > 0 ? ours / its : 0;
    std::printf(
        "  %s CPU per frame in the data phase: %.1f us (%.3f s per 100 KiB), %s %.1f us: "
        "%.2f x the probe's (target <= %.2f x) %s\n",
        name_of(*program).c_str(), ours * 1e6, r->per_100kib(program->program.phase_cpu),
        name_of(*probe).c_str(), its * 1e6, ratio, PROBE_RATIO_TARGET,
        verdict(ratio > 0 && ratio <= PROBE_RATIO_TARGET));
    r->check(ratio > 0 && ratio <= PROBE_RATIO_TARGET);
}

void print_targets(const std::vector<Task>& tasks, Report* r) {
    std::printf("\ntargets:\n");
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
            const Task* t = find(tasks, PROGRAM, kind, latency);
            if (!t) continue;
            const double e = efficiency(t->program, latency);
            std::printf(
                "  line efficiency, %s at %d ms: %.3f of the protocol's ceiling "
                "(target >= %.2f) %s\n",
                PROGRAM_NAMES[kind], latency, e, EFFICIENCY_TARGET,
                verdict(e >= EFFICIENCY_TARGET));
            r->check(e >= EFFICIENCY_TARGET);
        }
    }
    if (const Task* fast = find(tasks, PROGRAM, TRANSFER_FETCH, 0, PTY, FAST_LINE)) {
        const double e = efficiency(fast->program, 0, FAST_LINE);
        std::printf(
            "  line efficiency, program fetch across a line of %ld bit/s with settings of %ld: "
            "%.3f of the protocol's ceiling at %ld (target >= %.2f) %s\n",
            FAST_LINE, SPEED, e, FAST_LINE, EFFICIENCY_TARGET, verdict(e >= EFFICIENCY_TARGET));
        r->check(e >= EFFICIENCY_TARGET);
    }
    const Task* fetch = find(tasks, PROGRAM, TRANSFER_FETCH, 0);
    const Task* zmodem = find(tasks, ANCHOR, ANCHOR_ZMODEM, 0);
    if (fetch && zmodem) {
        const double ratio = fetch->program.job_cpu / zmodem->yardstick.receiver_cpu;
        std::printf(
            "  receive CPU per 100 KiB: the fetch %.3f s (whole job; data phase %.3f s), "
            "rz %.3f s: %.2f x rz's (target <= %.2f x) %s\n",
            r->per_100kib(fetch->program.job_cpu), r->per_100kib(fetch->program.phase_cpu),
            r->per_100kib(zmodem->yardstick.receiver_cpu), ratio, RECEIVE_CPU_TARGET,
            verdict(ratio <= RECEIVE_CPU_TARGET));
        r->check(ratio <= RECEIVE_CPU_TARGET);
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) check_probe_ratio(tasks, kind, PTY, r);
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Task* t = find(tasks, PROGRAM, kind, 0);
        if (!t) continue;
        const double s = t->program.first_frame;
        std::printf(
            "  %s: from the command to the bank's first data frame %.2f s against "
            "banksim's standard modem (target <= %.1f s) %s\n",
            PROGRAM_NAMES[kind], s, FIRST_FRAME_TARGET, verdict(s <= FIRST_FRAME_TARGET));
        r->check(s <= FIRST_FRAME_TARGET);
    }
}

// A TCP line: the same line and protocol, the program's port of another kind. Its CPU is
// held to the probe's over the same kind of port and to the program's own over a pty,
// beside what the same change of port costs the probe (on loopback the peer's receive and
// wake-up are charged to the sender).
void print_tcp_targets(const std::vector<Task>& tasks, Report* r) {
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Task* tcp = find(tasks, PROGRAM, kind, 0, TCP);
        if (!tcp) continue;
        const double e = efficiency(tcp->program, 0);
        std::printf("  line efficiency, %s: %.3f of the protocol's ceiling (target >= %.2f) %s\n",
                    name_of(*tcp).c_str(), e, EFFICIENCY_TARGET, verdict(e >= EFFICIENCY_TARGET));
        r->check(e >= EFFICIENCY_TARGET);
        check_probe_ratio(tasks, kind, TCP, r);
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Task* tcp = find(tasks, PROGRAM, kind, 0, TCP);
        const Task* pty = find(tasks, PROGRAM, kind, 0);
        const Task* probe_tcp = find(tasks, PROBE, probe_of(kind), 0, TCP);
        const Task* probe_pty = find(tasks, PROBE, probe_of(kind), 0);
        if (!tcp || !pty || !probe_tcp || !probe_pty) continue;
        const double ratio = tcp->program.phase_cpu / pty->program.phase_cpu;
        std::printf(
            "  %s: data phase CPU per 100 KiB %.3f s, over a pty %.3f s: %.2f x (target <= %.1f "
            "x) %s; beside it the %s over TCP costs %.2f x the %s over a pty\n",
            name_of(*tcp).c_str(), r->per_100kib(tcp->program.phase_cpu),
            r->per_100kib(pty->program.phase_cpu), ratio, TCP_AGAINST_PTY_TARGET,
            verdict(ratio <= TCP_AGAINST_PTY_TARGET), PROBE_NAMES[probe_tcp->kind],
            cpu_per_frame(*probe_tcp) / cpu_per_frame(*probe_pty), PROBE_NAMES[probe_pty->kind]);
        r->check(ratio <= TCP_AGAINST_PTY_TARGET);
    }
}

void print_anchors(const std::vector<Task>& tasks, const Report& r) {
    std::printf("\nbeside the anchors (program / anchor):\n");
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
            const Task* p = find(tasks, PROGRAM, kind, latency);
            if (!p) continue;
            for (int anchor : {ANCHOR_ZMODEM, ANCHOR_KERMIT}) {
                const Task* a = find(tasks, ANCHOR, anchor, latency);
                if (!a) continue;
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
    const Task* fetch = find(tasks, PROGRAM, TRANSFER_FETCH, 0);
    if (fetch) {
        const TransferFigures& f = fetch->program;
        std::printf(
            "\nserial reads in the data phase of the fetch at 0 ms: %ld for %ld frames "
            "(%.1f a frame), %ld of them found nothing\n",
            f.phase_reads, f.phase_frames_in,
            f.phase_frames_in
                ? static_cast<double>(f.phase_reads) / static_cast<double>(f.phase_frames_in)
                : 0,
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
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) tasks.push_back({PROGRAM, kind, latency});
        for (int kind : {ANCHOR_ZMODEM, ANCHOR_KERMIT}) tasks.push_back({ANCHOR, kind, latency});
    }
    for (int kind : {PROBE_SEND, PROBE_RECEIVE}) tasks.push_back({PROBE, kind, 0});
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) tasks.push_back({PROGRAM, kind, 0, TCP});
    for (int kind : {PROBE_SEND, PROBE_RECEIVE}) tasks.push_back({PROBE, kind, 0, TCP});
    tasks.push_back({PROGRAM, TRANSFER_FETCH, 0, PTY, FAST_LINE});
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
    print_tcp_targets(tasks, &report);
    print_anchors(tasks, report);
    if (report.all_met)
        std::filesystem::remove_all(root);
    else
        std::printf("\nthe runs are kept in %s\n", root.c_str());
    return report.all_met ? 0 : 1;
}
