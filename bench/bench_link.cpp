// The costs of the asynchronous link around the line itself, across linesim to banksim
// with its standard Hayes modem (it dials in 1 s), side by side with lrzsz over the same
// line in the same run:
//   - the time from the send command to the bank's first data frame;
//   - the program's CPU time per 100 KiB sent, from its first data frame to the last
//     acknowledgement of the data (beside sz sending the same bytes);
//   - its CPU time per 100 KiB fetched, beside rz receiving the same bytes;
//   - the wall time of the mailbox fetch (the job of `sandrova mail`) with banksim's
//     instant modem on its own pty (--instant: the dial ends at once, the bank hangs up as
//     soon as the call is over);
//   - the scale of the send: CPU per record for 1,000, 10,000 and 100,000 records, to
//     banksim on its own pty (no line pacing the bytes).
// The first data frame is taken to have reached the bank when the wait text of the data
// is shown: the frame has then been acknowledged, so the figure is an upper bound.
//
// Usage: bench_link [--speed BPS] [--only send|fetch|rz|mail|scale] (default 9600, all). Exits
// with 1 when a job fails or a figure misses its target (3 s to the first data frame, half of
// rz's CPU per 100 KiB fetched, 0.8 s for the mailbox fetch).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/unit/test_async_jobs_harness.h"
#include "config/procinfo.h"
#include "link/async_jobs.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "state/face.h"
#include "state/messages.h"
#include "state/session.h"
#include "state/transfer_record.h"
#include "ui/screen_face.h"

