/*
 * Turns a seed into one reproducible soak run and the bytes it needs. plan_run settles the job,
 * the fault rate and the sizes; the file builders take that plan and make both what is put in
 * place before the run and what must be found after it. No contents are kept between calls: they
 * are drawn again from plan.seed each time, which is why prepared_file and fetched_file, or
 * bank_letter and local_letter_file, agree. Adding, dropping or reordering a draw changes what a
 * seed stands for.
 */
#include "soak_plan.h"

#include <cstdio>

#include "platform/cp437.h"

// Indexed by SoakJob, so the order has to follow the enum.
const char* const SOAK_JOB_NAMES[SOAK_JOB_COUNT] = {"send", "sealed send", "fetch", "mailbox",
                                                    "shared home"};

// plan_run puts shared-home runs on index 0, so the clean line has to stay first.
const SoakRate SOAK_RATES[SOAK_RATE_COUNT] = {
    {"clean", "0", "0"},
    {"1e-5/1e-5", "0.00001", "0.00001"},
    {"1e-4/1e-4", "0.0001", "0.0001"},
    {"3e-4/1e-3", "0.0003", "0.001"},
    {"1e-3/3e-3", "0.001", "0.003"},
};

namespace {

// A reproducible stream of numbers from a seed (splitmix64).
struct Draw {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above zero, as it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// Letters of the texts: plain ones and the national letters of code page 437, none of
// the characters that the 7-bit set uses for the national letters.
const std::string LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-/"
    "ÅÄÖåäöÉéÜü"_cp;
// Bytes that travel escaped on the line.
const std::string ESCAPED = "\x01\x03\x04\x06\x10\x15";

// The Draw comes by pointer so that its state moves on for the next field; a copy would repeat the
// same letters.
std::string text(Draw* d, int length) {
    std::string t;
    for (int i = 0; i < length; ++i)
        t += LETTERS[static_cast<size_t>(d->below(static_cast<int>(LETTERS.size())))];
    return t;
}

std::string digits(Draw* d, int length) {
    std::string t;
    for (int i = 0; i < length; ++i) t += static_cast<char>('0' + d->below(10));
    return t;
}

// The draws of a run's contents, apart from those of the plan.
Draw contents(const RunPlan& plan) {
    return Draw{plan.seed * 7919 + 17};
}

// An invoice record: the customer's name, an amount and free text with escaped bytes.
std::string invoice_record(Draw* d, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "Kund %05d", i % 100000);
    // 2 + 10 + 12 + 20 + 6 makes 50 bytes, so the last text is 30 long and the record 80.
    std::string r = "20" + std::string(name) + digits(d, 12) + text(d, 20) + ESCAPED;
    return r + text(d, 80 - static_cast<int>(r.size()));
}

// A sealed payment file: an opening record, the payments, a closing record with the count.
std::string payment_file(Draw* d, int payments) {
    std::string file = "01" + digits(d, 10) + "20260315" + text(d, 60) + "\r\n";
    for (int i = 0; i < payments; ++i) {
        // 60 bytes here, so the last text adds 20; the opening record (2 + 10 + 8 + 60) and the
        // closing one (2 + 7 + 71) also come to 80.
        std::string r = "20" + digits(d, 10) + digits(d, 12) + text(d, 30) + ESCAPED;
        file += r + text(d, 80 - static_cast<int>(r.size())) + "\r\n";
    }
    char count[16];
    std::snprintf(count, sizeof count, "%07d", payments);
    return file + "09" + count + text(d, 71) + "\r\n";
}

std::vector<std::string> invoice_records(const RunPlan& plan) {
    Draw d = contents(plan);
    std::vector<std::string> records;
    for (int i = 0; i < plan.records; ++i) records.push_back(invoice_record(&d, i));
    return records;
}

std::vector<std::string> letter_lines(const RunPlan& plan) {
    Draw d = contents(plan);
    std::vector<std::string> lines;
    for (int i = 0; i < plan.records; ++i) lines.push_back(text(&d, 1 + d.below(76)));
    return lines;
}

struct Report {
    std::string date;
    int sent;
    int received;
};

std::vector<Report> reports(const RunPlan& plan) {
    Draw d = contents(plan);
    // Drops one number, so the reports start a draw later than the letter, which reads the same
    // stream.
    d.next();
    std::vector<Report> out;
    for (int i = 0; i < plan.reports; ++i) {
        // Braces evaluate from left to right, so date, sent and received are drawn in that order.
        // Days run from 10 to 27, which keeps the date at six digits.
        out.push_back(
            {"2603" + std::to_string(10 + d.below(18)), d.below(10000000), d.below(10000000)});
    }
    return out;
}

}  // namespace

