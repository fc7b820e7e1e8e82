// md5sum as the yardstick of the throughput benchmarks: running it over a file, and a
// console reporter that keeps every benchmark's bytes per second so that main can print the
// ratio of a benchmark to md5sum measured in the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace md5_reference {

// Runs md5sum over the file with its output discarded; no shell, so the path stays one
// argument. True when md5sum ran and succeeded.
inline bool run_md5sum(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("md5sum"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "md5sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A benchmark body: md5sum over `path`, `bytes` long, once an iteration.
inline void md5sum_benchmark(benchmark::State& state, const std::string& path, long bytes) {
    for (auto _ : state) {
        if (!run_md5sum(path)) {
            state.SkipWithError("md5sum failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Console output as usual, keeping the throughput of every run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytes_per_second;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (!run.error_occurred && it != run.counters.end()) {
                bytes_per_second[run.run_name.function_name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "<name> x MB/s, md5sum y MB/s: ratio r (target t)"; returns false when either
    // benchmark did not run or the ratio is below the target.
    bool print_ratio(const std::string& name, const std::string& md5_name, double target) const {
        const auto it = bytes_per_second.find(name);
        const auto md5 = bytes_per_second.find(md5_name);
        if (it == bytes_per_second.end() || md5 == bytes_per_second.end()) return false;
        const double ratio = it->second / md5->second;
        std::printf("%s %.0f MB/s, md5sum %.0f MB/s: throughput ratio %.2f (target %.2f) %s\n",
                    name.c_str(), it->second / 1e6, md5->second / 1e6, ratio, target,
                    ratio >= target ? "met" : "NOT MET");
        return ratio >= target;
    }
};

}  // namespace md5_reference
