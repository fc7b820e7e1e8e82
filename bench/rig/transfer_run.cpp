#include "transfer_run.h"

#include <cstdio>
#include <filesystem>

#include "data/conversion.h"
#include "link/async_jobs.h"
#include "platform/cp437.h"
#include "quiet_face.h"
#include "rig.h"
#include "serial_watch.h"
#include "state/messages.h"

namespace {

// One record: a running number and text that varies from record to record, with the
// national letters.
std::string bench_record(int i) {
    static const std::string letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        "0123456789 .,-/"
        "ÅÄÖåäö"_cp;
    char head[16];
    std::snprintf(head, sizeof head, "20%06d", i);
    std::string r = head;
    uint32_t x = 2463534242u + static_cast<uint32_t>(i) * 2654435761u;
    while (r.size() < 80) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        r += letters[x % letters.size()];
    }
    return r;
}

std::string records_joined(int records, const char* line_end) {
    std::string text;
    for (int i = 0; i < records; ++i) text += bench_record(i) + line_end;
    return text;
}

// Everything the bank stored from the customer.
std::string received_by_bank(const rig::Rig& rig) {
    const std::string folder = rig.bank + "received/" + rig::CUSTOMER + "/";
    std::string data;
    for (const std::string& name : rig::files_below(folder)) data += rig::read_file(folder + name);
    return data;
}

void phase(const SerialWatch& w, WatchEvent from, WatchEvent to, bool acks_wait,
           TransferFigures* out) {
    const WatchMark& a = w.marks[from];
    const WatchMark& b = w.marks[to];
    if (!a.seen || !b.seen) return;
    out->phase_wall = b.wall - a.wall;
    out->phase_cpu = b.cpu - a.cpu;
    out->phase_bytes =
        (b.counters.bytes_out - a.counters.bytes_out) + (b.counters.bytes_in - a.counters.bytes_in);
    out->phase_cycles = acks_wait ? b.counters.acks_out - a.counters.acks_out
                                  : b.counters.data_out - a.counters.data_out;
    out->phase_reads = b.counters.reads - a.counters.reads;
    out->phase_empty_reads = b.counters.empty_reads - a.counters.empty_reads;
    out->phase_frames_in = b.counters.data_in - a.counters.data_in;
}

}  // namespace

std::string bench_records_file(int records) {
    return records_joined(records, "\r\n");
}

void run_transfer(TransferKind kind, const std::string& dir, int records, long speed,
                  int latency_ms, TransferFigures* out, bool tcp) {
    *out = TransferFigures{};
    use_quiet_face();
    rig::LineOptions line;
    line.speed = speed;
    line.latency_ms = latency_ms;
    line.hayes = true;  // banksim's standard modem, which connects after 1 s
    line.tcp = tcp;
    rig::Rig rig;
    if (rig::rig_start(&rig, dir, line) != 0) {
        std::snprintf(out->note, sizeof out->note, "banksim or linesim did not start");
        return;
    }
    const bool send = kind == TRANSFER_SEND;
    if (send) {
        rig::write_file(rig.home + "BENCH.DAT", bench_records_file(records));
    } else {
        const std::string folder = rig.bank + "outbox/" + rig::CUSTOMER + "/";
        std::filesystem::create_directories(folder);
        rig::write_file(folder + "LBR-260301a.txt", records_joined(records, "\n"));
    }
    Transfer transfer = rig::rig_transfer();
    if (rig::rig_prepare_transfer(rig, &transfer, send ? "BENCH.DAT" : "RETUR.DAT") != 0) {
        std::snprintf(out->note, sizeof out->note, "no processing information");
        rig::rig_stop(&rig);
        return;
    }
    serial_watch_start();
    const double wall = watch_wall_now();
    const double cpu = watch_cpu_now();
    const int result = send ? async_send(transfer, transfer.request.file_name)
                            : async_fetch(transfer, transfer.request.file_name);
    out->job_wall = watch_wall_now() - wall;
    out->job_cpu = watch_cpu_now() - cpu;
    out->error_code = result == 0 ? 0 : error_code;
    rig::rig_stop(&rig);

    const SerialWatch& w = serial_watch();
    const WatchMark& first = w.marks[WATCH_FIRST_OUT];
    if (first.seen) {
        out->first_frame = first.wall - wall +
                           w.first_frame_bytes * 10.0 / static_cast<double>(speed) +
                           latency_ms / 1000.0;
    }
    if (send) {
        phase(w, WATCH_FIRST_OUT, WATCH_TURN_ACKED, false, out);
        std::string sent = records_joined(records, "");
        to_7bit_bytes(sent.data(), static_cast<int>(sent.size()));
        out->ok = result == 0 && received_by_bank(rig) == sent;
    } else {
        phase(w, WATCH_FIRST_IN, WATCH_BANK_EOT, true, out);
        out->ok =
            result == 0 && rig::read_file(rig.home + "RETUR.DAT") == bench_records_file(records);
    }
    if (!out->ok) {
        std::snprintf(out->note, sizeof out->note, "%s (ErrorCode %d)",
                      result == 0 ? "the data did not arrive whole" : "the job failed",
                      out->error_code);
    }
}
