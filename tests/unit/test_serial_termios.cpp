// The termios driver over a real pty pair: the program's port is the pty's terminal side,
// the test plays the far end on the master side. Runs on the real clock with short waits.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/port.h"
#include "platform/bios.h"
#include "platform/serial_termios.h"
#include "scratch_dir.h"

namespace {

constexpr int PORT = COM3;

// CPU seconds this process has used.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class TermiosPort : public ::testing::Test {
protected:
    int master = -1;
    int terminal = -1;  // the test's own descriptor of the terminal side, to inspect it
    termios before{};

    void SetUp() override {
        bios_real_clock();
        serial_use_backend(&device_serial_backend);
        char name[128];
        ASSERT_EQ(openpty(&master, &terminal, name, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(terminal, &before), 0);
        setenv("SANDROVA_COM3", name, 1);
    }
    void TearDown() override {
        port_close(PORT);
        if (master >= 0) close(master);
        close(terminal);
        unsetenv("SANDROVA_COM3");
        unsetenv("SANDROVA_COM4");
    }

    // What the far end receives within timeout_ms, up to `count` bytes.
    std::string far_end_reads(size_t count, int timeout_ms = 2000) {
        std::string got;
        pollfd p{master, POLLIN, 0};
        while (got.size() < count && poll(&p, 1, timeout_ms) > 0) {
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    void far_end_writes(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What arrives at the port within `ticks`, up to `count` bytes.
    std::string port_receives(size_t count, long ticks = 36) {
        std::string got;
        const long start = port_ticks();
        int waiting = 0;
        while (got.size() < count && port_wait_input(PORT, start, ticks, &waiting) == 0) {
            char buffer[256];
            int read = 0;
            int errors = 0;
            port_read(PORT, sizeof buffer, buffer, &read, &waiting, &errors);
            got.append(buffer, static_cast<size_t>(read));
        }
        return got;
    }
};

TEST_F(TermiosPort, EveryByteValueBothWays) {
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 256, all.data(), &accepted), 0);
    EXPECT_EQ(accepted, 256);
    EXPECT_EQ(far_end_reads(256), all);
    // More than the receive ring holds: the device keeps the rest until it is read.
    const std::string twice = all + all;
    far_end_writes(twice);
    EXPECT_EQ(port_receives(twice.size()), twice);
}

TEST(TermiosFlags, EachSettingHasItsFlags) {
    struct Case {
        SerialConfig config;
        speed_t speed;
        tcflag_t cflag;  // of CSIZE, PARENB, PARODD, CMSPAR, CSTOPB, CRTSCTS
        tcflag_t iflag;  // of IXON, IXOFF
    };
    const Case cases[] = {
        {{2400, 0, 8, 1, false, false, false}, B2400, CS8, 0},
        {{4800, 2, 7, 2, true, false, true}, B4800, CS7 | PARENB | CSTOPB | CRTSCTS, IXON},
        {{1200, 1, 5, 1, false, true, false}, B1200, CS5 | PARENB | PARODD, IXOFF},
        {{19200, 3, 6, 1, false, false, false}, B19200, CS6 | PARENB | PARODD | CMSPAR, 0},
        {{110, 4, 7, 2, true, true, false}, B110, CS7 | PARENB | CMSPAR | CSTOPB, IXON | IXOFF},
    };
    const tcflag_t cmask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    for (const Case& c : cases) {
        termios t{};
        t.c_cflag = cmask & ~CS5;  // everything set that a setting may clear
        t.c_iflag = IXON | IXOFF | IXANY | ICRNL;
        ASSERT_EQ(serial_termios_apply(c.config, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & cmask, c.cflag) << c.config.speed;
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.iflag) << c.config.speed;
        EXPECT_TRUE(t.c_iflag & ICRNL);  // not ours: left alone
    }
    termios t{};
    EXPECT_EQ(serial_termios_apply({38400, 0, 8, 1, false, false, false}, &t), -1);
}

// A pty keeps speed, stop bits and flow control; it refuses any character format but 8 bits
// without parity, and the driver reports what the device runs.
TEST_F(TermiosPort, LineSettingsReachTheDeviceAndAreGivenBack) {
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    const LineParameters line{4800, 2, 7, 2, 1, 0, 0, 0, 1, 255};
    ASSERT_EQ(port_set_line(PORT, &line), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(terminal, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B4800));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_FALSE(t.c_iflag & IXOFF);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    LineParameters got{};
    ASSERT_EQ(port_get_line(PORT, &got), 0);
    EXPECT_EQ(got.speed, 4800);
    EXPECT_EQ(got.stop_bits, 2);
    EXPECT_EQ(got.parity, 0);
    EXPECT_EQ(got.data_bits, 8);

    ASSERT_EQ(port_close(PORT), 0);
    ASSERT_EQ(tcgetattr(terminal, &t), 0);
    EXPECT_EQ(t.c_cflag, before.c_cflag);
    EXPECT_EQ(t.c_lflag, before.c_lflag);
    EXPECT_EQ(t.c_iflag, before.c_iflag);
    EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&before));
}

