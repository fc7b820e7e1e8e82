// A serial backend that passes everything to the termios backend and watches the frames
// going by, to time the phases of a transfer from inside the program's process: when the
// first data frame went out, when the end of our turn was acknowledged, when the bank's
// first data frame and the end of its turn came in. At each of these moments it notes the
// wall clock, the process's CPU time and its counters.
#pragma once

enum WatchEvent : int {
    WATCH_FIRST_OUT,   // our first data frame handed to the device (its bytes not yet counted)
    WATCH_TURN_ACKED,  // the ACK (or answer) of the last frame of our first turn came in
    WATCH_FIRST_IN,    // the bank's first data frame came in whole
    WATCH_BANK_EOT,    // the bank's frame that ends its turn came in
    WATCH_EVENT_COUNT,
};

struct WatchCounters {
    long bytes_out = 0;    // bytes handed to the device
    long bytes_in = 0;     // bytes taken from it
    long data_out = 0;     // data frames we sent (each waits for its ACK)
    long acks_out = 0;     // ACKs we sent (each asks for the next frame)
    long data_in = 0;      // data frames that came in
    long reads = 0;        // read calls of the driver
    long empty_reads = 0;  // of which found nothing
};

struct WatchMark {
    bool seen = false;
    double wall = 0;  // seconds of CLOCK_MONOTONIC
    double cpu = 0;   // seconds of the process's CPU time
    WatchCounters counters;
};

struct SerialWatch {
    WatchMark marks[WATCH_EVENT_COUNT];
    int first_frame_bytes = 0;  // length of our first data frame on the line
};

// Clears what was watched and makes the watching backend the backend of every port.
void serial_watch_start();

const SerialWatch& serial_watch();

// CLOCK_MONOTONIC and the process's CPU time, in seconds.
double watch_wall_now();
double watch_cpu_now();
