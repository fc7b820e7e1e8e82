// Network ports through the port layer against a listener of the test's own on loopback:
// raw TCP passes every byte and has no lines to set; RFC 2217 turns settings, lines and
// discards into COM port option commands and escapes IAC both ways; a failed connect
// names host, port and reason; a modem server's port is locked; a pool takes the first
// free device. Real clock, short waits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <cstdlib>
#include <string>
#include <thread>

#include "link/port.h"
#include "platform/bios.h"
#include "platform/serial_lock.h"
#include "platform/serial_net.h"
#include "platform/stop_signals.h"

namespace {

constexpr int PORT = COM3;
constexpr char IAC = '\xFF';

// A listening socket on loopback (IPv4 or IPv6) at a free port.
struct Listener {
    int fd = -1;
    int port = 0;

    explicit Listener(bool ipv6 = false, int backlog = 4) {
        fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd, backlog) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
    int accept_one() const { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

std::string name_of(const char* kind, int port, const char* host = "127.0.0.1") {
    return std::string(kind) + ":" + host + ":" + std::to_string(port);
}

// What the far end receives within timeout_ms, until `until` says it has enough.
template <typename Enough>
std::string far_end_reads_until(int fd, Enough until, int timeout_ms = 2000) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (!until(got) && poll(&p, 1, timeout_ms) > 0) {
        char buffer[1024];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

std::string far_end_reads(int fd, size_t count) {
    return far_end_reads_until(fd, [count](const std::string& got) { return got.size() >= count; });
}

// What arrives at the port within about two seconds, up to `count` bytes.
std::string port_receives(size_t count, int* errors = nullptr) {
    std::string got;
    const long start = port_ticks();
    int waiting = 0;
    while (got.size() < count && port_wait_input(PORT, start, 36, &waiting) == 0) {
        char buffer[256];
        int read = 0;
        int flags = 0;
        port_read(PORT, sizeof buffer, buffer, &read, &waiting, &flags);
        if (errors) *errors |= flags;
        got.append(buffer, static_cast<size_t>(read));
    }
    return got;
}

int modem_status() {
    int line = 0;
    int modem = 0;
    port_line_status(PORT, &line, &modem);
    return modem;
}

std::string all_bytes() {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    return all;
}

class NetPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        bios_real_clock();
        serial_use_backend(&device_serial_backend);
    }
    void TearDown() override {
        port_close(PORT);
        port_close(COM4);
        serial_net_set_connect_limit(NET_CONNECT_LIMIT_US);
        serial_wait_for_free_device(0);
        unsetenv("SANDROVA_COM3");
        unsetenv("SANDROVA_COM4");
    }
    int open_as(const std::string& name, int port = PORT) {
        setenv(port == PORT ? "SANDROVA_COM3" : "SANDROVA_COM4", name.c_str(), 1);
        return port_open(port, 256, 256, 0, 0);
    }
};

TEST_F(NetPortTest, TcpCarriesEveryByteAndHasNoLinesToSet) {
    Listener server;
    ASSERT_GE(server.fd, 0);
    ASSERT_EQ(open_as(name_of("tcp", server.port)), 0);
    EXPECT_STREQ(serial_port_failure(PORT), "");
    const int far = server.accept_one();
    ASSERT_GE(far, 0);
    const LineParameters line{9600, 0, 8, 1, 0, 0, 0, 0, 0, 255};
    ASSERT_EQ(port_set_line(PORT, &line), 0);
    // DTR and RTS have nowhere to go: nothing but the data reaches the modem server.
    ASSERT_EQ(port_set_modem_control(PORT, 0), 0);
    const std::string all = all_bytes();
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 256, all.data(), &accepted), 0);
    EXPECT_EQ(far_end_reads(far, 256), all);
    const std::string twice = all + all;
    ASSERT_EQ(write(far, twice.data(), twice.size()), static_cast<ssize_t>(twice.size()));
    EXPECT_EQ(port_receives(twice.size()), twice);
    EXPECT_TRUE(modem_status() & MODEM_DCD);
    // The modem server closes the connection: the carrier is lost.
    close(far);
    EXPECT_EQ(port_receives(1), "");
    EXPECT_FALSE(modem_status() & MODEM_DCD);
}

