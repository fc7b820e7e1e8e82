// One whole transfer of the program for the benchmark, run in a process of its own: the
// send of a data file, or the fetch of the same records, through linesim to banksim's
// standard Hayes modem, timed from the command and over its data phase.
#pragma once

#include <string>

enum TransferKind : int { TRANSFER_SEND, TRANSFER_FETCH };

// Plain bytes: they cross a pipe.
struct TransferFigures {
    bool ok;          // the job succeeded and the data arrived whole
    int error_code;   // after a failure
    double job_wall;  // the whole job, from its command
    double job_cpu;
    double first_frame;      // from the command until the bank has our first data frame
    double phase_wall;       // the data phase: a send from our first data frame until the end
    double phase_cpu;        // of our turn is acknowledged, a fetch from the bank's first data
    long phase_bytes;        // frame to its last; the bytes of both directions in it and the
    long phase_cycles;       // frames that each waited for their answer
    long phase_reads;        // read calls of the driver in the phase, those that found nothing,
    long phase_empty_reads;  // and the data frames that came in
    long phase_frames_in;
    char note[160];
};

// The data file: `records` records of 80 bytes, CR LF after each.
std::string bench_records_file(int records);

// Runs the transfer in the run directory `dir` (ending in "/") with the line at `speed`
// and `latency_ms`, the program's port a pty or (`tcp`) a TCP port of the line; fills *out.
void run_transfer(TransferKind kind, const std::string& dir, int records, long speed,
                  int latency_ms, TransferFigures* out, bool tcp = false);
