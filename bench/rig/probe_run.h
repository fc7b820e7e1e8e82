// The line probe's run for the transfer benchmark: line_probe (bench/line_probe.c) moving
// frames of the protocol's shape across linesim with the least work a program can do, as
// the yardstick of the program's CPU per frame.
#pragma once

#include <string>

// The sender and the paced receiver, and each of them woken once a frame (after its write it
// sleeps for the time its bytes and the answer take on the line, then reads).
enum ProbeKind : int { PROBE_SEND, PROBE_RECEIVE, PROBE_SEND_ONCE, PROBE_RECEIVE_ONCE };

// Plain bytes: they cross a pipe.
struct ProbeFigures {
    bool ok;
    double cpu;   // the measured side's, from its first frame to its last answer
    double wall;  // over the same span
    long frames;
    char note[160];
};

// Runs the probe's measured side (sender, or paced receiver) against its far side across
// linesim at `speed` in the run directory `dir` (ending in "/"), for `frames` frames; the
// measured side on a pty or (`tcp`) on linesim's TCP end.
void run_probe(ProbeKind kind, const std::string& dir, long frames, long speed, int latency_ms,
               ProbeFigures* out, bool tcp = false);