TEST_F(NetPortTest, ConnectFailuresNameHostPortAndReason) {
    int free_port = 0;
    {
        Listener gone;
        free_port = gone.port;
    }
    struct Case {
        std::string name;
        int status;
        std::string told;  // what the failure says after "COM3 = NAME: "
    };
    const std::string refused = name_of("tcp", free_port);
    const Case cases[] = {
        {refused, 4,
         "connecting to 127.0.0.1 port " + std::to_string(free_port) + ": Connection refused"},
        {name_of("rfc2217", free_port), 4,
         "connecting to 127.0.0.1 port " + std::to_string(free_port) + ": Connection refused"},
        {"tcp:nosuch.invalid:2001", 4, "connecting to nosuch.invalid port 2001: unknown host"},
        {"tcp:modem", 6, "no port: the name is HOST:PORT"},
        {"tcp::2001", 6, "no host: the name is HOST:PORT"},
        {"tcp:modem:0", 6, "the port must be a number from 1 to 65535"},
        {"tcp:modem:65536", 6, "the port must be a number from 1 to 65535"},
        {"tcp:modem:20x1", 6, "the port must be a number from 1 to 65535"},
        {"tcp:::1:2001", 6, "an IPv6 address goes in brackets, as [::1]:PORT"},
        {"rfc2217:[::1:2001", 6, "an IPv6 address is written [ADDRESS]:PORT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_as(c.name), c.status) << c.name;
        const std::string told = serial_port_failure(PORT);
        const std::string lead = "COM3 = " + c.name + ": " + c.told;
        EXPECT_EQ(told.substr(0, lead.size()), lead) << told;
    }
}

// A modem server that takes no more connections: the connect gives up at its limit, or
// at once for a stop signal.
TEST_F(NetPortTest, ConnectGivesUpAtItsLimit) {
    Listener server(false, 0);
    ASSERT_GE(server.fd, 0);
    // Fill the queue of connections the server has not accepted.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(server.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fillers[4];
    for (int& f : fillers) {
        f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(f, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    serial_net_set_connect_limit(1000000);
    const int64_t start = net_monotonic_us();
    EXPECT_EQ(open_as(name_of("tcp", server.port)), 4);
    const int64_t took = net_monotonic_us() - start;
    EXPECT_GE(took, 900000);
    EXPECT_LT(took, 3000000);
    EXPECT_NE(
        std::string(serial_port_failure(PORT)).find("Connection timed out (no answer within 1 s)"),
        std::string::npos)
        << serial_port_failure(PORT);
    // A stop signal ends the connect at once, whatever its limit.
    serial_net_set_connect_limit(NET_CONNECT_LIMIT_US);
    ASSERT_EQ(stop_signals_install(false), 0);
    raise(SIGTERM);
    const int64_t stopped = net_monotonic_us();
    EXPECT_EQ(open_as(name_of("tcp", server.port)), 4);
    EXPECT_LT(net_monotonic_us() - stopped, 500000);
    EXPECT_NE(std::string(serial_port_failure(PORT)).find("(stopped)"), std::string::npos)
        << serial_port_failure(PORT);
    stop_signal_forget();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    for (int f : fillers) close(f);
}

TEST_F(NetPortTest, Ipv6AddressInBrackets) {
    Listener server(true);
    if (server.fd < 0) GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_EQ(open_as(name_of("tcp", server.port, "[::1]")), 0) << serial_port_failure(PORT);
    const int far = server.accept_one();
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 3, "ATZ", &accepted), 0);
    EXPECT_EQ(far_end_reads(far, 3), "ATZ");
    close(far);
}

// Two programs never share a modem server's port, whichever kind of name each uses; the
// lock file goes with the close.
TEST_F(NetPortTest, ModemServerPortIsLockedWhileOpen) {
    Listener server;
    const std::string lock_file = serial_lock_path("net_127.0.0.1_" + std::to_string(server.port));
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        char byte = open_as(name_of("tcp", server.port)) == 0 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
        port_close(PORT);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    const int far = server.accept_one();
    for (const char* kind : {"tcp", "rfc2217"}) {
        const std::string name = name_of(kind, server.port);
        EXPECT_EQ(open_as(name, COM4), 4);
        EXPECT_EQ(std::string(serial_port_failure(COM4)),
                  "COM4 = " + name + ": Device or resource busy (held by process " +
                      std::to_string(holder) + " (unit_tests))");
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (!lock_file.empty()) {
        EXPECT_NE(access(lock_file.c_str(), F_OK), 0) << lock_file;
    }
    EXPECT_EQ(open_as(name_of("tcp", server.port), COM4), 0) << serial_port_failure(COM4);
    for (int fd : {far, ready[0], ready[1], go[0], go[1]}) close(fd);
}

// A pool takes the first device no other program holds; with all held it is refused,
// naming each device and its holder, or waits for one until its deadline.
TEST_F(NetPortTest, PoolTakesTheFirstFreeDevice) {
    Listener first;
    Listener second;
    const std::string a = name_of("tcp", first.port);
    const std::string b = name_of("tcp", second.port);
    ASSERT_EQ(open_as(a), 0);
    const int far_a = first.accept_one();

    ASSERT_EQ(open_as(a + "," + b, COM4), 0) << serial_port_failure(COM4);
    const int far_b = second.accept_one();
    int accepted = 0;
    ASSERT_EQ(port_write(COM4, 2, "AT", &accepted), 0);
    EXPECT_EQ(far_end_reads(far_b, 2), "AT");

    // a held by COM3, b by COM4: a third port finds the whole pool busy.
    setenv("SANDROVA_COM5", (a + "," + b).c_str(), 1);
    EXPECT_EQ(port_open(COM4 + 1, 256, 256, 0, 0), 4);
    const std::string held = " (held by process " + std::to_string(getpid()) + " (unit_tests))";
    EXPECT_EQ(std::string(serial_port_failure(COM4 + 1)),
              "COM5 = " + a + "," + b + ": no device of the pool is free: " + a +
                  ": Device or resource busy" + held + "; " + b + ": Device or resource busy" +
                  held);
    unsetenv("SANDROVA_COM5");
    close(far_a);
    close(far_b);
}

TEST_F(NetPortTest, PoolWaitsForAFreeDeviceUntilItsDeadline) {
    Listener server;
    const std::string name = name_of("tcp", server.port);
    const pid_t holder = fork();
    if (holder == 0) {
        if (open_as(name) != 0) _exit(1);
        usleep(600000);
        port_close(PORT);
        _exit(0);
    }
    const int far = server.accept_one();
    const int64_t start = net_monotonic_us();
    // Without a wait it is refused at once; with one it opens once the holder has gone.
    EXPECT_EQ(open_as(name + "," + name, COM4), 4);
    serial_wait_for_free_device(bios_now_us() + 5000000);
    EXPECT_EQ(open_as(name + "," + name, COM4), 0) << serial_port_failure(COM4);
    EXPECT_GE(net_monotonic_us() - start, 400000);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(far);
}

// The server's side of an RFC 2217 session: agrees to the options the client asks for
// (binary only when `binary`), or refuses the COM port option.
struct TelnetServer {
    Listener listener;
    int fd = -1;
    std::thread answering;

    void start(bool agree, bool binary = true) {
        answering = std::thread([this, agree, binary] {
            fd = listener.accept_one();
            std::string reply = agree ? std::string{IAC, '\xFD', 44} : std::string{IAC, '\xFE', 44};
            reply += binary ? std::string{IAC, '\xFB', 0, IAC, '\xFD', 0}
                            : std::string{IAC, '\xFC', 0, IAC, '\xFE', 0};
            (void)!write(fd, reply.data(), reply.size());
        });
    }
    ~TelnetServer() {
        if (answering.joinable()) answering.join();
        if (fd >= 0) close(fd);
    }
    void join() { answering.join(); }
};

std::string command(char code, const std::string& value) {
    return std::string{IAC, '\xFA', 44, code} + value + std::string{IAC, '\xF0'};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(NetPortTest, Rfc2217SettingsLinesAndDiscardsBecomeCommands) {
    TelnetServer server;
    server.start(true);
    ASSERT_EQ(open_as(name_of("rfc2217", server.listener.port)), 0) << serial_port_failure(PORT);
    server.join();
    const int far = server.fd;
    const LineParameters line{9600, 0, 8, 1, 0, 0, 0, 0, 0, 255};
    ASSERT_EQ(port_set_line(PORT, &line), 0);
    const std::string dtr_on = command(5, "\x08");
    std::string got = far_end_reads_until(far, [&](const std::string& s) {
        return contains(s, command(1, std::string("\0\0\x25\x80", 4)));
    });
    EXPECT_TRUE(contains(got, std::string{IAC, '\xFB', 44})) << "WILL COM-PORT-OPTION";
    EXPECT_TRUE(contains(got, dtr_on)) << "DTR raised at the open";
    EXPECT_TRUE(contains(got, command(5, "\x0B"))) << "RTS raised at the open";
    EXPECT_TRUE(contains(got, command(2, "\x08")));
    EXPECT_TRUE(contains(got, command(3, "\x01")));
    EXPECT_TRUE(contains(got, command(4, "\x01")));
    EXPECT_TRUE(contains(got, command(5, "\x01"))) << "no flow control";

    // Data: 255 doubled on the way out and undoubled on the way in; CR as it is (binary).
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 4, "A\xFF\rB", &accepted), 0);
    EXPECT_EQ(far_end_reads(far, 5), "A\xFF\xFF\rB");
    const std::string in =
        std::string("x\xFF\xFFy") + command('\x6B', "\xB0") + "z" + command('\x6A', "\x08");
    ASSERT_EQ(write(far, in.data(), in.size()), static_cast<ssize_t>(in.size()));
    int errors = 0;
    EXPECT_EQ(port_receives(4, &errors), "x\xFFyz");
    EXPECT_EQ(errors & 0x40, 0x40) << "framing error from NOTIFY-LINESTATE";
    EXPECT_TRUE(modem_status() & MODEM_DCD) << "carrier from NOTIFY-MODEMSTATE";

    ASSERT_EQ(port_discard_input(PORT), 0);
    EXPECT_EQ(far_end_reads(far, 7), command(12, "\x01"));
    ASSERT_EQ(port_discard_output(PORT), 0);
    EXPECT_EQ(far_end_reads(far, 7), command(12, "\x02"));
    // The hang-up's drop of DTR and RTS, and their return.
    ASSERT_EQ(port_set_modem_control(PORT, 0), 0);
    EXPECT_EQ(far_end_reads(far, 14), command(5, "\x09") + command(5, "\x0C"));
    ASSERT_EQ(port_set_modem_control(PORT, MCR_DTR | MCR_RTS), 0);
    EXPECT_EQ(far_end_reads(far, 14), dtr_on + command(5, "\x0B"));
    // A speed only: one command.
    const LineParameters faster{19200, 0, 8, 1, 0, 0, 0, 0, 0, 255};
    ASSERT_EQ(port_set_line(PORT, &faster), 0);
    EXPECT_EQ(far_end_reads(far, 10), command(1, std::string("\0\0\x4B\x00", 4)));
}

TEST_F(NetPortTest, Rfc2217WithoutBinaryTakesCrNul) {
    TelnetServer server;
    server.start(true, false);
    ASSERT_EQ(open_as(name_of("rfc2217", server.listener.port)), 0) << serial_port_failure(PORT);
    server.join();
    const int far = server.fd;
    far_end_reads_until(far, [](const std::string& s) { return contains(s, command(5, "\x0B")); });
    int accepted = 0;
    ASSERT_EQ(port_write(PORT, 3, "A\rB", &accepted), 0);
    EXPECT_EQ(far_end_reads(far, 4), std::string("A\r\0B", 4));
    ASSERT_EQ(write(far, "C\r\0D", 4), 4);
    EXPECT_EQ(port_receives(3), "C\rD");
}

TEST_F(NetPortTest, Rfc2217RefusedByAPlainServer) {
    TelnetServer server;
    server.start(false);
    const std::string name = name_of("rfc2217", server.listener.port);
    EXPECT_EQ(open_as(name), 4);
    EXPECT_EQ(std::string(serial_port_failure(PORT)),
              "COM3 = " + name +
                  ": the server refuses the COM port option (RFC 2217): is it a "
                  "telnet(rfc2217) port?");
}

}  // namespace

