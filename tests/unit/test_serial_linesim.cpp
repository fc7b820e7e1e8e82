// linesim, the simulated serial line, run as the tool it is: pacing, latency, seeded
// faults and its links, and the termios driver talking across it. Real time, kept short.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/port.h"
#include "platform/bios.h"

namespace {

// The linesim binary of this build: the test program lives in <build>/tests.
std::string linesim_path() {
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "";
    std::string dir(self);
    dir.erase(dir.rfind('/'));
    return dir + "/../linesim";
}

int64_t now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

class Linesim : public ::testing::Test {
protected:
    pid_t pid = -1;
    std::string end_a;
    std::string end_b;
    int fd_a = -1;
    int fd_b = -1;

    void SetUp() override {
        if (access(linesim_path().c_str(), X_OK) != 0)
            FAIL() << "linesim is not built beside the tests";
    }
    void TearDown() override {
        stop();
        unsetenv("SANDROVA_COM2");
    }

    // Starts linesim with the options and opens both ends.
    void start(std::vector<std::string> options) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);  // its closing report
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            std::string path = linesim_path();
            argv.push_back(path.data());
            for (std::string& o : options) argv.push_back(o.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char a[256] = {};
        char b[256] = {};
        ASSERT_EQ(std::fscanf(lines, "A %255s B %255s", a, b), 2);
        std::fclose(lines);
        end_a = a;
        end_b = b;
        fd_a = open(a, O_RDWR | O_NOCTTY | O_CLOEXEC);
        fd_b = open(b, O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd_a, 0);
        ASSERT_GE(fd_b, 0);
    }

