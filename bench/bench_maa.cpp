// Throughput of the message authenticator over a 64 MiB message, measured side by side with
// md5sum over the same bytes in a temporary file; prints the ratio MAA / md5sum.
#include "data/maa.h"
#include "md5_reference.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MESSAGE_BYTES = 64u << 20;

const std::vector<unsigned char>& message() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(MESSAGE_BYTES);
        std::uint64_t r = 0x9E3779B97F4A7C15u;
        for (unsigned char& c : b) {
            r ^= r << 13;
            r ^= r >> 7;
            r ^= r << 17;
            c = static_cast<unsigned char>(r >> 56);
        }
        return b;
    }();
    return bytes;
}

// The message as a file for md5sum, removed when the program ends.
struct MessageFile {
    std::string path;
    MessageFile() {
        std::string name = (std::filesystem::temp_directory_path() / "bench_maa.XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) return;
        close(fd);
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(message().data()),
                  static_cast<std::streamsize>(message().size()));
        if (out.good()) path = name;
    }
    ~MessageFile() {
        if (!path.empty()) std::filesystem::remove(path);
    }
};

const MessageFile& message_file() {
    static const MessageFile file;
    return file;
}

void start_message(MaaState& maa_state) {
    maa_prelude(maa_state, 0x80018001, 0x80018000);
    maa_reset(maa_state);
    maa_state.block_number = 1;
    maa_state.count = 0;
}

// The message byte by byte through the buffered interface, as the seal module adds it.
void BM_maa(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = message();
    MaaState maa_state{};
    for (auto _ : state) {
        start_message(maa_state);
        for (unsigned char b : bytes) maa_add_byte(maa_state, b);
        benchmark::DoNotOptimize(maa_finish(maa_state));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The same chained blocks with each 1024-byte block copied into the buffer at once: the
// cost of the algorithm itself, without the per-byte buffering.
void BM_maa_blocks(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = message();
    MaaState maa_state{};
    for (auto _ : state) {
        start_message(maa_state);
        for (std::size_t at = 0; at < bytes.size(); at += MAA_BLOCK_BYTES) {
            std::memcpy(maa_state.buffer, bytes.data() + at, MAA_BLOCK_BYTES);
            maa_state.chain_word = maa_state.z;
            maa_block(maa_state, MAA_BLOCK_WORDS, maa_state.block_number++, maa_state.chain_word);
        }
        benchmark::DoNotOptimize(maa_state.z);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_md5sum(benchmark::State& state) {
    const MessageFile& file = message_file();
    if (file.path.empty()) {
        state.SkipWithError("cannot write the message file");
        return;
    }
    md5_reference::md5sum_benchmark(state, file.path, static_cast<long>(MESSAGE_BYTES));
}

BENCHMARK(BM_maa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_maa_blocks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    message();  // build the message before any timing
    md5_reference::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_ratio("BM_maa", "BM_md5sum", 0.5);
    reporter.print_ratio("BM_maa_blocks", "BM_md5sum", 0.5);
    return 0;
}
