// The program's send and fetch of the same file across linesim at 9600 bit/s against
// banksim, beside the yardsticks of other programs moving that file across the same kind
// of line in the same run: ZMODEM (sz / rz of lrzsz) and Kermit (C-Kermit with 90-byte
// packets and window 1), each at 0 ms and at 50 ms latency, and the line probe
// (bench/line_probe.c: the least work a program can do per frame, sending and receiving
// paced, and each of them woken once a frame over a pty) at 0 ms; and a fetch across a
// line of 115200 bit/s with the settings at 9600, as a pty or a network port in front of a
// faster line is. Every transfer runs at once in a process of its own.
//
// A run is made of rounds. The first runs every transfer; the later ones run again those at
// 0 ms that the figures compare with each other (the program's, the probe's and the fast
// fetch), every one of them at once again. A figure that holds one run against another of the
// same round is taken in each round, and its median over the rounds is held to the target:
// this machine's CPU per frame moves by a fifth from one run to the next, whatever runs.
//
// Prints, beside its yardstick and target:
//   - line efficiency: the protocol's ceiling over the measured data phase. The protocol
//     stops and waits, so its ceiling is the time its bytes (both directions) take on the
//     line at 10 bits a character, plus one round trip of the latency for every frame
//     that waits for its answer;
//   - throughput against each anchor;
//   - CPU seconds per 100 KiB against each anchor: the whole fetch against rz, and the
//     send from its first data frame to the acknowledgement of its turn's end;
//   - the program's CPU per frame over the probe's, sending and receiving, and beside it
//     (information) over the probe's woken once a frame;
//   - the time from the command to the bank's first data frame (banksim's standard modem
//     connects 1 s after the dial);
//   - the send and the fetch once more with the program's port on linesim's TCP end (as a
//     modem server's port) in place of a pty, at 0 ms, beside the probe over that TCP end:
//     line efficiency, the program's CPU per frame over the probe's over TCP, and the data
//     phase's CPU per 100 KiB against the pty run's, beside what the same change of port
//     costs the least client: the probe over TCP (woken once a frame there) against the
//     probe woken once a frame over a pty.
// Exits with 1 when a transfer failed or a target was missed.
//
//   bench_transfer [--records N] [--rounds N]
//       --records   the file's records of 80 bytes (default 1250: 102500 bytes)
//       --rounds    how many rounds (default 3)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The transfers of one round, run at once.
using Round = std::vector<Task>;

// The task of the round that reported whole figures, or null.
const Task* find(const Round& tasks, Source source, int kind, int latency, Port port = PTY,
                 long line_speed = SPEED) {
    for (const Task& t : tasks) {
        if (t.source == source && t.kind == kind && t.latency_ms == latency && t.port == port &&
            t.line_speed == line_speed) {
            return t.ok() ? &t : nullptr;
        }
    }
    return nullptr;
}

// Whether a transfer runs again in the later rounds: what the figures at 0 ms compare.
bool repeated(const Task& t) {
    return t.latency_ms == 0 && t.source != ANCHOR;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT MET";
}

// A figure as each round that has it gave it, in the rounds' order.
struct Spread {
    std::vector<double> values;

    bool empty() const { return values.empty(); }
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // "0.97 x" for one round, "0.97 x (median of 0.95, 0.97, 1.02)" for several.
    std::string text(int decimals, const char* unit) const {
        char number[32];
        std::snprintf(number, sizeof number, "%.*f%s", decimals, median(), unit);
        std::string s = number;
        if (values.size() < 2) return s;
        for (size_t i = 0; i < values.size(); ++i) {
            std::snprintf(number, sizeof number, "%s%.*f", i ? ", " : " (median of ", decimals,
                          values[i]);
            s += number;
        }
        return s + ")";
    }
};

