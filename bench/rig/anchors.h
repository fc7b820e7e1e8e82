// The yardsticks of the transfer benchmark: the same file sent across the same kind of
// line by other programs, ZMODEM (sz to rz of lrzsz) and Kermit (C-Kermit to C-Kermit,
// 90-byte packets, window 1), timed and with the CPU time of each side.
#pragma once

#include <string>

enum AnchorKind : int { ANCHOR_ZMODEM, ANCHOR_KERMIT };

// Plain bytes: they cross a pipe.
struct AnchorFigures {
    bool ok;               // the file arrived whole
    double wall;           // from the sender's start to its end
    double receiver_wall;  // from the sender's start to the receiver's end
    double sender_cpu;     // seconds, user and system
    double receiver_cpu;   // until the sender's end (what it spends idle after is left out)
    double receiver_cpu_at_exit;
    long line_bytes;  // both directions, as linesim counted them
    char note[160];
};

// Sends `file` with the anchor across linesim at `speed` with `latency_ms` in the run
// directory `dir` (ending in "/"); fills *out.
void run_anchor(AnchorKind kind, const std::string& dir, const std::string& file, long speed,
                int latency_ms, AnchorFigures* out);
