// One run of the soak, carried out in a process of its own: the rig with the faults of
// the run's rate, the job, and what it left: the data compared with what the bank stored
// or what was fetched, the temporary files of the home directory, and the port.
#pragma once

#include <string>

#include "rig.h"
#include "soak_plan.h"

struct SoakSetup {
    long speed = 38400;  // of the line
    bool hayes = false;  // banksim's Hayes modem, else manual dialling
};

// What a run reports to the soak. Plain bytes: it crosses a pipe.
struct RunResult {
    int job_result;     // 0, or the job's failure
    int error_code;     // the job's ErrorCode after a failure
    bool prepared;      // the rig and the files were made (else nothing ran)
    bool data_whole;    // everything arrived as it must
    bool bank_damaged;  // a send: the bank holds data, and not what was sent
    bool warned;        // a fetch: the warning on the reconciliation was shown
    bool temp_left;     // a temporary file stayed in the home directory
    bool port_left;     // the port, its device or a lock of it stayed open
    bool refused;       // shared home: one program was refused as the other held the home
    double seconds;     // the job's time
    char note[240];     // what differed or stayed, for the report
};

// Runs `plan` in the run directory `dir` (ending in "/"); fills *result.
void soak_run(const RunPlan& plan, const std::string& dir, const SoakSetup& setup,
              RunResult* result);

// What a send must bring about, known before it runs.
struct SendExpectation {
    std::string bank_data;  // the prepared file, as the bank must store it
    long records = 0;
    double amount = 0;
};

// Writes the data file of the send `plan` into the home directory, loads its processing
// information and scans it as the send will, into a file outside the home. 0, or -1.
int soak_expect_send(const rig::Rig& rig, const RunPlan& plan, SendExpectation* e);

// Adds `text` to the note of a run ("; " between two).
void soak_note(RunResult* result, const std::string& text);

// The customer's folder `where` (received, outbox, mailbox) of the bank's data folder.
std::string soak_bank_folder(const std::string& bank, const char* where);

// Puts a file in the customer's folder `where` of the bank.
void soak_put_bank_file(const std::string& bank, const char* where, const char* name,
                        const std::string& text);
