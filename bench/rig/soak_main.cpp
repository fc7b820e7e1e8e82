// soak: seeded transfers across a faulty line, many at once, each in a process of its own
// with its own home directory, banksim and linesim, and a watchdog. Prints the outcomes
// per job and fault rate and every run that went wrong, with the command that repeats it.
//
//   soak [options] [RUNS]        RUNS runs with the seeds from --first-seed on (default 100)
//   soak [options] --seed N      the one run of seed N, kept in its directory
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rig.h"
#include "soak_plan.h"
#include "soak_run.h"
#include "soak_tally.h"

namespace {

const char USAGE[] =
    "Usage: soak [options] [RUNS]\n"
    "\n"
    "Runs RUNS seeded transfers (default 100: sends, sealed sends, fetches and mailbox\n"
    "fetches in turn, each at every fault rate in turn) against banksim across linesim\n"
    "with bit errors and lost bytes, many at once, and prints the outcomes per job and\n"
    "rate. Exits with 1 when a run reported wrong data as success, hung, crashed, left a\n"
    "temporary file or the port behind, or failed without a code the line explains.\n"
    "\n"
    "Options:\n"
    "  --seed N         run only seed N and keep its directory (banksim.log, child.log)\n"
    "  --first-seed N   the seed of the first run (default 1)\n"
    "  --parallel N     runs at once (default 48)\n"
    "  --rates LIST     the fault rates to use, as indexes 0..4 (default 0,1,2,3,4)\n"
    "  --speed BPS      speed of the line (default 38400)\n"
    "  --modem TYPE     manual (default) or hayes: banksim's Hayes modem (the line is\n"
    "                   clean until its CONNECT)\n"
    "  --watchdog S     a run still going after S seconds is a hang (default 300)\n"
    "  --dir DIR        where the run directories go (default /tmp)\n"
    "  --keep           keep every run directory (else only those of faulty runs)\n"
    "  --list-code N    also list the seeds of the runs that failed with ErrorCode N\n"
    "  --shared-home    every run instead: two programs of the command line in one home\n"
    "                   directory at a random offset, on one port or two, with or\n"
    "                   without --wait; a fault is any refusal that does not name the\n"
    "                   holder, data of the other's, a journal line too many or too\n"
    "                   few, or a temporary file left\n";

// USAGE states these defaults in words, so the two must change together. Without --rates the list
// stays empty and goes to plan_run like that.
struct Options {
    uint64_t runs = 100;
    uint64_t first_seed = 1;
    bool one_seed = false;
    int parallel = 48;
    std::vector<int> rates;
    std::string rates_text;
    SoakSetup setup;
    int watchdog_s = 300;
    std::string dir = "/tmp";
    bool keep = false;
    bool shared_home = false;
    std::vector<int> listed_codes;
};

// A run that has been started and not yet reaped. pid is also the number of its process group,
// pipe is the end its result is read from, and hung is set once the watchdog has killed it.
struct Running {
    pid_t pid;
    int pipe;
    RunPlan plan;
    std::string dir;
    std::chrono::steady_clock::time_point start;
    bool hung;
};

// "0,2,4" gives three rates: strtol stops at each comma and p steps over it. "0,,2" fails because
// strtol finds no digits at the second comma, and "1x" because something other than a comma
// follows the number.
int parse_rates(const char* text, Options* o) {
    o->rates_text = text;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long rate = std::strtol(p, &end, 10);
        if (end == p || rate < 0 || rate >= SOAK_RATE_COUNT) return -1;
        o->rates.push_back(static_cast<int>(rate));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return -1;
    }
    return o->rates.empty() ? -1 : 0;
}

