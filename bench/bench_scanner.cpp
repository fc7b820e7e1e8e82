// The scanner in mode X over a 100 MB file of 80-byte records (written in the 7-bit set as
// it goes, in one pass over the data), measured side by side with md5sum over the same
// file, and the scan's peak memory for a 1 MB and a 1 GB file, each scanned by a child
// process of its own.
//
//   bench_scanner                       both, the large memory case 1000 MB
//   bench_scanner --memory_mb=200       a smaller large case, for a quick run
//   bench_scanner --memory_mb=0         throughput only
// Google Benchmark flags (--benchmark_filter=...) work as usual.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/support/seal_template.h"
#include "config/procinfo.h"
#include "data/scanner.h"
#include "md5_reference.h"
#include "state/session.h"
#include "state/settings.h"
#include "state/transfer_record.h"

namespace {

constexpr int RECORD = 80;
constexpr long THROUGHPUT_BYTES = 100'000'000;
constexpr long SMALL_BYTES = 1'000'000;
constexpr double MEMORY_TOLERANCE_KIB = 4 * 1024;

// A payment file: an opening record, then payments (type 20) with a sealed account, a
// sealed and totalled amount, a name with Swedish letters and a reference, CR LF after each.
void write_data_file(const std::string& path, long bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk;
    char line[128];
    std::snprintf(line, sizeof line, "%-80s\r\n", "10OPENING 2026-01-15");
    chunk += line;
    for (long n = 0; static_cast<long>(chunk.size()) < bytes; ++n) {
        std::snprintf(line, sizeof line, "20%010ld%012ld%-30s%-26s\r\n", 5000000000 + n * 7,
                      n % 100000 * 25,
                      (n % 3 ? "Kalle Svensson AB"
                             : "\x8F"
                               "kesson \x94stra"),
                      "Faktura 2026");
        chunk.append(line, RECORD + 2);
        if (chunk.size() >= (1u << 20)) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            bytes -= static_cast<long>(chunk.size());
            chunk.clear();
        }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(std::min<long>(chunk.size(), bytes)));
}

// Sets up the program's state and the seal key of `transfer` for a mode X scan in `home`
// (ending in "/").
void configure_scan(const std::string& home, Transfer& transfer) {
    std::snprintf(program_session.home_directory, sizeof program_session.home_directory, "%s",
                  home.c_str());
    settings_init_blank(&settings);
    std::memcpy(settings.modemtyp, "Hayes_standard_AT", 17);
    std::memcpy(settings.sigillnyckel, "0123456789ABCDEF kundens nyckel", 30);
    std::memcpy(transfer.seal_key.completion, "12345", 5);
    processing_info = ProcessingInfo{};
    std::strcpy(processing_info.kindLetter, "X");
    SealParameters& p = processing_info.sealParameters;
    p.recordTypes[0] = {1, 1, 2, {"10", "20", "20", "20"}};
    p.fieldBlocks[0][0] = {"20", 3, 10, '0', 0, '0', 'S'};
    p.fieldBlocks[0][1] = {"20", 13, 12, '0', 0, '0', 'X'};
    p.fieldBlocks[0][2] = {"20", 25, 30, '0', 0, '0', 'T'};
    set_seal_template(&p, "99SIGILL", 10, 18, 7);
}

// A scratch home directory with a data file, removed at the end.
struct Workspace {
    std::string home;
    std::string data;
    explicit Workspace(long bytes) {
        std::string name = (std::filesystem::temp_directory_path() / "bench_scan.XXXXXX").string();
        if (!mkdtemp(name.data())) return;
        home = name + "/";
        data = home + "data.dat";
        write_data_file(data, bytes);
    }
    ~Workspace() {
        if (!home.empty()) std::filesystem::remove_all(home);
    }
    long size() const { return static_cast<long>(std::filesystem::file_size(data)); }
};

// Scans the workspace's file into sandr1.tmp for `transfer`. 0 on success.
int scan_once(const Workspace& w, Transfer& transfer) {
    return scan_outgoing_file(transfer, w.data.c_str(), (w.home + "sandr1.tmp").c_str(), RECORD);
}

const Workspace& throughput_file() {
    static const Workspace workspace(THROUGHPUT_BYTES);
    return workspace;
}

void BM_scan_mode_x(benchmark::State& state) {
    const Workspace& w = throughput_file();
    Transfer transfer;
    configure_scan(w.home, transfer);
    for (auto _ : state) {
        if (scan_once(w, transfer) != 0) {
            state.SkipWithError("scan failed");
            return;
        }
        state.PauseTiming();  // a new sandr1.tmp each time, as at every send
        std::filesystem::remove(w.home + "sandr1.tmp");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * w.size());
    state.counters["records"] = transfer.scan.records;
}

void BM_md5sum(benchmark::State& state) {
    const Workspace& w = throughput_file();
    md5_reference::md5sum_benchmark(state, w.data, w.size());
}

BENCHMARK(BM_scan_mode_x)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The child of the memory measurement: scans the file at `path` in its directory.
int child_scan(const std::string& path) {
    const std::string home = std::filesystem::path(path).parent_path().string() + "/";
    Transfer transfer;
    configure_scan(home, transfer);
    return scan_outgoing_file(transfer, path.c_str(), (home + "sandr1.tmp").c_str(), RECORD) == 0
               ? 0
               : 1;
}

// Runs this program as a child that scans a file of `bytes` bytes; its peak resident set
// in KiB, or -1.
long child_peak_kib(long bytes) {
    const Workspace w(bytes);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "bench_scanner", "--child_scan", w.data.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

bool measure_memory(long large_mb) {
    const long small = child_peak_kib(SMALL_BYTES);
    const long large = child_peak_kib(large_mb * 1'000'000);
    if (small < 0 || large < 0) {
        std::printf("memory: a child scan failed\n");
        return false;
    }
    const bool met = static_cast<double>(std::labs(large - small)) <= MEMORY_TOLERANCE_KIB;
    std::printf(
        "peak memory of the scan: %ld KiB for 1 MB, %ld KiB for %ld MB: difference %ld "
        "KiB (target at most 4096) %s\n",
        small, large, large_mb, large - small, met ? "met" : "NOT MET");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    long memory_mb = 1000;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child_scan") == 0 && i + 1 < argc) {
            return child_scan(argv[i + 1]);
        }
        if (std::strncmp(argv[i], "--memory_mb=", 12) == 0) {
            memory_mb = std::atol(argv[i] + 12);
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    throughput_file();  // written before any timing
    md5_reference::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool met = reporter.print_ratio("BM_scan_mode_x", "BM_md5sum", 0.8);
    if (memory_mb > 0) met = measure_memory(memory_mb) && met;
    return met ? 0 : 1;
}