// `figure` in every round; it gives a negative value where the round lacks what it needs.
template <typename Figure>
Spread across(const std::vector<Round>& rounds, Figure figure) {
    Spread s;
    for (const Round& round : rounds) {
        const double value = figure(round);
        if (value >= 0) s.values.push_back(value);
    }
    return s;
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
const char* const PROBE_NAMES[] = {"probe send", "probe receive (paced)",
                                   "probe send (woken once a frame)",
                                   "probe receive (woken once a frame)"};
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

// The probe beside it that is woken once a frame, as the program is: the least a client of
// a pty can do. Over TCP the probe's own sides are woken once a frame already.
ProbeKind least_probe_of(int transfer_kind) {
    return transfer_kind == TRANSFER_SEND ? PROBE_SEND_ONCE : PROBE_RECEIVE_ONCE;
}

// CPU seconds per frame of the program's data phase, or of the probe's run.
double cpu_per_frame(const Task& t) {
    if (t.source == PROBE) return t.probe.cpu / static_cast<double>(std::max(t.probe.frames, 1L));
    const TransferFigures& f = t.program;
    const long frames = t.kind == TRANSFER_SEND ? f.phase_cycles : f.phase_frames_in;
    return frames > 0 ? f.phase_cpu / static_cast<double>(frames) : 0;
}

// The CPU per frame of one run over another's in each round, of those that have both.
Spread per_frame_ratio(const std::vector<Round>& rounds, Source source, int kind, Port port,
                       Source other_source, int other_kind, Port other_port) {
    return across(rounds, [&](const Round& round) {
        const Task* t = find(round, source, kind, 0, port);
        const Task* other = find(round, other_source, other_kind, 0, other_port);
        return t && other && cpu_per_frame(*other) > 0 ? cpu_per_frame(*t) / cpu_per_frame(*other)
                                                       : -1;
    });
}

double efficiency(const TransferFigures& f, int latency_ms, long line_speed = SPEED) {
    const double ceiling =
        static_cast<double>(f.phase_bytes) * 10.0 / static_cast<double>(line_speed) +
        static_cast<double>(f.phase_cycles) * 2 * latency_ms / 1000.0;
    return f.phase_wall > 0 ? ceiling / f.phase_wall : 0;
}

void print_runs(const Round& tasks, int round, Report* r) {
    std::printf("\nround %d\n%-36s %7s %8s %8s %9s %9s %9s\n", round, "", "latency", "time s",
                "bytes/s", "line eff.", "CPU s", "CPU/100K");
    for (const Task& t : tasks) {
        if (!t.ok()) {
            std::printf("%-36s %4d ms  FAILED: %s\n", name_of(t).c_str(), t.latency_ms,
                        !t.reported          ? "no report (see its task.log)"
                        : t.source == ANCHOR ? t.yardstick.note
                        : t.source == PROBE  ? t.probe.note
                                             : t.program.note);
            r->check(false);
            continue;
        }
        if (t.source == PROBE) {
            const ProbeFigures& p = t.probe;
            std::printf("%-36s %4d ms %8.1f %8s %9s %9.3f %9s   (%ld frames, %.1f us a frame)\n",
                        name_of(t).c_str(), t.latency_ms, p.wall, "", "", p.cpu, "", p.frames,
                        cpu_per_frame(t) * 1e6);
            continue;
        }
        if (t.source == ANCHOR) {
            const AnchorFigures& a = t.yardstick;
            std::printf(
                "%-36s %4d ms %8.1f %8.1f %9s %9s  sender %.3f s, receiver %.3f s "
                "(%.3f s when it ended after %.1f s)\n",
                ANCHOR_NAMES[t.kind], t.latency_ms, a.wall, r->rate(a.wall), "", "", a.sender_cpu,
                a.receiver_cpu, a.receiver_cpu_at_exit, a.receiver_wall);
            continue;
        }
        const TransferFigures& p = t.program;
        std::printf("%-36s %4d ms %8.1f %8.1f %9.3f %9.3f %9.3f   (data phase, %.1f us a frame)\n",
                    name_of(t).c_str(), t.latency_ms, p.phase_wall, r->rate(p.phase_wall),
                    efficiency(p, t.latency_ms, t.line_speed), p.phase_cpu,
                    r->per_100kib(p.phase_cpu), cpu_per_frame(t) * 1e6);
        std::printf("%-36s %7s %8.1f %8s %9s %9.3f %9.3f   (whole job)\n", "", "", p.job_wall, "",
                    "", p.job_cpu, r->per_100kib(p.job_cpu));
    }
}

// The line efficiency of the program's transfer, over the rounds that ran it.
void check_efficiency(const std::vector<Round>& rounds, int kind, int latency, Port port,
                      long line_speed, Report* r) {
    const Spread e = across(rounds, [&](const Round& round) {
        const Task* t = find(round, PROGRAM, kind, latency, port, line_speed);
        return t ? efficiency(t->program, latency, line_speed) : -1;
    });
    if (e.empty()) return;
    const Task program{PROGRAM, kind, latency, port, line_speed};
    char ceiling[64] = "";
    if (line_speed != SPEED) {
        std::snprintf(ceiling, sizeof ceiling, " with settings of %ld (ceiling at %ld)", SPEED,
                      line_speed);
    }
    std::printf(
        "  line efficiency, %s at %d ms%s: %s of the protocol's ceiling (target >= %.2f) %s\n",
        name_of(program).c_str(), latency, ceiling, e.text(3, "").c_str(), EFFICIENCY_TARGET,
        verdict(e.median() >= EFFICIENCY_TARGET));
    r->check(e.median() >= EFFICIENCY_TARGET);
}

// The program's CPU per frame in the data phase over the probe's, both over `port`, in
// each round.
void check_probe_ratio(const std::vector<Round>& rounds, int kind, Port port, Report* r) {
    const Spread ratio = per_frame_ratio(rounds, PROGRAM, kind, port, PROBE, probe_of(kind), port);
    if (ratio.empty()) return;
    const Task program{PROGRAM, kind, 0, port};
    const Task probe{PROBE, probe_of(kind), 0, port};
    std::printf("  %s CPU per frame in the data phase over the %s's: %s (target <= %.2f x) %s\n",
                name_of(program).c_str(), name_of(probe).c_str(), ratio.text(2, " x").c_str(),
                PROBE_RATIO_TARGET, verdict(ratio.median() <= PROBE_RATIO_TARGET));
    r->check(ratio.median() <= PROBE_RATIO_TARGET);
}

void print_targets(const std::vector<Round>& rounds, Report* r) {
    std::printf("\ntargets (a figure of several rounds is held by its median):\n");
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH})
            check_efficiency(rounds, kind, latency, PTY, SPEED, r);
    }
    check_efficiency(rounds, TRANSFER_FETCH, 0, PTY, FAST_LINE, r);
    // The anchors run in the first round only.
    const Task* fetch = find(rounds[0], PROGRAM, TRANSFER_FETCH, 0);
    const Task* zmodem = find(rounds[0], ANCHOR, ANCHOR_ZMODEM, 0);
    if (fetch && zmodem) {
        const double ratio = fetch->program.job_cpu / zmodem->yardstick.receiver_cpu;
        std::printf(
            "  receive CPU per 100 KiB (round 1): the fetch %.3f s (whole job; data phase "
            "%.3f s), rz %.3f s: %.2f x rz's (target <= %.2f x) %s\n",
            r->per_100kib(fetch->program.job_cpu), r->per_100kib(fetch->program.phase_cpu),
            r->per_100kib(zmodem->yardstick.receiver_cpu), ratio, RECEIVE_CPU_TARGET,
            verdict(ratio <= RECEIVE_CPU_TARGET));
        r->check(ratio <= RECEIVE_CPU_TARGET);
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) check_probe_ratio(rounds, kind, PTY, r);
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Spread least =
            per_frame_ratio(rounds, PROGRAM, kind, PTY, PROBE, least_probe_of(kind), PTY);
        if (least.empty()) continue;
        std::printf("  %s CPU per frame in the data phase over the %s's: %s (information)\n",
                    PROGRAM_NAMES[kind], PROBE_NAMES[least_probe_of(kind)],
                    least.text(2, " x").c_str());
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Spread s = across(rounds, [&](const Round& round) {
            const Task* t = find(round, PROGRAM, kind, 0);
            return t ? t->program.first_frame : -1;
        });
        if (s.empty()) continue;
        std::printf(
            "  %s: from the command to the bank's first data frame %s against banksim's "
            "standard modem (target <= %.1f s) %s\n",
            PROGRAM_NAMES[kind], s.text(2, " s").c_str(), FIRST_FRAME_TARGET,
            verdict(s.median() <= FIRST_FRAME_TARGET));
        r->check(s.median() <= FIRST_FRAME_TARGET);
    }
}