TEST_F(TermiosPort, DeviceWithoutModemLines) {
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    int line = 0;
    int modem = 0;
    port_line_status(PORT, &line, &modem);
    EXPECT_EQ(modem & 0xF0, MODEM_CTS | MODEM_DSR);  // ready, but no carrier
    ASSERT_EQ(port_set_modem_control(PORT, MCR_OUT2), 0);
    int mcr = 0;
    ASSERT_EQ(port_get_modem_control(PORT, &mcr), 0);
    EXPECT_EQ(mcr, MCR_OUT2);
    SerialRegisters regs;
    regs.ax = PORT << 8 | 6;
    regs.bx = 4;  // a break
    EXPECT_EQ(serial_dispatch(&regs) & 0xFF, 0);
    // The port still carries bytes.
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 2, "ok", &accepted), 0);
    EXPECT_EQ(far_end_reads(2), "ok");
}

TEST_F(TermiosPort, WaitingSleepsAlsoWhenTheFarEndHangsUp) {
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    for (bool hung_up : {false, true}) {
        if (hung_up) {
            close(master);
            master = -1;
        }
        const double cpu = cpu_seconds();
        const int64_t wall = bios_now_us();
        int waiting = -1;
        EXPECT_EQ(port_wait_input(PORT, port_ticks(), 9, &waiting), 10);
        // A busy machine may wake the sleep a tick late; what counts is that it sleeps.
        EXPECT_GE(wait_ticks(3), 3);
        const double wall_seconds = static_cast<double>(bios_now_us() - wall) / 1e6;
        EXPECT_GE(wall_seconds, 0.6);
        EXPECT_LT(cpu_seconds() - cpu, 0.1 * wall_seconds) << hung_up;
    }
    int accepted = -1;
    EXPECT_EQ(port_write(PORT, 2, "xx", &accepted), 0);  // goes nowhere, but does not block
}

TEST_F(TermiosPort, DevicesThatCannotBeOpenedAreNamedWithTheReason) {
    struct Case {
        const char* device;
        int status;
        const char* told;
    };
    const Case cases[] = {
        {"/nonexistent/tty", 4, "COM4 = /nonexistent/tty: No such file or directory"},
        {"/dev/null", 4,
         "COM4 = /dev/null: Inappropriate ioctl for device (not a terminal device)"},
        {"", 6, "COM4: no device (SANDROVA_COM4 is empty)"},
    };
    for (const Case& c : cases) {
        setenv("SANDROVA_COM4", c.device, 1);
        EXPECT_EQ(port_open(COM4, 256, 256, 0, 0), c.status) << c.device;
        EXPECT_STREQ(serial_port_failure(COM4), c.told);
        EXPECT_EQ(port_buffers(COM4), nullptr);
    }
    // A device the user may not open names what would let the user (root may open
    // anything).
    const std::string device = std::getenv("SANDROVA_COM3");
    struct stat st {};
    if (geteuid() != 0 && stat(device.c_str(), &st) == 0 && chmod(device.c_str(), 0) == 0) {
        setenv("SANDROVA_COM4", device.c_str(), 1);
        EXPECT_EQ(port_open(COM4, 256, 256, 0, 0), 4);
        EXPECT_EQ(
            std::string(serial_port_failure(COM4)),
            "COM4 = " + device + ": Permission denied " + serial_permission_hint(device.c_str()));
        chmod(device.c_str(), st.st_mode & 07777);
    }
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    EXPECT_STREQ(serial_port_failure(PORT), "");
}

