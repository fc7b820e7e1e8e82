/* line_probe: the yardstick of the line's CPU cost. It moves frames of the line protocol's
 * shape (SOH, SEQ, 128 data bytes, ETX, CRC low, CRC high) across a serial device with
 * stop-and-wait, doing as little as a program can: the sender makes one write per frame
 * and one blocking read per six-byte acknowledgement; the paced receiver makes one
 * blocking read for the first byte of a frame, sleeps for the time the rest of it needs
 * on the line, and reads it (again only when some is still missing). Woken once a frame,
 * either side instead sleeps after its write for the time what it wrote and its answer
 * take on the line, then reads the answer (again only when some is still missing): the
 * least a client of a terminal can do, as the program does. Each measured side prints
 * "CPU-SECONDS WALL-SECONDS FRAMES" from its first frame to its last answer.
 *
 * DEVICE is a terminal, or tcp:HOST:PORT for a modem server's port. Over TCP the probe
 * makes the calls a minimal client makes: TCP_NODELAY, one send per frame or
 * acknowledgement, and reads held by the socket's low mark (SO_RCVLOWAT) until what they
 * wait for is whole: the sender's blocking recv of an acknowledgement, and the paced
 * receiver's one poll (bounded by the frame's time) and one recv of a frame.
 *
 *   line_probe send DEVICE FRAMES       frames out, an acknowledgement in for each
 *   line_probe ack DEVICE FRAMES        the far side of send: takes frames, acknowledges
 *   line_probe receive DEVICE FRAMES BPS  asks for frames with acknowledgements, paced
 *   line_probe serve DEVICE FRAMES      the far side of receive: a frame for each request
 *   line_probe send-once DEVICE FRAMES BPS     send, woken once a frame (far side: ack)
 *   line_probe receive-once DEVICE FRAMES BPS  receive, woken once a frame (far side: serve)
 */
#define _GNU_SOURCE /* ppoll */
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

/* The line of one side: a terminal, or a connected socket with its low mark. */
struct line {
    int fd;
    int socket;
    int low_mark; /* the socket's SO_RCVLOWAT: a read or poll waits for that many bytes */
};

/* Raw mode; reads block until `minimum` bytes are there. */
static int open_terminal(const char* path, int minimum) {
    const int fd = open(path, O_RDWR | O_NOCTTY);
    struct termios t;
    if (fd < 0 || tcgetattr(fd, &t) != 0) return -1;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = (cc_t)minimum;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0 ? fd : -1;
}

