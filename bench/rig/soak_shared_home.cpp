#include "soak_shared_home.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "config/settings_file.h"
#include "platform/private_file.h"
#include "quiet_face.h"
#include "rig.h"
#include "state/session.h"
#include "state/settings.h"

namespace {

// One of the two programs: its job (one of the soak's four), its port and what it did.
struct Program {
    RunPlan plan;  // the job and the size of its data
    std::string link;
    std::string bank;      // the folder of the bank behind the link
    std::string expected;  // a send: the bytes the bank must store
    jobs_test::Child child;
    int status = -1;
    std::string err;
};

const char* service_of(SoakJob job) {
    return job == SOAK_SEND_SEALED ? "LBI" : "BGI";
}

// The data of a program's job, in the home and at its bank; a send's expected bytes.
int prepare(const rig::Rig& rig, Program* p) {
    switch (p->plan.job) {
        case SOAK_SEND:
        case SOAK_SEND_SEALED: {
            SendExpectation e;
            const int status = soak_expect_send(rig, p->plan, &e);
            p->expected = e.bank_data;
            return status;
        }
        case SOAK_FETCH:
            soak_put_bank_file(p->bank, "outbox", "LBR-260301a.txt", prepared_file(p->plan));
            return 0;
        case SOAK_MAILBOX:
            soak_put_bank_file(p->bank, "mailbox", "a.brev", bank_letter(p->plan));
            return 0;
        case SOAK_SHARED_HOME:
            break;
    }
    return -1;
}

// The settings file of the rig's customer with the Hayes modem, as the program reads it.
int write_settings(const rig::Rig& rig) {
    rig::write_file(rig.home + "sandrova.cfg",
                    rig::read_file(std::string(SANDROVA_SHARE_DIR) + "/demo/sandrova.cfg"));
    Settings wanted = settings;
    Settings loaded;
    settings_init_blank(&loaded);
    if (load_settings("sandrova.cfg", &loaded) != 0) return -1;
    std::memcpy(loaded.kommunikationsport, wanted.kommunikationsport,
                sizeof loaded.kommunikationsport);
    std::memcpy(loaded.modemtyp, wanted.modemtyp, sizeof loaded.modemtyp);
    std::memcpy(loaded.telefonnummer, wanted.telefonnummer, sizeof loaded.telefonnummer);
    std::memcpy(loaded.kundidentitet, wanted.kundidentitet, sizeof loaded.kundidentitet);
    std::memcpy(loaded.sigillnyckel, wanted.sigillnyckel, sizeof loaded.sigillnyckel);
    std::memcpy(loaded.sigilldatum, wanted.sigilldatum, sizeof loaded.sigilldatum);
    if (save_communication_settings("sandrova.cfg", &loaded) != 0) return -1;
    return save_user_settings("sandrova.cfg", &loaded);
}

int write_secret(const std::string& path, const std::string& text) {
    return private_file_create(path.c_str(), text.data(), text.size());
}

void start(const rig::Rig& rig, const std::string& wait, Program* p) {
    static const char* const WORDS[] = {"send", "send", "fetch", "mail"};
    std::vector<std::string> args = {jobs_test::tool_path("sandrova"), WORDS[p->plan.job]};
    if (p->plan.job == SOAK_SEND || p->plan.job == SOAK_SEND_SEALED) {
        args.push_back(send_file_name(p->plan));
        args.insert(args.end(), {"--seal-file", rig.dir + "seal"});
    } else if (p->plan.job == SOAK_FETCH) {
        args.insert(args.end(), {"RETUR.DAT", "--date", "260301"});
    }
    args.insert(args.end(), {"--home", rig.home, "--password-file", rig.dir + "password"});
    if (!wait.empty()) args.insert(args.end(), {"--wait", wait});
    setenv("SANDROVA_COM1", p->link.c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    p->child = jobs_test::spawn(args);
}

void finish(Program* p) {
    p->err = jobs_test::read_rest(p->child.err);
    (void)jobs_test::read_rest(p->child.out);
    int status = 0;
    waitpid(p->child.pid, &status, 0);
    close(p->child.out);
    close(p->child.err);
    p->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the bank holds of a service.
std::string received(const std::string& bank, const char* service) {
    std::string data;
    const std::string folder = soak_bank_folder(bank, "received");
    for (const std::string& name : rig::files_below(folder)) {
        if (name.rfind(service, 0) == 0) data += rig::read_file(folder + name);
    }
    return data;
}

// The checks of one program; `other` is the one that ran beside it.
void check(const rig::Rig& rig, const Program& p, const Program& other, bool waits,
           RunResult* result) {
    const std::string who = std::string(SOAK_JOB_NAMES[p.plan.job]) + " ";
    const bool sends = p.plan.job == SOAK_SEND || p.plan.job == SOAK_SEND_SEALED;
    if (p.status == 14) {
        const std::string holder =
            "(held by process " + std::to_string(other.child.pid) + " (sandrova))";
        if (waits) soak_note(result, who + "refused although it waits");
        if (p.err.find("408 ") == std::string::npos || p.err.find(holder) == std::string::npos) {
            soak_note(result, who + "exit 14 without naming the holder: " + p.err.substr(0, 120));
        }
        if (sends && !received(p.bank, service_of(p.plan.job)).empty()) {
            soak_note(result, who + "refused, yet the bank holds its data");
        }
        return;
    }
    // The mailbox a send fetched before it on the same bank may have left none: nothing
    // was waiting (exit 1).
    const bool emptied =
        p.plan.job == SOAK_MAILBOX && p.status == 1 && other.status == 0 && other.bank == p.bank;
    if (p.status != 0 && !emptied) {
        soak_note(result, who + "exit " + std::to_string(p.status) + ": " + p.err.substr(0, 120));
        return;
    }
    if (sends && received(p.bank, service_of(p.plan.job)) != p.expected) {
        soak_note(result, who + "the bank's data differs");
    }
    if (p.plan.job == SOAK_FETCH &&
        rig::read_file(rig.home + "RETUR.DAT") != fetched_file(p.plan)) {
        soak_note(result, who + "RETUR.DAT differs");
    }
}

// One journal line for each program that ran, `succeeded` of them with result 0.
void check_journal(const rig::Rig& rig, int ran, int succeeded, RunResult* result) {
    const std::string journal = rig::read_file(rig.home + "journal.jsonl");
    int lines = 0;
    int good = 0;
    for (std::size_t at = 0; at < journal.size();) {
        std::size_t end = journal.find('\n', at);
        if (end == std::string::npos) end = journal.size();
        ++lines;
        good += journal.substr(at, end - at).find("\"result\":0,") != std::string::npos;
        at = end + 1;
    }
    if (lines != ran || good != succeeded) {
        soak_note(result, "journal: " + std::to_string(lines) + " lines, " + std::to_string(good) +
                              " of result 0, for " + std::to_string(ran) + " programs that ran");
    }
}

}  // namespace

void soak_shared_home_run(const RunPlan& plan, const std::string& dir, RunResult* result) {
    *result = RunResult{};
    use_quiet_face();  // for the scans that tell what the sends must bring about
    const SharedHomePlan& shared = plan.shared;
    Program programs[2];
    for (int i = 0; i < 2; ++i) {
        programs[i].plan = plan;
        programs[i].plan.job = shared.jobs[i];
        programs[i].plan.seed = plan.seed * 2 + static_cast<uint64_t>(i);
        // Letters fill one mailbox file.
        if (shared.jobs[i] == SOAK_MAILBOX) programs[i].plan.records = 1 + plan.records % 10;
    }

    rig::LineOptions line;
    line.speed = 38400;
    line.hayes = true;
    line.seed = plan.seed;
    line.bank_options = {"--ack-timeout", "1000", "--dial-delay", "200"};
    rig::Rig rig;
    if (rig::rig_start(&rig, dir, line) != 0) {
        soak_note(result, "banksim or linesim did not start");
        return;
    }
    jobs_test::Child second_bank;
    programs[0].link = programs[1].link = dir + "com1";
    programs[0].bank = programs[1].bank = rig.bank;
    if (shared.two_ports) {
        const std::string bank = dir + "bank2/";
        std::filesystem::create_directories(bank);
        rig::write_file(bank + "banksim.cfg", rig::read_file(rig.bank + "banksim.cfg"));
        rig::write_file(bank + "sandrova.sig", rig::read_file(rig.bank + "sandrova.sig"));
        second_bank = jobs_test::start_banksim(bank, dir + "com2", line.bank_options);
        programs[1].link = dir + "com2";
        programs[1].bank = bank;
    }
    // The programs take their file names from the home directory, as a user there types them.
    const bool ready = chdir(rig.home.c_str()) == 0 && (!shared.two_ports || second_bank.pid > 0) &&
                       write_settings(rig) == 0 &&
                       write_secret(rig.dir + "password", std::string(rig::PASSWORD) + "\n") == 0 &&
                       write_secret(rig.dir + "seal", std::string(rig::SEAL_KEY_COMPLETION) + "\n" +
                                                          rig::SEAL_KEY_CHECK + "\n") == 0 &&
                       prepare(rig, &programs[0]) == 0 && prepare(rig, &programs[1]) == 0;
    if (!ready) {
        soak_note(result, "the files or the second bank of the run could not be made");
    } else {
        result->prepared = true;
        const std::string wait = shared.waits ? "120" : "";
        const auto begun = std::chrono::steady_clock::now();
        start(rig, wait, &programs[0]);
        usleep(static_cast<useconds_t>(shared.offset_ms) * 1000);
        start(rig, wait, &programs[1]);
        for (Program& p : programs) finish(&p);
        result->seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        int ran = 0;
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            check(rig, programs[i], programs[1 - i], shared.waits, result);
            ran += programs[i].status != 14;
            // Exit 1, nothing waiting, is journaled with result 0 too.
            succeeded += programs[i].status == 0 || programs[i].status == 1;
        }
        if (ran == 0) soak_note(result, "neither program ran");
        result->refused = programs[0].status == 14 || programs[1].status == 14;
        check_journal(rig, ran, succeeded, result);
        for (const std::string& name : rig::files_below(rig.home)) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
                result->temp_left = true;
                soak_note(result, name + " left behind");
            }
        }
    }
    jobs_test::stop(&second_bank);
    rig::rig_stop(&rig);
    char setup[96];
    std::snprintf(setup, sizeof setup, "%s then %s after %d ms, %s%s",
                  SOAK_JOB_NAMES[programs[0].plan.job], SOAK_JOB_NAMES[programs[1].plan.job],
                  shared.offset_ms, shared.two_ports ? "two ports" : "one port",
                  shared.waits ? ", --wait" : "");
    result->data_whole = result->prepared && result->note[0] == '\0';
    if (!result->data_whole) soak_note(result, setup);
}
