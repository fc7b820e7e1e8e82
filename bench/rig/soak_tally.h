// The soak's bookkeeping: the outcome of each run, the table of outcomes per job and rate,
// and the list of every run that went wrong.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "soak_plan.h"
#include "soak_run.h"

enum Outcome : int {
    OUTCOME_WHOLE,
    OUTCOME_CLEAN_ERROR,
    OUTCOME_WRONG,
    OUTCOME_HANG,
    OUTCOME_CRASH,
    OUTCOME_NOT_RUN
};

// A finished run as the soak saw it.
struct RunRecord {
    RunPlan plan;
    Outcome outcome;
    RunResult result;     // as the run reported it (zeros after a hang or crash)
    std::string process;  // how the run's process ended, after a crash
};

// Judges a run from its report. `reported` is false when none came whole.
Outcome judge_run(bool reported, const RunResult& result);

// True when the run went wrong in a way the soak counts against the program: wrong data
// reported as success, a hang, a crash, something left behind, no run at all, a failure
// on a line without faults, or a failure without an ErrorCode the line can explain.
bool run_is_fault(const RunRecord& record);

struct Tally {
    std::vector<RunRecord> runs;
};

void tally_add(Tally* tally, const RunRecord& record);

// Prints the table of outcomes per job and rate with the ErrorCodes of the clean errors,
// the totals, and every faulty run with the command that runs it again
// (`rerun_prefix` followed by --seed N).
void tally_print(const Tally& tally, double seconds, const std::string& rerun_prefix);

// Prints the seeds of the runs that failed with ErrorCode `code`.
void tally_print_code(const Tally& tally, int code);

// True when no run was a fault.
bool tally_clean(const Tally& tally);