// A TCP line: the same line and protocol, the program's port of another kind. Its CPU is
// held to the probe's over the same kind of port and to the program's own over a pty,
// beside what the same change of port costs the least client (on loopback the peer's
// receive and wake-up are charged to the sender).
void print_tcp_targets(const std::vector<Round>& rounds, Report* r) {
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        check_efficiency(rounds, kind, 0, TCP, SPEED, r);
        check_probe_ratio(rounds, kind, TCP, r);
    }
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) {
        const Spread ratio = across(rounds, [&](const Round& round) {
            const Task* tcp = find(round, PROGRAM, kind, 0, TCP);
            const Task* pty = find(round, PROGRAM, kind, 0);
            return tcp && pty && pty->program.phase_cpu > 0
                       ? tcp->program.phase_cpu / pty->program.phase_cpu
                       : -1;
        });
        const Spread least =
            per_frame_ratio(rounds, PROBE, probe_of(kind), TCP, PROBE, least_probe_of(kind), PTY);
        if (ratio.empty()) continue;
        std::printf(
            "  %s over TCP: data phase CPU per 100 KiB over the pty run's %s (target <= %.1f x) "
            "%s; beside it the least client (the %s over TCP against the %s over a pty) "
            "costs %s over TCP what it costs over a pty\n",
            PROGRAM_NAMES[kind], ratio.text(2, " x").c_str(), TCP_AGAINST_PTY_TARGET,
            verdict(ratio.median() <= TCP_AGAINST_PTY_TARGET), PROBE_NAMES[probe_of(kind)],
            PROBE_NAMES[least_probe_of(kind)], least.text(2, " x").c_str());
        r->check(ratio.median() <= TCP_AGAINST_PTY_TARGET);
    }
}