RunPlan plan_run(uint64_t seed, const std::vector<int>& rates, bool shared_home) {
    RunPlan plan{};
    plan.seed = seed;
    plan.job = shared_home ? SOAK_SHARED_HOME : static_cast<SoakJob>(seed % SOAK_CYCLED_JOBS);
    // The rate moves on once the jobs have gone round. Seed 23 gives job 3 and round 5: rate 0
    // when `rates` is empty, or rates[1] when it lists two.
    const uint64_t round = seed / SOAK_CYCLED_JOBS;
    plan.rate = shared_home     ? 0
                : rates.empty() ? static_cast<int>(round % SOAK_RATE_COUNT)
                                : rates[round % rates.size()];
    Draw d{seed};
    // Sends and fetches of a few frames up to some thirty; letters fill one mailbox file.
    plan.records = plan.job == SOAK_MAILBOX ? 1 + d.below(10) : 1 + d.below(48);
    plan.reports = 1 + d.below(8);
    if (shared_home) {
        const int first = d.below(SOAK_CYCLED_JOBS);
        // Steps 1 to 3 places on from the first job, so the two always differ: first 3 with a draw
        // of 2 gives (3 + 1 + 2) % 4 = 2.
        const int second = (first + 1 + d.below(SOAK_CYCLED_JOBS - 1)) % SOAK_CYCLED_JOBS;
        plan.shared = {{static_cast<SoakJob>(first), static_cast<SoakJob>(second)},
                       d.below(2500),
                       d.below(2) == 1,
                       d.below(2) == 1};
    }
    return plan;
}

const char* send_file_name(const RunPlan& plan) {
    return plan.job == SOAK_SEND_SEALED ? "BETAL.DAT" : "FAKTURA.DAT";
}

std::string send_file(const RunPlan& plan) {
    Draw d = contents(plan);
    if (plan.job == SOAK_SEND_SEALED) return payment_file(&d, plan.records);
    std::string file;
    for (const std::string& r : invoice_records(plan)) file += r + "\r\n";
    return file;
}

std::string prepared_file(const RunPlan& plan) {
    std::string file;
    for (const std::string& r : invoice_records(plan)) file += r + "\n";
    return file;
}

std::string fetched_file(const RunPlan& plan) {
    std::string file;
    // The same records as in prepared_file, but each line ends in CR LF instead of a bare LF.
    for (const std::string& r : invoice_records(plan)) file += r + "\r\n";
    return file;
}

std::string bank_letter(const RunPlan& plan) {
    std::string file;
    for (const std::string& line : letter_lines(plan)) file += line + "\n";
    return file;
}

std::string bank_reports(const RunPlan& plan) {
    std::string file;
    for (const Report& r : reports(plan)) {
        file += "LBR " + r.date + " " + std::to_string(r.sent) + " " + std::to_string(r.received) +
                "\n";
    }
    return file;
}

std::string local_letter_file(const RunPlan& plan) {
    std::vector<std::string> lines = letter_lines(plan);
    // This only pads, as letter_lines makes no line longer than 76.
    for (std::string& line : lines) line.resize(76, ' ');
    return mailbox_file("brev.001", lines);
}

std::string local_report_file(const RunPlan& plan) {
    std::vector<std::string> lines;
    for (const Report& r : reports(plan)) {
        char sent[16];
        char received[16];
        // Seven digits with leading zeros, where bank_reports has the plain number: 42 there is
        // 0000042 here.
        std::snprintf(sent, sizeof sent, "%07d", r.sent);
        std::snprintf(received, sizeof received, "%07d", r.received);
        lines.push_back("Datum: " + r.date + "   Tjänst: LBR   Sänt ant: "_cp + sent +
                        "   Mottaget ant: " + received);
    }
    return mailbox_file("avst.001", lines);
}

std::string mailbox_file(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = std::string(26, ' ') + "* * *   " + name + "   * * * \r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