// Reads of the device, counted beneath the driver.
int device_reads = 0;

long counted_read(int port, uint8_t* buffer, size_t max) {
    ++device_reads;
    return device_serial_backend.read(port, buffer, max);
}

// The modem server's side of exchanges: once the frame (ending in '#') has come, the answer
// goes out in runs of 64 bytes a few milliseconds apart, as a modem server hands on what its
// line received; after the last answer, `cut` bytes of one more and the connection closes.
void answer_in_runs(int fd, int count, const std::string& answer, size_t cut) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // each run at once
    int frames = 0;
    for (int i = 0; i <= count; ++i) {
        far_end_reads_until(fd, [&](const std::string& got) {
            frames += static_cast<int>(std::count(got.begin(), got.end(), '#'));
            return frames > i;
        });
        const size_t length = i < count ? answer.size() : cut;
        for (size_t at = 0; at < length; at += 64) {
            const size_t run = std::min<size_t>(64, length - at);
            if (write(fd, answer.data() + at, run) != static_cast<ssize_t>(run)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    close(fd);
}

// What comes to the port in answer to `frame`, waited for as the line protocol waits for a
// frame: at least three bytes at a time (or what is left of `length`), `length` expected.
std::string port_answer(const std::string& frame, size_t length) {
    int accepted = 0;
    port_write(PORT, static_cast<int>(frame.size()), frame.data(), &accepted);
    std::string got;
    const long start = port_ticks();
    int waiting = 0;
    while (got.size() < length) {
        const int wanted = static_cast<int>(std::min<size_t>(3, length - got.size()));
        const int expected = static_cast<int>(length - got.size());
        if (port_wait_input(PORT, start, 9, &waiting, wanted, expected) != 0) break;
        // What the ring holds, which costs the device no read.
        char buffer[256];
        int read = 0;
        int errors = 0;
        port_read(PORT, std::min<int>(waiting, sizeof buffer), buffer, &read, &waiting, &errors);
        got.append(buffer, static_cast<size_t>(read));
    }
    return got;
}

// An answer that comes in runs is slept for until it is whole (the socket holds the wait
// until the bytes expected are there) and taken in one read, not a wake-up and a read for
// each run; with RFC 2217 the escaped bytes make the socket's count larger than the
// data's, so a wait may end early, never late. One shorter than expected is taken once
// its time has passed; one cut off by a closed connection is taken as far as it came, and
// the carrier is gone.
TEST_F(NetPortTest, AnAnswerInRunsIsOneWaitAndOneRead) {
    std::string plain;
    for (int i = 0; i < 133; ++i) plain += static_cast<char>('a' + i % 26);
    const std::string escaped = plain.substr(0, 60) + "\xFF\xFF" + plain.substr(61);
    const struct {
        const char* kind;
        std::string answer;  // as the socket carries it
        std::string data;    // as the port gives it
    } cases[] = {{"tcp", plain, plain},
                 {"rfc2217", escaped, escaped.substr(0, 61) + plain.substr(61)}};
    const std::string frame = std::string(6, 'F') + "#";
    constexpr int EXCHANGES = 6;
    constexpr size_t CUT = 40;  // bytes of the answer that come before the connection closes
    for (const auto& c : cases) {
        SerialBackend counting = device_serial_backend;
        counting.read = counted_read;
        serial_use_backend(&counting);
        TelnetServer server;
        int far = -1;
        if (std::string(c.kind) == "tcp") {
            std::thread accepting([&] { far = server.listener.accept_one(); });
            ASSERT_EQ(open_as(name_of("tcp", server.listener.port)), 0)
                << serial_port_failure(PORT);
            accepting.join();
        } else {
            server.start(true);
            ASSERT_EQ(open_as(name_of("rfc2217", server.listener.port)), 0)
                << serial_port_failure(PORT);
            server.join();
            far = server.fd;
            server.fd = -1;
        }
        const LineParameters line{9600, 0, 8, 1, 0, 0, 0, 0, 0, 255};
        ASSERT_EQ(port_set_line(PORT, &line), 0);
        std::thread modem_server(answer_in_runs, far, EXCHANGES + 1, c.answer, CUT);
        device_reads = 0;
        for (int i = 0; i < EXCHANGES; ++i) {
            EXPECT_EQ(port_answer(frame, c.data.size()), c.data) << c.kind << " " << i;
        }
        // A busy system may hold the far end up now and then, and the kernel may wake a
        // wait early: then the rest is one more read.
        EXPECT_LE(device_reads, EXCHANGES + EXCHANGES / 2) << c.kind;
        // Expecting more than comes: all of it, once the time of the rest has passed.
        EXPECT_EQ(port_answer(frame, c.data.size() + 40), c.data) << c.kind;
        EXPECT_EQ(port_answer(frame, c.data.size()), c.data.substr(0, CUT)) << c.kind;
        EXPECT_FALSE(modem_status() & MODEM_DCD) << c.kind;
        modem_server.join();
        port_close(PORT);
        serial_use_backend(&device_serial_backend);
    }
}
