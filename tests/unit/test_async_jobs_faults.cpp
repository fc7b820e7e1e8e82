// The jobs over a faulty line: banksim behind linesim with seeded bit errors and lost
// bytes. Whatever the faults, a job either succeeds with every byte where it belongs or
// fails with one of its own codes; it never reports a damaged transfer as a success, and
// it always leaves the port closed and no temporary file behind.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/conversion.h"
#include "link/async_jobs.h"
#include "link/port.h"
#include "platform/cp437.h"
#include "test_async_jobs_harness.h"
#include "test_async_jobs_support.h"

namespace {

using jobs_test::read_whole;
using jobs_test::typed_keys;

// The codes a job may end with on a bad line: the line's, and those of records that came
// damaged past the CRC or out of place.
const std::set<int> LINE_FAILURES = {102, 105, 107, 108, 109, 111, 501, 502, 503};

// Data records of 80 bytes with the national letters and every byte that travels
// escaped on the line.
std::vector<std::string> test_records(int count) {
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "20Kund %03d  %012d", i, i * 125);
        std::string r = std::string(head) + "Räksmörgås ÅÄÖ åäö"_cp + " \x01\x03\x04\x06\x10\x15 ";
        r.resize(80, static_cast<char>('a' + i % 26));
        records.push_back(r);
    }
    return records;
}

// The faults of one line: linesim's chances of a flipped bit and of a lost byte, and its
// seed.
struct LineFaults {
    int seed;
    const char* bit_errors;
    const char* lost_bytes;
};

// Lines on which a job mostly gets through after retries, and one so bad that a send
// gives up after its data went out.
const LineFaults FAIR_LINE_1 = {1, "0.0001", "0.0004"};
const LineFaults FAIR_LINE_2 = {2, "0.0001", "0.0004"};
const LineFaults BAD_LINE = {11, "0.0002", "0.001"};

enum Job { SEND, FETCH, MAILBOX };

struct FaultRun {
    Job job;
    LineFaults faults;
};

const FaultRun RUNS[] = {
    {SEND, FAIR_LINE_1},  {FETCH, FAIR_LINE_1},   {MAILBOX, FAIR_LINE_1}, {SEND, FAIR_LINE_2},
    {FETCH, FAIR_LINE_2}, {MAILBOX, FAIR_LINE_2}, {SEND, BAD_LINE},
};

class JobsOverAFaultyLine : public jobs_test::JobHome {
protected:
    std::unique_ptr<ScratchDir> folder;  // the bank's data folder and the links
    jobs_test::Child bank;
    jobs_test::Child line;
    pid_t relay = -1;

    void TearDown() override {
        stop_line();
        unsetenv("SANDROVA_COM1");
        JobHome::TearDown();
    }

    // A fresh bank behind a line with these faults.
    void start_line(const LineFaults& faults) {
        stop_line();
        folder = std::make_unique<ScratchDir>();
        folder->write("banksim.cfg", read_whole(jobs_test::fixture("banksim.cfg")));
        bank = jobs_test::start_banksim(folder->path, folder->file("bank"),
                                        {"--manual", "--ack-timeout", "1000"});
        line = jobs_test::start_linesim(
            folder->file("com1"), folder->file("far"),
            {"--speed", "38400", "--bit-errors", faults.bit_errors, "--lost-bytes",
             faults.lost_bytes, "--seed", std::to_string(faults.seed)});
        ASSERT_GT(bank.pid, 0);
        ASSERT_GT(line.pid, 0);
        relay = jobs_test::start_relay(folder->file("far"), folder->file("bank"));
        setenv("SANDROVA_COM1", folder->file("com1").c_str(), 1);
    }

    void stop_line() {
        jobs_test::stop_relay(relay);
        relay = -1;
        const std::string report = jobs_test::stop(&line);
        if (!report.empty()) std::printf("%s", report.c_str());
        jobs_test::stop(&bank);
    }

    void put_bank_file(const std::string& where, const std::string& name,
                       const std::string& text) const {
        jobs_test::put_bank_file(folder->path, where, name, text);
    }

    // Checks what every job leaves, whatever its result.
    void check_outcome(const char* job, int seed, int result, bool data_intact) {
        SCOPED_TRACE(std::string(job) + ", seed " + std::to_string(seed));
        std::printf("[ faults   ] %s, seed %d: %s %d\n", job, seed,
                    result == 0 ? "success" : "failed with", result == 0 ? 0 : error_code);
        if (result == 0) {
            EXPECT_TRUE(data_intact) << "a damaged transfer reported as a success";
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(LINE_FAILURES.count(error_code)) << error_code;
        }
        jobs_test::expect_cleaned_up(home);
    }
};

TEST_F(JobsOverAFaultyLine, EveryJobEndsWhole) {
    const std::vector<std::string> records = test_records(40);
    std::string data_file;
    std::string sent;      // what the bank must have received
    std::string prepared;  // the bank's file to fetch, one record a line
    std::string fetched;   // what the fetched file must hold
    for (const std::string& r : records) {
        data_file += r + "\r\n";
        std::string seven = r;
        to_7bit_bytes(seven.data(), 80);
        sent += seven;
        prepared += r + "\n";
        fetched += r + "\r\n";
    }
    home.write("FAKTURA.DAT", data_file);
    std::string letters;
    std::vector<std::string> letter_lines;
    for (int i = 0; i < 10; ++i) {
        const std::string text = "Brevrad " + std::to_string(i) + " från Betalverk: ÅÄÖ åäö"_cp;
        letters += text + "\n";
        std::string stored = text;
        stored.resize(76, ' ');
        letter_lines.push_back(stored);
    }

    for (const FaultRun& run : RUNS) {
        start_line(run.faults);
        typed_keys() = {INPUT_ENTER};
        error_code = ERROR_NONE;
        int result = 0;
        bool intact = false;
        switch (run.job) {
            case SEND:
                prepare(home.file("FAKTURA.DAT"));
                result = async_send(transfer, transfer.request.file_name);
                intact = jobs_test::received_by_bank(folder->path) == sent;
                break;
            case FETCH:
                put_bank_file("outbox", "LBR-260301a.txt", prepared);
                std::filesystem::remove(home.file("RETUR.DAT"));
                prepare(home.file("RETUR.DAT"));
                result = async_fetch(transfer, transfer.request.file_name);
                intact = home.read("RETUR.DAT") == fetched;
                break;
            case MAILBOX:
                put_bank_file("mailbox", "a.brev", letters);
                for (const char* name : {"brev.001", "sandrova.ndx"}) {
                    std::filesystem::remove(home.file(name));
                }
                processing_info_clear(&processing_info);
                std::strcpy(processing_info.directionLetter, "R");
                result = async_mailbox(transfer);
                intact = home.read("brev.001") == jobs_test::mailbox_file("brev.001", letter_lines);
                break;
        }
        static const char* const NAMES[] = {"send", "fetch", "mailbox"};
        check_outcome(NAMES[run.job], run.faults.seed, result, intact);
    }
}

}  // namespace
