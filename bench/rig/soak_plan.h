// What one run of the soak does, drawn from its seed alone: the job, the line's fault
// rates, the size of the file, and the bytes of the files on both sides with what must
// arrive. The same seed always gives the same run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The jobs the runs go round, and the run of two programs in one home directory
// (soak_shared_home.h), which runs only when asked for.
enum SoakJob : int { SOAK_SEND, SOAK_SEND_SEALED, SOAK_FETCH, SOAK_MAILBOX, SOAK_SHARED_HOME };
constexpr int SOAK_CYCLED_JOBS = 4;
constexpr int SOAK_JOB_COUNT = 5;
extern const char* const SOAK_JOB_NAMES[SOAK_JOB_COUNT];

// Chances of a flipped data bit and of a lost byte, in linesim's terms.
struct SoakRate {
    const char* name;
    const char* bit_errors;
    const char* lost_bytes;
};
constexpr int SOAK_RATE_COUNT = 5;
extern const SoakRate SOAK_RATES[SOAK_RATE_COUNT];

// The draws of a shared-home run: two of the four jobs, the second started offset_ms after
// the first, on the first's port or a port (and bank) of its own, both with --wait or not.
struct SharedHomePlan {
    SoakJob jobs[2];
    int offset_ms;
    bool two_ports;
    bool waits;
};

struct RunPlan {
    uint64_t seed;
    SoakJob job;
    int rate;               // index into SOAK_RATES
    int records;            // data records of a send or fetch; letter lines of a mailbox fetch
    int reports;            // reconciliation lines of a mailbox fetch
    SharedHomePlan shared;  // SOAK_SHARED_HOME only
};

// The run of `seed`: the job and rate go round the seeds (every job meets every rate
// alike), the rest is drawn. `rates` lists the rate indexes to use (all when empty). With
// `shared_home` every run is SOAK_SHARED_HOME on the clean line.
RunPlan plan_run(uint64_t seed, const std::vector<int>& rates, bool shared_home);

// The customer's data file of a send, named as sandrova.par has it.
const char* send_file_name(const RunPlan& plan);
std::string send_file(const RunPlan& plan);

// The bank's prepared file of a fetch (one record a line) and what the fetched file must
// hold.
std::string prepared_file(const RunPlan& plan);
std::string fetched_file(const RunPlan& plan);

// The waiting mail of a mailbox fetch at the bank (the letter and the reconciliation
// lines), and the local mailbox files it must become.
std::string bank_letter(const RunPlan& plan);
std::string bank_reports(const RunPlan& plan);
std::string local_letter_file(const RunPlan& plan);
std::string local_report_file(const RunPlan& plan);

// A mailbox file as the program writes it: its header line, then each line.
std::string mailbox_file(const std::string& name, const std::vector<std::string>& lines);