static void set_low_mark(struct line* line, int bytes) {
    if (bytes == line->low_mark) return; /* frames are of one size: set once a run */
    setsockopt(line->fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
    line->low_mark = bytes;
}

/* HOST:PORT, the host of an IPv6 address in brackets; reads wait for `minimum` bytes. */
static int connect_socket(const char* name, int minimum, struct line* line) {
    char host[256];
    const char* colon = strrchr(name, ':');
    const int bracketed = name[0] == '[' && colon && colon > name && colon[-1] == ']';
    const int length = colon ? (int)(colon - name) - 2 * bracketed : -1;
    if (length <= 0 || length >= (int)sizeof host) {
        errno = EINVAL;
        return -1;
    }
    memcpy(host, name + bracketed, (size_t)length);
    host[length] = '\0';
    const struct addrinfo hints = {.ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
    struct addrinfo* found = NULL;
    if (getaddrinfo(host, colon + 1, &hints, &found) != 0) {
        errno = EHOSTUNREACH;
        return -1;
    }
    line->fd = -1;
    for (const struct addrinfo* a = found; a && line->fd < 0; a = a->ai_next) {
        line->fd = socket(a->ai_family, SOCK_STREAM, 0);
        if (line->fd >= 0 && connect(line->fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(line->fd);
            line->fd = -1;
        }
    }
    freeaddrinfo(found);
    if (line->fd < 0) return -1;
    const int on = 1;
    setsockopt(line->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    line->socket = 1;
    line->low_mark = 1;
    set_low_mark(line, minimum);
    return 0;
}

static int open_line(const char* device, int minimum, struct line* line) {
    if (strncmp(device, "tcp:", 4) == 0) return connect_socket(device + 4, minimum, line);
    line->socket = 0;
    line->fd = open_terminal(device, minimum);
    return line->fd < 0 ? -1 : 0;
}

static int write_all(const struct line* line, const uint8_t* bytes, int count) {
    while (count > 0) {
        const ssize_t n = line->socket ? send(line->fd, bytes, (size_t)count, MSG_NOSIGNAL)
                                       : write(line->fd, bytes, (size_t)count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        count -= (int)n;
    }
    return 0;
}

/* Blocking reads until `count` bytes have come: one read when the device's minimum (or the
 * socket's low mark) is count. */
static int read_all(const struct line* line, uint8_t* into, int count) {
    while (count > 0) {
        const ssize_t n = line->socket ? recv(line->fd, into, (size_t)count, 0)
                                       : read(line->fd, into, (size_t)count);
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

/* Sleeps for `slept_us`, then takes `count` bytes with a read that does not wait; when some
 * are still missing (the line was slower), sleeps for their time and reads again. */
static int read_after_sleep(const struct line* line, uint8_t* into, int count, long slept_us,
                            long character_us) {
    while (count > 0) {
        sleep_us(slept_us);
        const ssize_t n = line->socket ? recv(line->fd, into, (size_t)count, MSG_DONTWAIT)
                                       : read(line->fd, into, (size_t)count);
        if (n == 0 && line->socket) return -1; /* the connection closed */
        if (n < 0 && errno != EINTR && errno != EAGAIN) return -1;
        if (n > 0) {
            into += n;
            count -= (int)n;
        }
        slept_us = count * character_us;
    }
    return 0;
}

static void report(double cpu, double wall, long frames) {
    printf("%.6f %.6f %ld\n", cpu_now() - cpu, wall_now() - wall, frames);
}

/* `character_us` > 0: woken once a frame, sleeping for the frame's and its answer's time. */
static int send_frames(const struct line* line, long frames, long character_us) {
    uint8_t body[DATA];
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    uint8_t seq = 0x20;
    double cpu = cpu_now();
    double wall = wall_now();
    for (long i = 0; i < frames; ++i) {
        memset(body, 'A' + (int)(i % 26), sizeof body);
        const int length = build(seq, body, DATA, frame);
        if (write_all(line, frame, length) != 0) return 1;
        const int taken =
            character_us > 0 ? read_after_sleep(line, ack, CONTROL,
                                                (length + CONTROL + 2) * character_us, character_us)
                             : read_all(line, ack, CONTROL);
        if (taken != 0 || ack[2] != 0x06) return 1;
        seq = next_seq(seq);
    }
    report(cpu, wall, frames);
    return 0;
}

static int ack_frames(const struct line* line, long frames) {
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    const uint8_t code = 0x06;
    for (long i = 0; i < frames; ++i) {
        if (read_all(line, frame, FRAME) != 0) return 1;
        build(frame[1], &code, 1, ack);
        if (write_all(line, ack, CONTROL) != 0) return 1;
    }
    return 0;
}

/* A terminal: a blocking read of the frame's first byte, a sleep for the rest, a read. */
static int take_frame_paced(const struct line* line, uint8_t* frame, long character_us) {
    if (read_all(line, frame, 1) != 0) return -1;
    return read_after_sleep(line, frame + 1, FRAME - 1, (FRAME - 1) * character_us, character_us);
}

/* A socket: the low mark holds one poll until the frame is whole (at the latest until
 * twice its time on the line has passed), one recv takes it. */
static int take_frame_held(struct line* line, uint8_t* frame, long character_us) {
    int have = 0;
    while (have < FRAME) {
        set_low_mark(line, FRAME - have);
        const long bound_us = 2 * (CONTROL + FRAME - have) * character_us;
        const struct timespec bound = {bound_us / 1000000, (bound_us % 1000000) * 1000};
        struct pollfd p = {line->fd, POLLIN, 0};
        if (ppoll(&p, 1, &bound, NULL) < 0 && errno != EINTR) return -1;
        const ssize_t n = recv(line->fd, frame + have, (size_t)(FRAME - have), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return -1;
        if (n > 0) have += (int)n;
    }
    return 0;
}

/* `once`: woken once a frame, sleeping for the request's and the frame's time. */
static int receive_frames(struct line* line, long frames, long speed, int once) {
    const long character_us = 10 * 1000000L / speed;
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    const uint8_t code = 0x06;
    uint8_t seq = 0x20;
    double cpu = cpu_now();
    double wall = wall_now();
    for (long i = 0; i < frames; ++i) {
        build(seq, &code, 1, ack); /* the request for the next frame */
        if (write_all(line, ack, CONTROL) != 0) return 1;
        const int taken = once
                              ? read_after_sleep(line, frame, FRAME,
                                                 (CONTROL + FRAME + 2) * character_us, character_us)
                          : line->socket ? take_frame_held(line, frame, character_us)
                                         : take_frame_paced(line, frame, character_us);
        if (taken != 0) return 1;
        seq = next_seq(frame[1]);
    }
    report(cpu, wall, frames);
    return 0;
}

static int serve_frames(const struct line* line, long frames) {
    uint8_t body[DATA];
    uint8_t frame[FRAME];
    uint8_t ack[CONTROL];
    for (long i = 0; i < frames; ++i) {
        if (read_all(line, ack, CONTROL) != 0) return 1;
        memset(body, 'a' + (int)(i % 26), sizeof body);
        if (write_all(line, frame, build(next_seq(ack[1]), body, DATA, frame)) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr,
                "usage: line_probe send|ack|receive|serve|send-once|receive-once "
                "DEVICE|tcp:HOST:PORT FRAMES [BPS]\n");
        return 2;
    }
    make_crc_table();
    const char* role = argv[1];
    const long frames = atol(argv[3]);
    const long speed = argc > 4 ? atol(argv[4]) : 0;
    const int once = strcmp(role, "send-once") == 0 || strcmp(role, "receive-once") == 0;
    const int receiving = strcmp(role, "receive") == 0;
    /* The paced receiver reads a frame's first byte, then sleeps for the rest; the sides
     * woken once a frame read what has come without waiting; the others read whole frames
     * or acknowledgements at once. */
    const int minimum = once ? 0 : receiving ? 1 : strcmp(role, "ack") == 0 ? FRAME : CONTROL;
    if ((once || receiving) && speed <= 0) {
        fprintf(stderr, "line_probe: %s needs the line's speed in bit/s\n", role);
        return 2;
    }
    struct line line;
    if (open_line(argv[2], minimum, &line) != 0) {
        fprintf(stderr, "line_probe: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    const long character_us = speed > 0 ? 10 * 1000000L / speed : 0;
    if (strcmp(role, "send") == 0) return send_frames(&line, frames, 0);
    if (strcmp(role, "send-once") == 0) return send_frames(&line, frames, character_us);
    if (strcmp(role, "ack") == 0) return ack_frames(&line, frames);
    if (receiving || strcmp(role, "receive-once") == 0)
        return receive_frames(&line, frames, speed, once);
    if (strcmp(role, "serve") == 0) return serve_frames(&line, frames);
    fprintf(stderr, "line_probe: unknown role %s\n", role);
    return 2;
}