// Reads the command line; 0, or -1 after a complaint.
int parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every other word beginning with "--" is taken to need a value, known or not, so the
        // branches below can use value without testing it for null.
        const bool takes_value =
            a != "--keep" && a != "--help" && a != "--shared-home" && a.rfind("--", 0) == 0;
        if (takes_value && !value) {
            std::fprintf(stderr, "soak: %s needs a value\n", a.c_str());
            return -1;
        }
        if (takes_value) ++i;
        // A single run is described by the same range as many: --seed 7 becomes one run starting
        // at seed 7.
        if (a == "--seed") {
            o->first_seed = std::strtoull(value, nullptr, 10);
            o->runs = 1;
            o->one_seed = true;
            o->keep = true;
        } else if (a == "--first-seed") {
            o->first_seed = std::strtoull(value, nullptr, 10);
        } else if (a == "--parallel") {
            // atoi gives 0 for text that is no number; with 0 runs at once the main loop would
            // start nothing and never end.
            o->parallel = std::max(1, std::atoi(value));
        } else if (a == "--rates") {
            if (parse_rates(value, o) != 0) {
                std::fprintf(stderr, "soak: --rates takes indexes 0..4 such as 0,2,4\n");
                return -1;
            }
        } else if (a == "--speed") {
            o->setup.speed = std::atol(value);
        } else if (a == "--modem") {
            o->setup.hayes = std::strcmp(value, "hayes") == 0;
            if (!o->setup.hayes && std::strcmp(value, "manual") != 0) {
                std::fprintf(stderr, "soak: --modem is manual or hayes\n");
                return -1;
            }
        } else if (a == "--watchdog") {
            o->watchdog_s = std::max(1, std::atoi(value));
        } else if (a == "--dir") {
            o->dir = value;
        } else if (a == "--list-code") {
            o->listed_codes.push_back(std::atoi(value));
        } else if (a == "--keep") {
            o->keep = true;
        } else if (a == "--shared-home") {
            o->shared_home = true;
        } else if (!a.empty() && a[0] != '-') {
            o->runs = std::strtoull(a.c_str(), nullptr, 10);
        } else {
            std::fputs(USAGE, a == "--help" ? stdout : stderr);
            return -1;
        }
    }
    return 0;
}

// The command that repeats a run with the options that shape it.
std::string rerun_prefix(const Options& o) {
    // A seed repeats its run only together with the rate list and the shared-home choice, as
    // plan_run works from all three. Speed and modem are named only when they differ from the
    // default, and the seed itself is not part of this prefix.
    std::string command = "scripts/soak";
    if (!o.rates_text.empty()) command += " --rates " + o.rates_text;
    if (o.setup.speed != SoakSetup{}.speed) command += " --speed " + std::to_string(o.setup.speed);
    if (o.setup.hayes) command += " --modem hayes";
    if (o.shared_home) command += " --shared-home";
    return command;
}

// The run's process: it reports through the pipe and writes its output to child.log.
[[noreturn]] void run_child(const RunPlan& plan, const std::string& dir, const Options& o,
                            int report) {
    // The run leads a process group of its own, which the tools it starts join, so one kill of the
    // group reaches them all.
    setpgid(0, 0);
    const int log = open((dir + "child.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = open("/dev/null", O_RDONLY);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    if (nothing >= 0) dup2(nothing, 0);
    RunResult result;
    soak_run(plan, dir, o.setup, &result);
    // The result crosses as raw bytes, so RunResult must stay free of pointers and strings that
    // own memory. The parent reads only after this process has ended, so the result must also fit
    // in the pipe's buffer, or this write would block until the watchdog strikes.
    const ssize_t written = write(report, &result, sizeof result);
    // Status 3 tells the parent that the report did not get through whole; finish_run accepts a
    // result only with status 0.
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 3);
}

bool start_run(uint64_t seed, const Options& o, const std::string& parent,
               std::vector<Running>* running) {
    const RunPlan plan = plan_run(seed, o.rates, o.shared_home);
    const std::string dir = rig::make_run_directory(parent, "seed-" + std::to_string(seed));
    int fds[2];
    // O_CLOEXEC keeps banksim and linesim from holding the pipe open after they are started.
    if (dir.empty() || pipe2(fds, O_CLOEXEC) != 0) return false;
    // Text still in the buffers would be copied by fork and could then be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        run_child(plan, dir, o, fds[1]);
    }
    // Both processes set the group, because either may run first: the group exists before the
    // parent could want to kill it, and before the child starts its tools.
    setpgid(pid, pid);
    // With the parent's copy closed, a run that dies without reporting leaves an end of file, and
    // the read in finish_run returns 0 instead of blocking. Closing it before the next fork also
    // keeps it out of later runs.
    close(fds[1]);
    running->push_back({pid, fds[0], plan, dir, std::chrono::steady_clock::now(), false});
    return true;
}

// Gives "" for a normal exit with 0, so the record's process text is empty unless the ending
// itself was abnormal.
std::string process_end(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return "";
}

// Called only after waitpid has returned the run, so the pipe holds either the finished report or
// nothing more to come.
RunRecord finish_run(const Running& r, int status) {
    RunRecord record{};
    record.plan = r.plan;
    RunResult result{};
    const bool reported = read(r.pipe, &result, sizeof result) == sizeof result &&
                          WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(r.pipe);
    // The negative number addresses the whole group, which lives on after its leader as long as
    // one tool is still in it.
    kill(-r.pid, SIGKILL);  // banksim and linesim of a run that did not stop them
    // The watchdog's verdict comes first: the kill leaves the run without a report, and it would
    // otherwise be judged like a run that died by itself.
    record.outcome = r.hung ? OUTCOME_HANG : judge_run(reported, result);
    // A short or rejected report is replaced by an empty one, so that no half-read fields reach
    // the tally.
    record.result = reported ? result : RunResult{};
    if (!reported && !r.hung) record.process = process_end(status);
    return record;
}

