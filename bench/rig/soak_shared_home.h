// The soak's run of two transfers in one home directory: two programs of the command line
// started at a random offset from each other, on one port or on two (each its own bank),
// with or without --wait. The one that finds the home taken must be refused naming the
// other (exit status 14) or, with --wait, run after it; whatever ran must have moved
// exactly its own data, and nothing may stay behind.
#pragma once

#include <string>

#include "soak_plan.h"
#include "soak_run.h"

// Runs the shared-home run of `plan` in the run directory `dir` (ending in "/"); fills
// *result (job_result 0, data_whole false with the note when something was wrong).
void soak_shared_home_run(const RunPlan& plan, const std::string& dir, RunResult* result);
