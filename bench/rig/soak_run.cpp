/*
 * Carries out one planned run against a rig of bank and line, and records how it went in a
 * RunResult. soak_run starts the rig, lets prepare lay out the files, runs the job, looks for
 * leftovers while the rig is still up, then stops it and compares the files with what the plan
 * says they must hold. For a send the expectation is made beforehand by scanning the same file,
 * and it travels in a SendExpectation to the final check. The job's state is partly global
 * (processing_info, error_code, the quiet face's output), so the order of these steps matters.
 */
#include "soak_run.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "data/scanner.h"
#include "link/async_jobs.h"
#include "link/port.h"
#include "platform/cp437.h"
#include "quiet_face.h"
#include "rig.h"
#include "soak_shared_home.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/settings.h"

// Appends behind the text already there, so the note must be zeroed before its first use. A note
// that outgrows the array is cut short but stays terminated.
void soak_note(RunResult* result, const std::string& text) {
    const size_t used = std::strlen(result->note);
    std::snprintf(result->note + used, sizeof result->note - used, "%s%s", used ? "; " : "",
                  text.c_str());
}

// `bank` has to end in "/", since `where` is joined straight to it; the result ends in "/" too,
// ready for a file name.
std::string soak_bank_folder(const std::string& bank, const char* where) {
    return bank + where + "/" + rig::CUSTOMER + "/";
}

void soak_put_bank_file(const std::string& bank, const char* where, const char* name,
                        const std::string& text) {
    std::filesystem::create_directories(soak_bank_folder(bank, where));
    rig::write_file(soak_bank_folder(bank, where) + name, text);
}

int soak_expect_send(const rig::Rig& rig, const RunPlan& plan, SendExpectation* e) {
    rig::write_file(rig.home + send_file_name(plan), send_file(plan));
    // A Transfer of its own, so the scan leaves no counts in the one the job will use.
    Transfer scan = rig::rig_transfer();
    if (rig::rig_prepare_transfer(rig, &scan, send_file_name(plan)) != 0) return -1;
    const std::string expected = rig.dir + "expected.dat";
    const int scanned = scan_outgoing_file(scan, scan.request.file_name, expected.c_str(), 80);
    // Called before the result is tested, so a failed scan goes through it as well;
    // check_leftovers later counts any .tmp file in the home against the run.
    remove_temp_files();
    if (scanned != 0) return -1;
    e->bank_data = rig::read_file(expected);
    e->records = scan.scan.records;
    e->amount = scan.scan.amount;
    return 0;
}

