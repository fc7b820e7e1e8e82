#include "soak_tally.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// The ErrorCodes a job may end with on a bad line: the dial's (the modem's replies cross
// the line too), the line's, and those of records that came damaged past the CRC or out
// of place.
const std::set<int> LINE_FAILURES = {102, 105, 107, 108, 109, 111, 401,
                                     402, 403, 404, 405, 501, 502, 503};

struct Row {
    int runs = 0;
    int outcomes[OUTCOME_NOT_RUN + 1] = {};
    int temp_left = 0;
    int port_left = 0;
    double seconds = 0;
    std::map<int, int> codes;
};

void add_to_row(Row* row, const RunRecord& r) {
    ++row->runs;
    ++row->outcomes[r.outcome];
    row->temp_left += r.result.temp_left;
    row->port_left += r.result.port_left;
    row->seconds += r.result.seconds;
    if (r.outcome == OUTCOME_CLEAN_ERROR) ++row->codes[r.result.error_code];
}

void print_row(const char* job, const char* rate, const Row& row) {
    std::string codes;
    for (const auto& [code, count] : row.codes) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%s%dx%d", codes.empty() ? "" : " ", code, count);
        codes += entry;
    }
    std::printf("%-12s %-10s %6d %6d %6d %6d %5d %5d %5d %5d %6.1f  %s\n", job, rate, row.runs,
                row.outcomes[OUTCOME_WHOLE], row.outcomes[OUTCOME_CLEAN_ERROR],
                row.outcomes[OUTCOME_WRONG], row.outcomes[OUTCOME_HANG],
                row.outcomes[OUTCOME_CRASH], row.temp_left, row.port_left,
                row.runs ? row.seconds / row.runs : 0.0, codes.c_str());
}

const char* outcome_text(const RunRecord& r) {
    switch (r.outcome) {
        case OUTCOME_WRONG:
            return r.result.warned ? "wrong data reported as success (after the warning line)"
                                   : "wrong data reported as success";
        case OUTCOME_HANG:
            return "hang: stopped by the watchdog";
        case OUTCOME_CRASH:
            return "crash";
        case OUTCOME_NOT_RUN:
            return "not run: the rig could not be made";
        case OUTCOME_CLEAN_ERROR:
            return LINE_FAILURES.count(r.result.error_code) ? "clean error"
                                                            : "error with an unexpected code";
        case OUTCOME_WHOLE:
            return "data whole";
    }
    return "";
}

}  // namespace

Outcome judge_run(bool reported, const RunResult& result) {
    if (!reported) return OUTCOME_CRASH;
    if (!result.prepared) return OUTCOME_NOT_RUN;
    if (result.job_result != 0) return OUTCOME_CLEAN_ERROR;
    return result.data_whole ? OUTCOME_WHOLE : OUTCOME_WRONG;
}

bool run_is_fault(const RunRecord& r) {
    // A line that loses and flips nothing explains no failure: there every run comes whole.
    const SoakRate& rate = SOAK_RATES[r.plan.rate];
    const bool faultless_line =
        std::strcmp(rate.bit_errors, "0") == 0 && std::strcmp(rate.lost_bytes, "0") == 0;
    if (r.outcome == OUTCOME_CLEAN_ERROR && (faultless_line || r.result.job_result != -1 ||
                                             !LINE_FAILURES.count(r.result.error_code))) {
        return true;
    }
    return r.outcome > OUTCOME_CLEAN_ERROR || r.result.temp_left || r.result.port_left;
}

void tally_add(Tally* tally, const RunRecord& record) {
    tally->runs.push_back(record);
}

void tally_print(const Tally& tally, double seconds, const std::string& rerun_prefix) {
    std::printf("\n%-12s %-10s %6s %6s %6s %6s %5s %5s %5s %5s %6s  %s\n", "job", "bits/bytes",
                "runs", "whole", "error", "wrong", "hang", "crash", "temp", "port", "mean s",
                "ErrorCodes of the clean errors (code x runs)");
    Row total;
    for (int job = 0; job < SOAK_JOB_COUNT; ++job) {
        for (int rate = 0; rate < SOAK_RATE_COUNT; ++rate) {
            Row row;
            for (const RunRecord& r : tally.runs) {
                if (r.plan.job == job && r.plan.rate == rate) add_to_row(&row, r);
            }
            if (row.runs > 0) print_row(SOAK_JOB_NAMES[job], SOAK_RATES[rate].name, row);
        }
    }
    for (const RunRecord& r : tally.runs) add_to_row(&total, r);
    print_row("all", "", total);
    std::printf(
        "\nwhole: the job succeeded and everything arrived as it must; error: the job failed "
        "with its ErrorCode;\nwrong: the job reported success with data missing or damaged; "
        "temp / port: a temporary file,\nthe port or its lock stayed behind. %zu runs in %.0f "
        "s.\n",
        tally.runs.size(), seconds);

    long damaged = 0;
    long shared = 0;
    long refused = 0;
    for (const RunRecord& r : tally.runs) {
        damaged += r.result.bank_damaged;
        shared += r.plan.job == SOAK_SHARED_HOME;
        refused += r.result.refused;
    }
    std::printf("Sends after which the bank held data other than what was sent: %ld.\n", damaged);
    if (shared > 0) {
        std::printf(
            "Shared home: in %ld of %ld runs one program found the home held and was "
            "refused; in the rest one ran after the other.\n",
            refused, shared);
    }

    std::vector<RunRecord> faults;
    for (const RunRecord& r : tally.runs) {
        if (run_is_fault(r)) faults.push_back(r);
    }
    std::sort(faults.begin(), faults.end(),
              [](const RunRecord& a, const RunRecord& b) { return a.plan.seed < b.plan.seed; });
    std::printf("\n%zu faulty runs%s\n", faults.size(), faults.empty() ? "." : ":");
    for (const RunRecord& r : faults) {
        std::printf("  seed %llu, %s at %s: %s", static_cast<unsigned long long>(r.plan.seed),
                    SOAK_JOB_NAMES[r.plan.job], SOAK_RATES[r.plan.rate].name, outcome_text(r));
        if (r.outcome == OUTCOME_CLEAN_ERROR) std::printf(" %d", r.result.error_code);
        if (!r.process.empty()) std::printf(" (%s)", r.process.c_str());
        if (r.result.note[0]) std::printf(" (%s)", r.result.note);
        std::printf("\n    again: %s --seed %llu\n", rerun_prefix.c_str(),
                    static_cast<unsigned long long>(r.plan.seed));
    }
}

void tally_print_code(const Tally& tally, int code) {
    std::vector<uint64_t> seeds;
    for (const RunRecord& r : tally.runs) {
        if (r.outcome == OUTCOME_CLEAN_ERROR && r.result.error_code == code) {
            seeds.push_back(r.plan.seed);
        }
    }
    std::sort(seeds.begin(), seeds.end());
    std::printf("\n%zu runs failed with ErrorCode %d%s", seeds.size(), code,
                seeds.empty() ? "." : ", seeds:");
    for (const uint64_t seed : seeds) std::printf(" %llu", static_cast<unsigned long long>(seed));
    std::printf("\n");
}

bool tally_clean(const Tally& tally) {
    return std::none_of(tally.runs.begin(), tally.runs.end(), run_is_fault);
}
