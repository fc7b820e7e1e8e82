// A whole send across a paced line: 1000 records of 80 bytes from the send job through
// linesim at 9600 bit/s to banksim, timed from the job's start to its end.
//
// The line protocol stops and waits: each frame waits for its acknowledgement before the
// next goes out, so the line can carry no more than its bytes one after the other. The
// ceiling is therefore the time the bytes that crossed the line (both directions, counted
// by linesim) take at 10 bits a character; the job's efficiency is that time over the
// job's wall time. The program's CPU time (getrusage of this process; the peers are
// processes of their own) is put beside the wall time as well.
//
// Prints both figures and their ratios; exits with 1 when the send failed or a figure
// misses its goal (efficiency at least 97 %, CPU below 2 % of the wall time).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/unit/test_async_jobs_harness.h"
#include "config/procinfo.h"
#include "link/async_jobs.h"
#include "platform/screen.h"
#include "state/messages.h"
#include "state/session.h"

namespace {

constexpr int RECORDS = 1000;
constexpr int RECORD_LENGTH = 80;
constexpr long LINE_SPEED = 9600;
constexpr double EFFICIENCY_GOAL = 0.97;
constexpr double CPU_GOAL = 0.02;

const char BANK_CONFIG[] =
    "[service BGI]\nrecord_length = 80\n"
    "[customer DEMO000001]\npassword = DEMO01\nservices = BGI\n";

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string make_directory(const char* what) {
    std::string pattern = std::string("/tmp/sandrova-bench-") + what + "-XXXXXX";
    return std::string(mkdtemp(pattern.data())) + "/";
}

// The data file: records with a running number, CR LF after each.
std::string data_file() {
    std::string text;
    for (int i = 0; i < RECORDS; ++i) {
        char record[RECORD_LENGTH + 1];
        std::snprintf(record, sizeof record, "20Kund %05d %-67s", i, "Faktura");
        text.append(record, RECORD_LENGTH);
        text += "\r\n";
    }
    return text;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    const std::string home = make_directory("home");
    const std::string bank_folder = make_directory("bank");
    write_file(bank_folder + "banksim.cfg", BANK_CONFIG);
    write_file(home + "BENCH.DAT", data_file());
    std::strcpy(home_directory, home.c_str());
    temp_cleanup_enabled = true;

    jobs_test::Child bank =
        jobs_test::start_banksim(bank_folder, bank_folder + "bank", {"--manual"});
    jobs_test::Child line = jobs_test::start_linesim(bank_folder + "com1", bank_folder + "far",
                                                     {"--speed", std::to_string(LINE_SPEED)});
    if (bank.pid <= 0 || line.pid <= 0) {
        std::fprintf(stderr, "bench_transfer: banksim or linesim did not start\n");
        return 1;
    }
    const pid_t relay = jobs_test::start_relay(bank_folder + "far", bank_folder + "bank");
    setenv("SANDROVA_COM1", (bank_folder + "com1").c_str(), 1);

    screen_start(&headless_backend);
    // The manual dialling prompt waits for a key: the line is up at once.
    headless_set_exhausted_handler([] { headless_push_key(INPUT_ENTER); });
    jobs_test::customer_settings();
    processing_info_clear(&processing_info);
    std::strcpy(processing_info.serviceCode, "BGI");
    processing_info.recordLength = RECORD_LENGTH;
    std::strcpy(processing_info.directionLetter, "S");
    std::strcpy(processing_info.kindLetter, "A");

    const double cpu_before = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const int result = async_send((home + "BENCH.DAT").c_str());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    screen_stop();

    jobs_test::stop_relay(relay);
    const long line_bytes = jobs_test::linesim_bytes_sent(jobs_test::stop(&line));
    jobs_test::stop(&bank);
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(bank_folder);

    if (result != 0) {
        std::fprintf(stderr, "bench_transfer: the send failed with %d\n", error_code);
        return 1;
    }
    const double payload = RECORDS * RECORD_LENGTH;
    const double ceiling = static_cast<double>(line_bytes) * 10.0 / LINE_SPEED;
    const double efficiency = ceiling / wall;
    const double cpu_share = cpu / wall;
    std::printf("send of %d records of %d bytes through linesim at %ld bit/s to banksim\n", RECORDS,
                RECORD_LENGTH, LINE_SPEED);
    std::printf("bytes on the line, both directions:  %ld\n", line_bytes);
    std::printf("stop-and-wait ceiling:               %8.2f s  %7.1f data bytes/s\n", ceiling,
                payload / ceiling);
    std::printf("measured, whole job:                 %8.2f s  %7.1f data bytes/s\n", wall,
                payload / wall);
    std::printf("efficiency (ceiling / measured):     %8.2f %%   goal >= %.0f %%\n",
                100 * efficiency, 100 * EFFICIENCY_GOAL);
    std::printf(
        "program CPU time:                    %8.3f s  %7.2f %% of the wall time, goal "
        "< %.0f %%\n",
        cpu, 100 * cpu_share, 100 * CPU_GOAL);
    return efficiency >= EFFICIENCY_GOAL && cpu_share < CPU_GOAL ? 0 : 1;
}