void print_anchors(const Round& tasks, const Report& r) {
    std::printf("\nbeside the anchors (program / anchor, round 1):\n");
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

// Every transfer of the first round.
Round first_round() {
    Round tasks;
    for (int latency : LATENCIES) {
        for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) tasks.push_back({PROGRAM, kind, latency});
        for (int kind : {ANCHOR_ZMODEM, ANCHOR_KERMIT}) tasks.push_back({ANCHOR, kind, latency});
    }
    for (int kind : {PROBE_SEND, PROBE_RECEIVE, PROBE_SEND_ONCE, PROBE_RECEIVE_ONCE})
        tasks.push_back({PROBE, kind, 0});
    for (int kind : {TRANSFER_SEND, TRANSFER_FETCH}) tasks.push_back({PROGRAM, kind, 0, TCP});
    for (int kind : {PROBE_SEND, PROBE_RECEIVE}) tasks.push_back({PROBE, kind, 0, TCP});
    tasks.push_back({PROGRAM, TRANSFER_FETCH, 0, PTY, FAST_LINE});
    return tasks;
}

void run_round(Round* tasks, const std::string& root, int records, const std::string& file) {
    for (Task& t : *tasks) {
        t.dir = rig::make_run_directory(root, "task");
        start_task(&t, records, file);
    }
    for (Task& t : *tasks) finish_task(&t);
}

}  // namespace

int main(int argc, char** argv) {
    int records = 1250;
    int round_count = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0) records = std::max(1, std::atoi(argv[++i]));
        if (std::strcmp(argv[i], "--rounds") == 0) round_count = std::max(1, std::atoi(argv[++i]));
    }
    const std::string root = rig::make_run_directory("/tmp", "sandrova-bench");
    if (root.empty()) return 1;
    const std::string file = root + "BENCH.DAT";
    rig::write_file(file, bench_records_file(records));

    std::vector<Round> rounds{first_round()};
    for (int i = 1; i < round_count; ++i) {
        Round again;
        for (const Task& t : rounds[0]) {
            if (repeated(t))
                again.push_back({t.source, t.kind, t.latency_ms, t.port, t.line_speed});
        }
        rounds.push_back(again);
    }
    for (Round& round : rounds) run_round(&round, root, records, file);

    Report report{static_cast<double>(records) * 82};
    std::printf(
        "a file of %.0f bytes (%d records of 80 bytes, CR LF) across linesim at %ld bit/s, "
        "every transfer of a round at once, %d rounds\n",
        report.file_bytes, records, SPEED, round_count);
    for (size_t i = 0; i < rounds.size(); ++i)
        print_runs(rounds[i], static_cast<int>(i) + 1, &report);
    print_targets(rounds, &report);
    print_tcp_targets(rounds, &report);
    print_anchors(rounds[0], report);
    if (report.all_met)
        std::filesystem::remove_all(root);
    else
        std::printf("\nthe runs are kept in %s\n", root.c_str());
    return report.all_met ? 0 : 1;
}
