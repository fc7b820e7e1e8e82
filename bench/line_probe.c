/* line_probe: the yardstick of the line's CPU cost. It moves frames of the line protocol's
 * shape (SOH, SEQ, 128 data bytes, ETX, CRC low, CRC high) across a serial device with
 * stop-and-wait, doing as little as a program can: the sender makes one write per frame
 * and one blocking read per six-byte acknowledgement; the paced receiver makes one
 * blocking read for the first byte of a frame, sleeps for the time the rest of it needs
 * on the line, and reads it (again only when some is still missing). Each measured side
 * prints "CPU-SECONDS WALL-SECONDS FRAMES" from its first frame to its last answer.
 *
 *   line_probe send DEVICE FRAMES       frames out, an acknowledgement in for each
 *   line_probe ack DEVICE FRAMES        the far side of send: takes frames, acknowledges
 *   line_probe receive DEVICE FRAMES BPS  asks for frames with acknowledgements, paced
 *   line_probe serve DEVICE FRAMES      the far side of receive: a frame for each request
 */
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { DATA = 128, FRAME = DATA + 5, CONTROL = 6 };

static uint16_t crc_table[256];

static void make_crc_table(void) {
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = (uint16_t)i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (uint16_t)(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
        crc_table[i] = crc;
    }
}

static uint16_t crc16_arc(const uint8_t* bytes, size_t length, uint16_t crc) {
    for (size_t i = 0; i < length; ++i)
        crc = (uint16_t)((crc >> 8) ^ crc_table[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

/* SOH, seq, body, ETX, CRC over seq..ETX. */
static int build(uint8_t seq, const uint8_t* body, int length, uint8_t* out) {
    out[0] = 0x01;
    out[1] = seq;
    memcpy(out + 2, body, (size_t)length);
    out[2 + length] = 0x03;
    const uint16_t crc = crc16_arc(out + 1, (size_t)length + 2, 0);
    out[3 + length] = (uint8_t)(crc & 0xFF);
    out[4 + length] = (uint8_t)(crc >> 8);
    return length + 5;
}

static uint8_t next_seq(uint8_t seq) {
    return seq == 0xFF ? 0x20 : (uint8_t)(seq + 1);
}

/* Raw mode; reads block until `minimum` bytes are there. */
static int open_line(const char* path, int minimum) {
    const int fd = open(path, O_RDWR | O_NOCTTY);
    struct termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0) return -1;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = (cc_t)minimum;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0 ? fd : -1;
}

static int write_all(int fd, const uint8_t* bytes, int count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, (size_t)count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        count -= (int)n;
    }
    return 0;
}

/* Blocking reads until `count` bytes have come: one read when the device's minimum is
 * count. */
static int read_all(int fd, uint8_t* into, int count) {
    while (count > 0) {
        const ssize_t n = read(fd, into, (size_t)count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        into += n;
        count -= (int)n;
    }
    return 0;
}

static double cpu_now(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static double wall_now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void sleep_us(long us) {
    struct timespec t = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static void report(double cpu, double wall, long frames) {
    printf("%.6f %.6f %ld\n", cpu_now() - cpu, wall_now() - wall, frames);
}

static int send_frames(int fd, long frames) {
    uint8_t body[DATA];
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    uint8_t seq = 0x20;
    double cpu = cpu_now();
    double wall = wall_now();
    for (long i = 0; i < frames; ++i) {
        memset(body, 'A' + (int)(i % 26), sizeof body);
        if (write_all(fd, frame, build(seq, body, DATA, frame)) != 0) return 1;
        if (read_all(fd, ack, CONTROL) != 0 || ack[2] != 0x06) return 1;
        seq = next_seq(seq);
    }
    report(cpu, wall, frames);
    return 0;
}

static int ack_frames(int fd, long frames) {
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    const uint8_t code = 0x06;
    for (long i = 0; i < frames; ++i) {
        if (read_all(fd, frame, FRAME) != 0) return 1;
        build(frame[1], &code, 1, ack);
        if (write_all(fd, ack, CONTROL) != 0) return 1;
    }
    return 0;
}

static int receive_frames(int fd, long frames, long speed) {
    const long character_us = 10 * 1000000L / speed;
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    const uint8_t code = 0x06;
    uint8_t seq = 0x20;
    double cpu = cpu_now();
    double wall = wall_now();
    for (long i = 0; i < frames; ++i) {
        build(seq, &code, 1, ack); /* the request for the next frame */
        if (write_all(fd, ack, CONTROL) != 0) return 1;
        if (read_all(fd, frame, 1) != 0) return 1;
        int have = 1;
        while (have < FRAME) {
            sleep_us((FRAME - have) * character_us);
            const ssize_t n = read(fd, frame + have, (size_t)(FRAME - have));
            if (n < 0 && errno != EINTR && errno != EAGAIN) return 1;
            if (n > 0) have += (int)n;
        }
        seq = next_seq(frame[1]);
    }
    report(cpu, wall, frames);
    return 0;
}

static int serve_frames(int fd, long frames) {
    uint8_t body[DATA];
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    for (long i = 0; i < frames; ++i) {
        if (read_all(fd, ack, CONTROL) != 0) return 1;
        memset(body, 'a' + (int)(i % 26), sizeof body);
        if (write_all(fd, frame, build(next_seq(ack[1]), body, DATA, frame)) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: line_probe send|ack|receive|serve DEVICE FRAMES [BPS]\n");
        return 2;
    }
    make_crc_table();
    const char* role = argv[1];
    const long frames = atol(argv[3]);
    const int receiving = strcmp(role, "receive") == 0;
    /* The paced receiver reads a frame's first byte, then sleeps for the rest; the other
     * sides read whole frames or acknowledgements at once. */
    const int minimum = receiving ? 1 : strcmp(role, "ack") == 0 ? FRAME : CONTROL;
    const int fd = open_line(argv[2], minimum);
    if (fd < 0) {
        fprintf(stderr, "line_probe: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    if (strcmp(role, "send") == 0) return send_frames(fd, frames);
    if (strcmp(role, "ack") == 0) return ack_frames(fd, frames);
    if (receiving && argc > 4) return receive_frames(fd, frames, atol(argv[4]));
    if (strcmp(role, "serve") == 0) return serve_frames(fd, frames);
    fprintf(stderr, "line_probe: unknown role %s\n", role);
    return 2;
}