void print_one(const RunRecord& record, const std::string& dir) {
    const RunResult& r = record.result;
    std::printf(
        "seed %llu: %s at %s, %d records: ", static_cast<unsigned long long>(record.plan.seed),
        SOAK_JOB_NAMES[record.plan.job], SOAK_RATES[record.plan.rate].name, record.plan.records);
    // These two outcomes have no result worth printing. A crash shows how its process ended; for a
    // hang that text is left empty.
    if (record.outcome == OUTCOME_HANG || record.outcome == OUTCOME_CRASH) {
        std::printf("%s %s\n", record.outcome == OUTCOME_HANG ? "hang" : "crash",
                    record.process.c_str());
    } else {
        // The note and its colon appear only when there is one: "1.2 s: note" or just "1.2 s".
        std::printf("result %d, ErrorCode %d, data %s, %.1f s%s%s\n", r.job_result, r.error_code,
                    r.data_whole ? "whole" : "not whole", r.seconds, r.note[0] ? ": " : "", r.note);
    }
    std::printf("kept in %s (bank/banksim.log, child.log, linesim.txt)\n", dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (parse_options(argc, argv, &o) != 0) return 2;
    // The tools of a run that ended early come to us, and are reaped here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A write to a closed pipe then fails with an error instead of ending the process. The runs
    // inherit this through fork, and their tools through exec.
    signal(SIGPIPE, SIG_IGN);
    const std::string parent = rig::make_run_directory(o.dir, "sandrova-soak");
    if (parent.empty()) {
        std::fprintf(stderr, "soak: cannot make a directory in %s\n", o.dir.c_str());
        return 2;
    }
    Tally tally;
    std::vector<Running> running;
    uint64_t next = o.first_seed;
    // One past the last seed: first seed 1 and 100 runs cover 1 to 100.
    const uint64_t end = o.first_seed + o.runs;
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    // Each pass fills the free places, sleeps briefly, reaps what has ended, then checks for
    // hangs. It goes on after the last seed is started until every run has been reaped and
    // counted.
    while (next < end || !running.empty()) {
        while (static_cast<int>(running.size()) < o.parallel && next < end) {
            if (!start_run(next, o, parent, &running)) {
                std::fprintf(stderr, "soak: cannot start the run of seed %llu\n",
                             static_cast<unsigned long long>(next));
                return 2;
            }
            ++next;
        }
        // Nothing below blocks, so this pause is what keeps the loop from using a whole processor
        // that the runs need.
        usleep(20000);
        int status = 0;
        // Collects every child that has ended, not just one per pass. Tools adopted from ended
        // runs turn up here as well; their pid matches no entry, so they are reaped and otherwise
        // ignored.
        for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
            for (size_t i = 0; i < running.size(); ++i) {
                if (running[i].pid != pid) continue;
                // This also kills what is left of the run's group, so it comes before the
                // directory is removed.
                const RunRecord record = finish_run(running[i], status);
                tally_add(&tally, record);
                if (o.one_seed) print_one(record, running[i].dir);
                // A faulty run keeps its directory even without --keep, since its logs are needed
                // to find out what happened.
                if (!o.keep && !run_is_fault(record)) {
                    std::error_code ignored;
                    std::filesystem::remove_all(running[i].dir, ignored);
                }
                // Erasing moves the later entries down, so the search must stop here; a pid is in
                // the list only once.
                running.erase(running.begin() + static_cast<long>(i));
                break;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        for (Running& r : running) {
            // Only marks and kills: the entry stays until waitpid returns it in a later pass,
            // where hung makes it a hang. The flag also prevents a second kill.
            if (!r.hung && now - r.start > std::chrono::seconds(o.watchdog_s)) {
                r.hung = true;
                kill(-r.pid, SIGKILL);
            }
        }
        if (now - last_progress > std::chrono::seconds(30)) {
            last_progress = now;
            // Goes to standard error, so that standard output holds nothing but the results.
            std::fprintf(stderr, "soak: %zu of %llu runs done\n", tally.runs.size(),
                         static_cast<unsigned long long>(o.runs));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    tally_print(tally, seconds, rerun_prefix(o));
    for (const int code : o.listed_codes) tally_print_code(tally, code);
    std::error_code ignored;
    // The parent directory goes only when no run directory was kept in it; if it cannot be
    // examined, is_empty gives false and it stays.
    if (!o.keep && std::filesystem::is_empty(parent, ignored)) std::filesystem::remove(parent);
    // 0 means no faulty run and 1 at least one; 2 is kept for a soak that could not be set up or
    // carried on.
    return tally_clean(tally) ? 0 : 1;
}