    // Ends linesim; returns its exit status.
    int stop() {
        if (fd_a >= 0) close(fd_a);
        if (fd_b >= 0) close(fd_b);
        fd_a = fd_b = -1;
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program's COM2 on end A at 9600 bit/s through the device driver (or `backend`),
    // with a receive ring of rx_size bytes; end B stays the test's.
    void open_port_on_end_a(int rx_size, const SerialBackend* backend = &device_serial_backend) {
        close(fd_a);
        fd_a = -1;
        bios_real_clock();
        serial_use_backend(backend);
        setenv("SANDROVA_COM2", end_a.c_str(), 1);
        ASSERT_EQ(port_open(COM2, rx_size, 256, 0, 0), 0);
        const LineParameters line{9600, 0, 8, 1, 0, 0, 0, 0, 0, 255};
        ASSERT_EQ(port_set_line(COM2, &line), 0);
    }

    // Reads `count` bytes from fd within timeout_ms; *first_us / *last_us = when the first
    // and the last of them came.
    static std::string receive(int fd, size_t count, int timeout_ms, int64_t* first_us = nullptr,
                               int64_t* last_us = nullptr) {
        std::string got;
        pollfd p{fd, POLLIN, 0};
        while (got.size() < count && poll(&p, 1, timeout_ms) > 0) {
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            if (got.empty() && first_us) *first_us = now_us();
            got.append(buffer, static_cast<size_t>(n));
            if (last_us) *last_us = now_us();
        }
        return got;
    }

    // The far end of `count` exchanges, in a process of its own: each frame of
    // `frame_bytes` that has crossed to end B is answered with `answer_bytes`.
    pid_t answer_frames(int count, size_t frame_bytes, size_t answer_bytes) const {
        const pid_t child = fork();
        if (child != 0) return child;
        const std::string answer = pattern(answer_bytes);
        for (int i = 0; i < count; ++i) {
            if (receive(fd_b, frame_bytes, 3000).size() != frame_bytes) _exit(1);
            if (write(fd_b, answer.data(), answer.size()) != static_cast<ssize_t>(answer_bytes))
                _exit(1);
        }
        _exit(0);
    }

    // `count` frames from COM2, each answer waited for whole as the line protocol waits for
    // an acknowledgement, and taken. True when every answer came whole.
    bool exchange(int count, size_t frame_bytes, size_t answer_bytes) const {
        const pid_t far = answer_frames(count, frame_bytes, answer_bytes);
        const std::string frame = pattern(frame_bytes);
        bool whole = true;
        for (int i = 0; i < count && whole; ++i) {
            int accepted = 0;
            port_write(COM2, static_cast<int>(frame_bytes), frame.data(), &accepted);
            int waiting = 0;
            const int wanted = static_cast<int>(answer_bytes);
            whole = port_wait_input(COM2, port_ticks(), 54, &waiting, wanted, wanted) == 0 &&
                    waiting == wanted;
            char buffer[256];
            int read = 0;
            int errors = 0;
            port_read(COM2, wanted, buffer, &read, &waiting, &errors);
        }
        int status = 0;
        waitpid(far, &status, 0);
        return whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static std::string pattern(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 % 256);
        return s;
    }
};

TEST_F(Linesim, PacesCharactersAtTenBitsEach) {
    start({"--speed", "19200"});
    const std::string sent = pattern(481);
    const int64_t written = now_us();
    ASSERT_EQ(write(fd_a, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    int64_t first = 0;
    int64_t last = 0;
    EXPECT_EQ(receive(fd_b, sent.size(), 2000, &first, &last), sent);
    // 480 characters after the first at 10 bits / 19200 bit/s: 250 ms.
    EXPECT_NEAR(static_cast<double>(last - first) / 1000.0, 250, 40);
    EXPECT_LT(first - written, 30000);
    // And the other way, independently.
    ASSERT_EQ(write(fd_b, "back", 4), 4);
    EXPECT_EQ(receive(fd_a, 4, 1000), "back");
}

TEST_F(Linesim, AddsTheLatencyOneWay) {
    start({"--speed", "96000", "--latency", "150"});
    const int64_t written = now_us();
    ASSERT_EQ(write(fd_a, "x", 1), 1);
    int64_t first = 0;
    EXPECT_EQ(receive(fd_b, 1, 1000, &first), "x");
    EXPECT_GE(first - written, 150000);
    EXPECT_LT(first - written, 220000);
}

TEST_F(Linesim, SeededFaultsRepeatForTheSameSeed) {
    const std::string sent = pattern(3000);
    std::vector<std::string> runs;
    for (const char* seed : {"7", "7", "8"}) {
        start({"--speed", "1000000", "--seed", seed, "--bit-errors", "0.002", "--lost-bytes",
               "0.003"});
        ASSERT_EQ(write(fd_a, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
        runs.push_back(receive(fd_b, sent.size(), 300));
        EXPECT_EQ(stop(), 0);
    }
    EXPECT_TRUE(runs[0] == runs[1]);
    EXPECT_TRUE(runs[0] != runs[2]);
    EXPECT_LT(runs[0].size(), sent.size());  // about 9 bytes lost
    EXPECT_GT(runs[0].size(), sent.size() - 40);
}

TEST_F(Linesim, FaultsBeginAfterTheTextHasCrossed) {
    // Every byte after the text is lost, in both directions.
    start({"--speed", "1000000", "--lost-bytes", "1", "--faults-after", "CONNECT"});
    ASSERT_EQ(write(fd_a, "ATDT123\r", 8), 8);
    EXPECT_EQ(receive(fd_b, 8, 1000), "ATDT123\r");
    ASSERT_EQ(write(fd_b, "\r\nCONNECT 9600\r\n", 16), 16);
    EXPECT_EQ(receive(fd_a, 16, 300), "\r\nCONNECT");
    ASSERT_EQ(write(fd_a, "data", 4), 4);
    EXPECT_EQ(receive(fd_b, 4, 300), "");
}

TEST_F(Linesim, WithoutFaultsEveryByteArrivesUnchanged) {
    start({"--speed", "1000000"});
    std::string all;
    for (int round = 0; round < 8; ++round) {
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    }
    ASSERT_EQ(write(fd_a, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    EXPECT_TRUE(receive(fd_b, all.size(), 1000) == all);
}

TEST_F(Linesim, LinksToTheEndsLiveAsLongAsItRuns) {
    char dir[] = "/tmp/linesim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string link_a = std::string(dir) + "/com1";
    const std::string link_b = std::string(dir) + "/bank";
    ASSERT_EQ(symlink("/nowhere", link_a.c_str()), 0);  // a stale link is replaced
    start({"--link-a", link_a, "--link-b", link_b});
    char target[256] = {};
    ASSERT_GT(readlink(link_a.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), end_a);
    EXPECT_EQ(stop(), 0);
    struct stat st {};
    EXPECT_NE(lstat(link_a.c_str(), &st), 0);
    EXPECT_NE(lstat(link_b.c_str(), &st), 0);

    // A file that is no link is left alone, and linesim refuses to start.
    const std::string file = std::string(dir) + "/file";
    std::fclose(std::fopen(file.c_str(), "w"));
    pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(linesim_path().c_str(), "linesim", "--link-a", file.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    unlink(file.c_str());
    rmdir(dir);
}

// The port layer on one end waits for the far end's answer without using the processor.
TEST_F(Linesim, PortLayerAcrossTheLine) {
    start({"--speed", "9600"});
    ASSERT_NO_FATAL_FAILURE(open_port_on_end_a(256));
    const std::string frame = pattern(134);
    int accepted = 0;
    ASSERT_EQ(port_write(COM2, static_cast<int>(frame.size()), frame.data(), &accepted), 0);
    EXPECT_EQ(accepted, 134);
    EXPECT_EQ(receive(fd_b, frame.size(), 2000), frame);

    const clock_t cpu = clock();
    const int64_t started = now_us();
    ASSERT_EQ(write(fd_b, "\x01\x20\x06\x03\x42\x6B", 6), 6);
    std::string answer;
    const long start_tick = port_ticks();
    int waiting = 0;
    while (answer.size() < 6 && port_wait_input(COM2, start_tick, 36, &waiting) == 0) {
        char buffer[16];
        int read = 0;
        int errors = 0;
        port_read(COM2, sizeof buffer, buffer, &read, &waiting, &errors);
        answer.append(buffer, static_cast<size_t>(read));
    }
    EXPECT_EQ(answer, "\x01\x20\x06\x03\x42\x6B");
    // Only the bytes' time on the line: about 6 ms.
    EXPECT_LT(now_us() - started, 100000);
    const long idle_start = port_ticks();
    EXPECT_EQ(port_wait_input(COM2, idle_start, 9, &waiting), 10);
    EXPECT_LT(static_cast<double>(clock() - cpu) / CLOCKS_PER_SEC, 0.05);
    EXPECT_EQ(port_close(COM2), 0);
}

// A wait that expects a whole frame sleeps through it and reads it at once; a frame
// shorter than expected is still taken once its bytes' time has passed.
TEST_F(Linesim, WaitExpectingAFrameSleepsThroughIt) {
    start({"--speed", "9600"});
    ASSERT_NO_FATAL_FAILURE(open_port_on_end_a(512));
    const struct {
        size_t sent;
        int expected;
    } cases[] = {{134, 134}, {6, 134}};
    for (const auto& c : cases) {
        const std::string frame = pattern(c.sent);
        const int64_t started = now_us();
        ASSERT_EQ(write(fd_b, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        std::string got;
        int waits = 0;
        int waiting = 0;
        // At least three bytes at a time, as the frame receiver waits, or what is left.
        const auto wanted = [&] {
            return static_cast<int>(std::min<size_t>(3, c.sent - got.size()));
        };
        while (got.size() < c.sent && waits < 100 &&
               port_wait_input(COM2, port_ticks(), 36, &waiting, wanted(), c.expected) == 0) {
            ++waits;
            char buffer[256];
            int read = 0;
            int errors = 0;
            port_read(COM2, sizeof buffer, buffer, &read, &waiting, &errors);
            got.append(buffer, static_cast<size_t>(read));
        }
        EXPECT_EQ(got, frame);
        // A wake-up for the first byte, one for the rest, perhaps one for a straggler
        // (woken for every three bytes, the frame of 134 would take some 45).
        EXPECT_LE(waits, 3) << c.sent;
        // Never longer than the expected bytes' time on the line.
        EXPECT_LT(now_us() - started, c.expected * 1042 + 100000) << c.sent;
    }
    EXPECT_EQ(port_close(COM2), 0);
}

// Reads of the device, counted beneath the termios driver.
int device_reads = 0;

long counted_read(int port, uint8_t* buffer, size_t max) {
    ++device_reads;
    return termios_serial_backend.read(port, buffer, max);
}

// Once the first answers have shown the line's pace, each answer to a frame is slept for
// until it is whole and taken in one read, not one read for its first byte and one for
// the rest.
TEST_F(Linesim, EachAnswerIsOneWaitAndOneRead) {
    start({"--speed", "9600"});
    SerialBackend counting = termios_serial_backend;
    counting.read = counted_read;
    ASSERT_NO_FATAL_FAILURE(open_port_on_end_a(256, &counting));
    device_reads = 0;
    ASSERT_TRUE(exchange(8, 133, 6));
    // Two reads an answer is the fault; a busy machine may wake a sleep early now and then.
    EXPECT_LT(device_reads, 2 * 8);
    EXPECT_EQ(port_close(COM2), 0);
    serial_use_backend(&device_serial_backend);
}

// The pace the waits sleep by: the configured speed's on a line of that speed, the line's
// own (86.8 us a character) when it is faster than the port's settings (a pty in front of
// a faster line). A busy system hands the bytes on in bursts: the bounds leave room.
TEST_F(Linesim, TheWaitsFollowALineFasterThanItsSettings) {
    const struct {
        const char* speed;
        int64_t low_ns;
        int64_t high_ns;
    } cases[] = {{"9600", 1041666 * 9 / 10, 1041666}, {"115200", 40000, 130000}};
    for (const auto& c : cases) {
        start({"--speed", c.speed});
        ASSERT_NO_FATAL_FAILURE(open_port_on_end_a(256));
        EXPECT_EQ(serial_line_char_ns(COM2), 1041666) << c.speed;  // as configured
        ASSERT_TRUE(exchange(8, 133, 40)) << c.speed;
        EXPECT_GE(serial_line_char_ns(COM2), c.low_ns) << c.speed;
        EXPECT_LE(serial_line_char_ns(COM2), c.high_ns) << c.speed;
        EXPECT_EQ(port_close(COM2), 0);
        EXPECT_EQ(serial_line_char_ns(COM2), 0);
        stop();
    }
}

}  // namespace