namespace {

constexpr int RECORDS = 1280;  // 100 KiB of 80-byte records
constexpr int RECORD_LENGTH = 80;
constexpr double KIB_100 = 100 * 1024;
constexpr double FIRST_FRAME_TARGET = 3.0;
constexpr double FETCH_CPU_RATIO_TARGET = 0.5;
constexpr double MAIL_WALL_TARGET = 0.8;  // seconds
constexpr int SCALE_RECORDS[] = {1000, 10000, 100000};

const char BANK_CONFIG[] =
    "[service BGI]\nrecord_length = 80\n[service LBR]\nrecord_length = 80\n"
    "[customer DEMO000001]\npassword = DEMO01\nservices = BGI LBR\n";

double cpu_seconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Seconds spent on the bench's data, per 100 KiB of it.
double per_100_kib(double seconds) {
    return seconds * KIB_100 / (RECORDS * RECORD_LENGTH);
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The wait texts the job showed, with the wall and CPU time at each.
struct Mark {
    std::string text;
    double wall;
    double cpu;
};
std::vector<Mark> marks;

int marking_show_message_line(const char* text) {
    marks.push_back({text, wall_seconds(), cpu_seconds()});
    return SCREEN_FACE.show_message_line(text);
}

const Mark* mark_of(const char* text) {
    for (const Mark& m : marks) {
        if (m.text == text) return &m;
    }
    return nullptr;
}

std::string make_directory(const char* what) {
    std::string pattern = std::string("/tmp/sandrova-bench-") + what + "-XXXXXX";
    return std::string(mkdtemp(pattern.data())) + "/";
}

std::string records_text(const char* line_end, int records = RECORDS) {
    std::string text;
    for (int i = 0; i < records; ++i) {
        char record[RECORD_LENGTH + 1];
        std::snprintf(record, sizeof record, "20Kund %06d %-66s", i % 1000000, "Faktura");
        text.append(record, RECORD_LENGTH);
        text += line_end;
    }
    return text;
}

// banksim with its standard modem behind linesim; the program's COM1 is linesim's end A.
struct Line {
    std::string bank_folder = make_directory("bank");
    jobs_test::Child bank;
    jobs_test::Child line;
    pid_t relay = -1;

    // Across linesim at `speed`; "" for banksim's own pty alone.
    explicit Line(const std::string& speed, const std::vector<std::string>& bank_options = {}) {
        std::ofstream(bank_folder + "banksim.cfg") << BANK_CONFIG;
        bank = jobs_test::start_banksim(bank_folder, bank_folder + "bank", bank_options);
        if (speed.empty()) {
            setenv("SANDROVA_COM1", (bank_folder + "bank").c_str(), 1);
            return;
        }
        line =
            jobs_test::start_linesim(bank_folder + "com1", bank_folder + "far", {"--speed", speed});
        relay = jobs_test::start_relay(bank_folder + "far", bank_folder + "bank");
        setenv("SANDROVA_COM1", (bank_folder + "com1").c_str(), 1);
    }
    bool up() const { return bank.pid > 0 && (line.pid > 0) == (relay > 0); }
    ~Line() {
        jobs_test::stop_relay(relay);
        jobs_test::stop(&line);
        jobs_test::stop(&bank);
        std::filesystem::remove_all(bank_folder);
    }
};

void job_settings(Transfer* transfer, const std::string& home, const char* direction,
                  const char* service) {
    std::strcpy(program_session.home_directory, home.c_str());
    program_session.temp_cleanup_enabled = true;
    jobs_test::customer_settings();
    jobs_test::customer_request(&transfer->request);
    set_field(settings.modemtyp, "Hayes_standard_AT");
    processing_info_clear(&processing_info);
    std::strcpy(processing_info.serviceCode, service);
    processing_info.recordLength = RECORD_LENGTH;
    std::strcpy(processing_info.directionLetter, direction);
    std::strcpy(processing_info.kindLetter, "A");
    marks.clear();
}

// rz receiving `file` from sz across linesim at `speed`: rz's CPU seconds, or -1.
double rz_cpu(const std::string& file, const std::string& speed) {
    const std::string dir = make_directory("rz");
    jobs_test::Child line = jobs_test::start_linesim(dir + "a", dir + "b", {"--speed", speed});
    if (line.pid <= 0) return -1;
    auto start_on = [&](const std::string& device, const std::vector<const char*>& argv) {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        const int fd = jobs_test::open_raw(device);
        if (fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(fd, 0);
        dup2(fd, 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    };
    const pid_t receiver = start_on(dir + "a", {"rz", "-q", "-y", nullptr});
    // sz keeps its end of the line open until its last bytes have crossed it.
    const pid_t sender =
        start_on(dir + "b", {"sh", "-c", "sz -q \"$0\"; sleep 3", file.c_str(), nullptr});
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(receiver, &status, 0, &usage);
    waitpid(sender, nullptr, 0);
    jobs_test::stop(&line);
    std::filesystem::remove_all(dir);
    if (done != receiver || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_link: rz failed (status %d)\n", status);
        return -1;
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::string speed = "9600";
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--speed") == 0) speed = argv[i + 1];
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    const auto runs = [&only](const char* part) { return only.empty() || only == part; };
    Face face = SCREEN_FACE;
    face.show_message_line = marking_show_message_line;
    face_use(&face);
    screen_start(&headless_backend);
    const std::string home = make_directory("home");
    bool ok = true;

    // The send.
    double first_frame = -1;
    double send_cpu = -1;
    if (runs("send")) {
        Line line(speed);
        Transfer transfer;
        job_settings(&transfer, home, "S", "BGI");
        std::ofstream(home + "BENCH.DAT", std::ios::binary) << records_text("\r\n");
        const double start = wall_seconds();
        const int result = line.up() ? async_send(transfer, (home + "BENCH.DAT").c_str()) : -1;
        const Mark* data = mark_of("Skickar data till Betalverk, vg. vänta ....."_cp);
        const Mark* after = mark_of("Hämtar brev från Betalverk, vg. vänta ....."_cp);
        if (result != 0 || !data || !after) {
            std::fprintf(stderr, "bench_link: the send failed with %d\n", error_code);
            ok = false;
        } else {
            first_frame = data->wall - start;
            send_cpu = per_100_kib(after->cpu - data->cpu);
        }
    }

    // The fetch, and rz receiving the same bytes.
    double fetch_cpu = -1;
    if (runs("fetch")) {
        Line line(speed);
        Transfer transfer;
        job_settings(&transfer, home, "R", "LBR");
        const std::string lines = records_text("\n");
        const std::string outbox = line.bank_folder + "outbox/DEMO000001/";
        std::filesystem::create_directories(outbox);
        std::ofstream(outbox + "LBR-260301a.txt", std::ios::binary) << lines;
        set_field(transfer.request.file_name, (home + "RETUR.DAT").c_str());
        const int result = line.up() ? async_fetch(transfer, transfer.request.file_name) : -1;
        const Mark* data = mark_of("Hämtar data från Betalverk, vg. vänta ....."_cp);
        const Mark* after = mark_of("Konverterar hämtat data, vg. vänta ....."_cp);
        if (result != 0 || !data || !after) {
            std::fprintf(stderr, "bench_link: the fetch failed with %d\n", error_code);
            ok = false;
        } else {
            fetch_cpu = per_100_kib(after->cpu - data->cpu);
        }
    }
    // The mailbox fetch with a modem and bank that answer at once, on banksim's own pty.
    double mail_wall = -1;
    if (runs("mail")) {
        Line line("", {"--instant"});
        Transfer transfer;
        job_settings(&transfer, home, "R", "LBR");
        const std::string mailbox = line.bank_folder + "mailbox/DEMO000001/";
        std::filesystem::create_directories(mailbox);
        std::ofstream(mailbox + "a.brev", std::ios::binary) << "Ett brev till kunden.\n";
        const double start = wall_seconds();
        const int result = line.up() ? async_mailbox(transfer) : -1;
        mail_wall = wall_seconds() - start;
        if (result != 0) {
            std::fprintf(stderr, "bench_link: the mailbox fetch failed with %d\n", error_code);
            ok = false;
        }
    }

    // The send's scale: CPU per record as the file grows, to banksim's own pty.
    std::vector<double> scale_cpu;
    if (runs("scale")) {
        for (int records : SCALE_RECORDS) {
            Line line("", {"--instant"});
            Transfer transfer;
            job_settings(&transfer, home, "S", "BGI");
            std::ofstream(home + "SCALE.DAT", std::ios::binary) << records_text("\r\n", records);
            const double cpu = cpu_seconds();
            const int result = line.up() ? async_send(transfer, (home + "SCALE.DAT").c_str()) : -1;
            scale_cpu.push_back(result == 0 ? (cpu_seconds() - cpu) / records : -1);
            if (result != 0) {
                std::fprintf(stderr, "bench_link: the send of %d records failed with %d\n", records,
                             error_code);
                ok = false;
            }
        }
    }
    screen_stop();
    std::ofstream(home + "RZ.DAT", std::ios::binary) << records_text("");
    const double rz = runs("rz") ? per_100_kib(rz_cpu(home + "RZ.DAT", speed)) : -1;
    std::filesystem::remove_all(home);

    std::printf("send and fetch of %d records of %d bytes, Hayes modem, linesim at %s bit/s\n",
                RECORDS, RECORD_LENGTH, speed.c_str());
    std::printf("send command to first data frame:  %7.2f s      target <= %.1f s\n", first_frame,
                FIRST_FRAME_TARGET);
    std::printf("send CPU per 100 KiB:              %7.3f s\n", send_cpu);
    std::printf(
        "fetch CPU per 100 KiB:             %7.3f s      rz: %.3f s, ratio %.2f, "
        "target <= %.1f\n",
        fetch_cpu, rz, rz > 0 ? fetch_cpu / rz : 0.0, FETCH_CPU_RATIO_TARGET);
    std::printf("mailbox fetch, instant modem:      %7.2f s      target <= %.1f s\n", mail_wall,
                MAIL_WALL_TARGET);
    for (size_t i = 0; i < scale_cpu.size(); ++i) {
        std::printf("send of %6d records, own pty:    %7.1f us CPU per record\n", SCALE_RECORDS[i],
                    scale_cpu[i] * 1e6);
    }
    const auto within = [&runs](const char* part, bool met) { return !runs(part) || met; };
    ok = ok && within("send", first_frame >= 0 && first_frame <= FIRST_FRAME_TARGET) &&
         within("rz", rz > 0) && within("fetch", fetch_cpu <= FETCH_CPU_RATIO_TARGET * rz) &&
         within("mail", mail_wall >= 0 && mail_wall <= MAIL_WALL_TARGET);
    return ok ? 0 : 1;
}