namespace {

// Prepares the files of the run and the name of its transfer's file in `transfer`.
int prepare(const rig::Rig& rig, const RunPlan& plan, Transfer* transfer, SendExpectation* send) {
    switch (plan.job) {
        case SOAK_SEND:
        case SOAK_SEND_SEALED:
            if (soak_expect_send(rig, plan, send) != 0) return -1;
            // Prepares the run's own Transfer; soak_expect_send prepared only its private one.
            return rig::rig_prepare_transfer(rig, transfer, send_file_name(plan));
        case SOAK_FETCH:
            soak_put_bank_file(rig.bank, "outbox", "LBR-260301a.txt", prepared_file(plan));
            return rig::rig_prepare_transfer(rig, transfer, "RETUR.DAT");
        case SOAK_MAILBOX:
            soak_put_bank_file(rig.bank, "mailbox", "a.brev", bank_letter(plan));
            soak_put_bank_file(rig.bank, "mailbox", "a.avst", bank_reports(plan));
            // A mailbox fetch names no data file, so rig_prepare_transfer is not called and the
            // global processing_info is set here instead. The clearing has to come before the
            // letter is set.
            processing_info_clear(&processing_info);
            std::strcpy(processing_info.directionLetter, "R");  // as the mailbox command does
            return 0;
        case SOAK_SHARED_HOME:  // soak_shared_home_run
            break;
    }
    // Only a shared-home plan gets here; soak_run hands those over before it calls prepare.
    return -1;
}

int run_job(const RunPlan& plan, Transfer& transfer) {
    switch (plan.job) {
        case SOAK_SEND:
        case SOAK_SEND_SEALED:
            return async_send(transfer, transfer.request.file_name);
        case SOAK_FETCH:
            return async_fetch(transfer, transfer.request.file_name);
        case SOAK_MAILBOX:
            return async_mailbox(transfer);
        case SOAK_SHARED_HOME:  // soak_shared_home_run
            break;
    }
    return -1;
}

// The date of the bank's receipt: from the name of the file it stored
// (<service>-<yymmdd>-<hhmmss>.dat), "" when there is none.
std::string received_date(const rig::Rig& rig, std::string* data) {
    std::string date;
    data->clear();
    // Joins the contents of all stored files, so a file stored twice shows up as a difference from
    // the expected data. With several files the date is that of the last one listed.
    for (const std::string& name : rig::files_below(soak_bank_folder(rig.bank, "received"))) {
        *data += rig::read_file(soak_bank_folder(rig.bank, "received") + name);
        // Skips the three letters of the service and the dash: BGI-260315-101500.dat gives 260315.
        // The length test keeps substr within the name.
        if (name.size() > 10) date = name.substr(4, 6);
    }
    return date;
}

// The bank's letter and reconciliation lines of a send, as the local mailbox keeps them.
void expected_receipt(const RunPlan& plan, const SendExpectation& e, const std::string& date,
                      std::string* letter, std::string* report) {
    const char* service = plan.job == SOAK_SEND_SEALED ? "LBI" : "BGI";
    char line[128];
    std::snprintf(line, sizeof line, "%ld", e.records);
    std::vector<std::string> letters = {"Betalverk har tagit emot "_cp + std::string(line) +
                                        " poster för tjänst "_cp + service + "."};
    if (plan.job == SOAK_SEND_SEALED) letters.push_back("Sigillet är kontrollerat och riktigt."_cp);
    // Letter lines are kept at 76 bytes, filled with spaces; in code page 437 each national letter
    // is one byte, so bytes and columns agree.
    for (std::string& l : letters) l.resize(76, ' ');
    *letter = mailbox_file("brev.001", letters);
    char count[16];
    std::snprintf(count, sizeof count, "%07ld", e.records);
    // The buffer can be used again, as the record count in it was already copied into `letters`.
    std::snprintf(line, sizeof line, "%.2f", e.amount);
    *report = mailbox_file(
        "avst.001",
        {"Datum: " + date + "   Tjänst: "_cp + service + "   Sänt ant: "_cp + count +
             "   Mottaget ant: " + count,
         std::string("Totalt belopp i SEK som är överfört till Betalverk: "_cp) + line});
}

void check_send(const rig::Rig& rig, const RunPlan& plan, const SendExpectation& e,
                RunResult* result) {
    std::string stored;
    // The bank picks the date, so it is read back from the stored file's name. If nothing was
    // stored it is empty, and the expected avst.001 then has no date.
    const std::string date = received_date(rig, &stored);
    // An empty store is a failed send but not damage: bank_damaged is set only when the bank holds
    // data that differs from the expected.
    result->bank_damaged = !stored.empty() && stored != e.bank_data;
    std::string letter;
    std::string report;
    expected_receipt(plan, e, date, &letter, &report);
    const bool bank_whole = stored == e.bank_data;
    const bool letter_whole = rig::read_file(rig.home + "brev.001") == letter;
    const bool report_whole = rig::read_file(rig.home + "avst.001") == report;
    result->data_whole = bank_whole && letter_whole && report_whole;
    if (!bank_whole)
        soak_note(result, stored.empty() ? "the bank stored nothing" : "the bank's data differs");
    if (!letter_whole) soak_note(result, "brev.001 differs");
    if (!report_whole) soak_note(result, "avst.001 differs");
}

void check_result(const rig::Rig& rig, const RunPlan& plan, const SendExpectation& e,
                  RunResult* result) {
    switch (plan.job) {
        case SOAK_SEND:
        case SOAK_SEND_SEALED:
            check_send(rig, plan, e, result);
            return;
        case SOAK_FETCH:
            result->data_whole = rig::read_file(rig.home + "RETUR.DAT") == fetched_file(plan);
            if (!result->data_whole) soak_note(result, "RETUR.DAT differs");
            // A warning is recorded apart from the data: it sets `warned` and leaves data_whole as
            // it is. rfind with position 0 tests only the start of the line.
            for (const std::string& line : quiet_face_output()) {
                if (line.rfind("Varning!", 0) == 0) result->warned = true;
            }
            return;
        case SOAK_MAILBOX: {
            const bool letter = rig::read_file(rig.home + "brev.001") == local_letter_file(plan);
            const bool report = rig::read_file(rig.home + "avst.001") == local_report_file(plan);
            result->data_whole = letter && report;
            if (!letter) soak_note(result, "brev.001 differs");
            if (!report) soak_note(result, "avst.001 differs");
            return;
        }
        case SOAK_SHARED_HOME:  // soak_shared_home_run
            break;
    }
}

// Looks at the last four characters without regard to case, so A.TMP counts as well.
bool is_temporary(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The cast is needed because tolower is undefined for negative values, which bytes above 127
    // can be as plain char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".tmp";
}

// Open descriptors of this process on `device`.
int descriptors_on(const std::string& device) {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return 0;
    for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[256] = {};
        // readlink writes no terminator, so the zeroed buffer keeps its last byte free. "." and
        // ".." are not links, fail here and are not counted. `device` must be the resolved path,
        // since that is what the link shows.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && device == target) ++count;
    }
    closedir(dir);
    return count;
}