// Joining the device's group helps only when that group may read and write it; otherwise
// the hint names the owner and the mode.
TEST(SerialTermios, PermissionHintNamesWhatWouldLetTheUserOpen) {
    ScratchDir dir;
    const std::string device = dir.file("ttyS9");
    dir.write("ttyS9", "");
    struct stat st {};
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    const passwd* owner = getpwuid(st.st_uid);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(owner, nullptr);
    const struct {
        mode_t mode;
        std::string hint;
    } cases[] = {
        {0660, std::string("(is the user in the group ") + g->gr_name + "?)"},
        {0670, std::string("(is the user in the group ") + g->gr_name + "?)"},
        {0600, std::string("(owner ") + owner->pw_name + ", mode 0600)"},
        {0640, std::string("(owner ") + owner->pw_name + ", mode 0640)"},
        {0620, std::string("(owner ") + owner->pw_name + ", mode 0620)"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
        EXPECT_EQ(serial_permission_hint(device.c_str()), c.hint) << std::oct << c.mode;
    }
    EXPECT_EQ(serial_permission_hint(dir.file("none").c_str()), "");
}

// The lock file of the pty, when the lock directory can be written.
std::string lock_file_of_pty(const char* device) {
    if (access("/run/lock", W_OK) != 0) return "";
    std::string name = std::string(device).substr(5);  // below /dev/
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return "/run/lock/LCK.." + name;
}

std::string file_text(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
        std::fclose(f);
    }
    return text;
}

// Another program holds the device: this program's port (lock file and flock), or a
// program that takes only an flock. A second opening is refused with the device and the
// holder named, without touching the device, and the holder's transfer goes through.
TEST_F(TermiosPort, PortHeldByAnotherProgramIsRefusedAndTheHolderUndisturbed) {
    const char* device = std::getenv("SANDROVA_COM3");
    const std::string lock_file = lock_file_of_pty(device);
    for (const bool bare_flock : {false, true}) {
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            int fd = -1;
            const bool held = bare_flock ? (fd = open(device, O_RDWR | O_NOCTTY)) >= 0 &&
                                               flock(fd, LOCK_EX | LOCK_NB) == 0
                                         : port_open(PORT, 256, 256, 0, 0) == 0;
            char byte = held ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
            int accepted = 0;
            const bool sent = bare_flock ? write(fd, "TRANSFER", 8) == 8
                                         : port_write(PORT, 8, "TRANSFER", &accepted) == 0;
            if (!bare_flock) port_close(PORT);
            _exit(sent ? 0 : 1);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        ASSERT_EQ(byte, 'y');
        termios held{};
        ASSERT_EQ(tcgetattr(terminal, &held), 0);
        if (!lock_file.empty() && !bare_flock) {
            EXPECT_EQ(std::atoi(file_text(lock_file).c_str()), holder) << lock_file;
        }

        setenv("SANDROVA_COM4", device, 1);
        EXPECT_EQ(port_open(COM4, 256, 256, 0, 0), 4);
        const std::string told = serial_port_failure(COM4);
        const std::string expected = std::string("COM4 = ") + device +
                                     ": Device or resource busy (held by process " +
                                     std::to_string(holder) + " (unit_tests))";
        EXPECT_EQ(told, expected) << (bare_flock ? "flock" : "lock file");
        termios after{};
        ASSERT_EQ(tcgetattr(terminal, &after), 0);
        EXPECT_EQ(after.c_lflag, held.c_lflag);
        EXPECT_EQ(after.c_cflag, held.c_cflag);
        if (!lock_file.empty() && !bare_flock) {
            EXPECT_EQ(std::atoi(file_text(lock_file).c_str()), holder);
        }

        ASSERT_EQ(write(go[1], "g", 1), 1);
        EXPECT_EQ(far_end_reads(8), "TRANSFER");
        int status = 0;
        waitpid(holder, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
        if (!lock_file.empty()) {
            EXPECT_NE(access(lock_file.c_str(), F_OK), 0);
        }

        // Given back, the device opens again.
        ASSERT_EQ(port_open(COM4, 256, 256, 0, 0), 0);
        port_close(COM4);
    }
}

// A lock file left by a program that has ended is taken over, and removed at the close.
TEST_F(TermiosPort, StaleLockFileIsTakenOver) {
    const std::string lock_file = lock_file_of_pty(std::getenv("SANDROVA_COM3"));
    if (lock_file.empty()) GTEST_SKIP() << "no writable lock directory";
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    FILE* f = std::fopen(lock_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%10d\n", static_cast<int>(ended));
    std::fclose(f);
    ASSERT_EQ(port_open(PORT, 256, 256, 0, 0), 0);
    EXPECT_EQ(std::atoi(file_text(lock_file).c_str()), getpid());
    port_close(PORT);
    EXPECT_NE(access(lock_file.c_str(), F_OK), 0);
}

}  // namespace
