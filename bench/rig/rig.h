// A rig for whole transfers outside the test framework: a run directory with the
// customer's home directory and the bank's data folder, linesim between the program's
// COM1 and banksim, and the Settings of the customer. The soak and the transfer benchmark
// run their jobs on it, each run in a process of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../tests/unit/test_async_jobs_harness.h"
#include "state/transfer_record.h"

namespace rig {

constexpr const char* CUSTOMER = "DEMO000001";
constexpr const char* PASSWORD = "HEMLIG";
// The seal key the bank holds: the part the settings file keeps, then what the user types
// at a sealed send (the completion and the check character).
constexpr const char* SEAL_KEY_STORED = "0123456789ABCDEF13579246801357";
constexpr const char* SEAL_KEY_COMPLETION = "24680";
constexpr const char* SEAL_KEY_CHECK = "9";

struct LineOptions {
    long speed = 9600;
    int latency_ms = 0;
    const char* bit_errors = "0";  // linesim's chances, as its options take them
    const char* lost_bytes = "0";
    uint64_t seed = 1;
    const char* faults_after = nullptr;  // linesim's --faults-after, when given
    bool hayes = false;                  // banksim's Hayes modem; else manual dialling (no modem)
    bool tcp = false;  // COM1 is linesim's TCP end, as a modem server's port, not a pty
    std::vector<std::string> bank_options;  // more options of banksim
};

struct Rig {
    std::string dir;          // the run directory, ending in "/"
    std::string home;         // the customer's home directory, ending in "/"
    std::string bank;         // the bank's data folder, ending in "/"
    std::string port_device;  // the terminal behind COM1, or its tcp: name
    jobs_test::Child bank_process;
    jobs_test::Child line;
};

// linesim whose end A is a TCP port on loopback (as a modem server's port), with a link
// to end B; *name is the port name of end A ("tcp:127.0.0.1:PORT").
jobs_test::Child start_tcp_line(const std::string& link_b, const std::vector<std::string>& options,
                                std::string* name);

// Makes a fresh run directory below `parent` named after `name`; "" when it cannot.
std::string make_run_directory(const std::string& parent, const std::string& name);

// Lays out the home directory and the bank's folder in `dir` (the processing information,
// seal parameters and bank configuration of the rig's customer), starts linesim and
// banksim, points COM1 at the line and fills the Settings of the customer for that
// modem. Returns 0, or -1 when a tool did not start (what did is stopped again).
int rig_start(Rig* rig, const std::string& dir, const LineOptions& options);

// Stops banksim and linesim; returns linesim's closing report.
std::string rig_stop(Rig* rig);

// Makes the home directory the current one, puts the transfer file `name` into the
// request of `transfer` and loads its processing information and seal parameters, as the
// transfer commands do. Returns 0, or -1.
int rig_prepare_transfer(const Rig& rig, Transfer* transfer, const char* name);

// A transfer of the customer as a command makes it, with its password and the seal key
// typed.
Transfer rig_transfer();

// The whole contents of a file ("" when missing), and a file written anew.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The files of a folder and its subfolders, as paths relative to it.
std::vector<std::string> files_below(const std::string& folder);

}  // namespace rig