// UUCP lock files that name this process.
std::vector<std::string> own_locks() {
    std::vector<std::string> locks;
    const std::string pid = std::to_string(getpid());
    for (const char* folder : {"/var/lock", "/run/lock"}) {
        // With an error_code a missing folder gives an empty iteration instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("LCK..", 0) != 0) continue;
            std::string text = rig::read_file(entry.path().string());
            // The process number may be padded with blanks on the left.
            text.erase(0, text.find_first_not_of(" \t"));
            // The character after the number must not be a digit: process 123 matches "123" and a
            // line end, but not "1234".
            if (text.rfind(pid, 0) == 0 &&
                (text.size() == pid.size() || text[pid.size()] < '0' || text[pid.size()] > '9')) {
                locks.push_back(entry.path().string());
            }
        }
    }
    return locks;
}

void check_leftovers(const rig::Rig& rig, RunResult* result) {
    for (const std::string& name : rig::files_below(rig.home)) {
        if (!is_temporary(name)) continue;
        result->temp_left = true;
        soak_note(result, name + " left behind");
    }
    const int open_descriptors = descriptors_on(rig.port_device);
    // Two separate signs of an open port: the link layer still has buffers for COM1, or a
    // descriptor of this process still points at the device.
    if (port_buffers(COM1) != nullptr || open_descriptors > 0) {
        result->port_left = true;
        soak_note(result, "the port stayed open");
    }
    for (const std::string& lock : own_locks()) {
        result->port_left = true;
        soak_note(result, lock + " left behind");
    }
}

}  // namespace

void soak_run(const RunPlan& plan, const std::string& dir, const SoakSetup& setup,
              RunResult* result) {
    // Leaves before *result is cleared and before a rig is started; soak_shared_home_run is given
    // the result to fill.
    if (plan.job == SOAK_SHARED_HOME) {
        soak_shared_home_run(plan, dir, result);
        return;
    }
    *result = RunResult{};
    use_quiet_face();
    rig::LineOptions line;
    line.speed = setup.speed;
    line.bit_errors = SOAK_RATES[plan.rate].bit_errors;
    line.lost_bytes = SOAK_RATES[plan.rate].lost_bytes;
    // The line gets the plan's seed too, so the faults are tied to the run's seed like the
    // contents.
    line.seed = plan.seed;
    line.hayes = setup.hayes;
    // Between the program and its modem the line is clean: the faults are those of the
    // call, from the modem's CONNECT on.
    if (setup.hayes) line.faults_after = "CONNECT";
    line.bank_options = {"--ack-timeout", "1000", "--dial-delay", "200"};
    rig::Rig rig;
    SendExpectation send;
    Transfer transfer = rig::rig_transfer();
    if (rig::rig_start(&rig, dir, line) != 0) {
        soak_note(result, "banksim or linesim did not start");
        return;
    }
    if (prepare(rig, plan, &transfer, &send) != 0) {
        // `prepared` stays false on this path, which tells the reader of the result that the job
        // never ran.
        soak_note(result, "the files of the run could not be made (ErrorCode " +
                              std::to_string(error_code) + ")");
        rig::rig_stop(&rig);
        return;
    }
    result->prepared = true;
    // Cleared after the preparation, so that the code read below stems from the job.
    error_code = ERROR_NONE;
    // The steady clock is not moved by changes of the system time, and only the job itself is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    result->job_result = run_job(plan, transfer);
    result->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Copied at once, before the checks below call into code that shares the global.
    result->error_code = error_code;
    // Has to come before rig_stop, so that the port and its locks are seen as the job left them.
    check_leftovers(rig, result);
    rig::write_file(dir + "linesim.txt", rig::rig_stop(&rig));
    // The files are compared after the rig has stopped. `send` holds an expectation only for the
    // two send jobs; the others are checked against the plan.
    check_result(rig, plan, send, result);
}
