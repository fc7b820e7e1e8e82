// The simulated bank on a real pty against the program's own port layer, dialler and line
// protocol: the bank serves in a thread of its own, the program's side opens the pty's
// symbolic link as COM1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/banksim/banksim_records.h"
#include "../../tools/banksim/banksim_serve.h"
#include "link/dial1.h"
#include "link/iccuser.h"
#include "link/port.h"
#include "scratch_dir.h"
#include "test_banksim_support.h"

namespace {

std::atomic<bool> stop_bank{false};
std::atomic<bool> bank_done{false};

bool bank_should_stop() {
    return stop_bank.load();
}

class BanksimInterop : public ::testing::Test {
protected:
    ScratchDir dir;
    BankConfig config;
    PtyLine line;
    LineModule link_line;  // the program's line protocol over it
    DialState dialler;     // and its dialler
    Banksim sim;
    std::thread bank;

    // Starts the bank on a new pty for one call.
    void start(ModemOptions modem, LinkOptions link = {}) {
        std::string error;
        ASSERT_EQ(config_parse("[bank]\ntelephone = 08-7654321\n"
                               "[service BET]\nrecord_length = 80\n"
                               "[customer C1]\npassword = PW\nservices = BET\n",
                               &config, &error),
                  0);
        ASSERT_EQ(pty_open(&line, &error), 0) << error;
        ASSERT_EQ(pty_make_link(&line, dir.file("com1"), &error), 0) << error;
        setenv("SANDROVA_COM1", dir.file("com1").c_str(), 1);
        modem.number = config.telephone;
        modem.dial_delay_us = 0;
        sim_init(&sim, &config, dir.path, modem, link);
        stop_bank = false;
        bank_done = false;
        bank = std::thread([this] {
            banksim_serve(line, &sim, 1, bank_should_stop);
            bank_done = true;
        });
    }
    // Waits a while for the bank to end its call, then stops it.
    void finish() {
        for (int i = 0; i < 100 && !bank_done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop_bank = true;
        bank.join();
    }

    void TearDown() override {
        if (bank.joinable()) {
            stop_bank = true;
            bank.join();
        }
        for (int port = 1; port <= PORT_COUNT; ++port) port_close(port);
        line_close(link_line);
        pty_close(&line);
        unsetenv("SANDROVA_COM1");
    }

    int send(const std::string& record) {
        return line_send_record(link_line, reinterpret_cast<const uint8_t*>(record.data()),
                                static_cast<int>(record.size()));
    }
    // The program's last turn, the logoff, and its clean-up; then the bank's end of the call.
    void log_off_and_hang_up() {
        ASSERT_EQ(send(record_logoff()), 0);
        ASSERT_EQ(line_end_send(link_line), 0) << link_line.line_error;
        line_close(link_line);
        release_line(dialler, "COM1");
        finish();
        EXPECT_EQ(sim.calls_ended, 1);
    }
    // The bank's turn, record by record, until it ends.
    std::vector<std::string> receive(int length = 80) {
        std::vector<std::string> records;
        for (;;) {
            std::string record(length, '\0');
            const int got =
                line_receive_record(link_line, reinterpret_cast<uint8_t*>(record.data()), length);
            if (got <= 0) break;
            records.push_back(record.substr(0, got));
            if (got < length) break;
        }
        return records;
    }
};

TEST_F(BanksimInterop, MailboxCallWithManualDialling) {
    ModemOptions modem;
    modem.manual = true;
    start(modem);
    std::filesystem::create_directories(dir.file("mailbox/C1"));
    dir.write("mailbox/C1/1.brev", "Hej!\n");
    ASSERT_EQ(dial_connect(dialler, "COM1", "manuell_uppringning", "9600", "08-7654321"),
              DIAL_MANUAL);
    ASSERT_EQ(line_open(link_line, "COM1"), 0) << link_line.line_error;
    ASSERT_EQ(send(logon_record("C1", "PW", '1', "DIS")), 0);
    ASSERT_EQ(line_end_send(link_line), 0) << link_line.line_error;
    EXPECT_EQ(receive(), (std::vector<std::string>{record_letter("Hej!"), counted_record(22, 1, 80),
                                                   counted_record(2, 1, 80)}));
    log_off_and_hang_up();
    EXPECT_TRUE(dir.exists("mailbox/C1/delivered/1.brev"));
}

TEST_F(BanksimInterop, SendOverTheHayesModemThroughLineFaults) {
    LinkOptions link;
    link.ack_timeout_us = 1000000;
    for (const char* text : {"crc:1", "lose-ack:2", "repeat:2", "nak:3"}) {
        Fault fault{};
        ASSERT_EQ(fault_parse(text, &fault), 0);
        link.faults.push_back(fault);
    }
    start(ModemOptions{}, link);
    ASSERT_EQ(dial_connect(dialler, "COM1", "Hayes_standard_AT", "9600", "08-7654321"),
              DIAL_CONNECTED);
    ASSERT_EQ(line_open(link_line, "COM1"), 0) << link_line.line_error;
    // Logon, address, 5 records with bytes that travel escaped, file end, end.
    std::string data;
    for (int i = 0; i < 5; ++i) data += std::string(78, static_cast<char>('a' + i)) + "\x03\x10";
    ASSERT_EQ(send(logon_record("C1", "PW", '0', "BET")), 0);
    ASSERT_EQ(send(counted_record(20, 5, 80)), 0);
    ASSERT_EQ(send(data), 0);
    ASSERT_EQ(send(counted_record(22, 5, 80)), 0);
    ASSERT_EQ(send(counted_record(2, 5, 80)), 0);
    ASSERT_EQ(send(logon_record("C1", "PW", '1', "DIS")), 0);
    ASSERT_EQ(line_end_send(link_line), 0) << link_line.line_error;
    const std::vector<std::string> answer = receive();
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_EQ(answer[0], record_letter("Betalverk har tagit emot 5 poster f|r tj{nst BET."));
    EXPECT_EQ(answer[2], counted_record(22, 2, 80));
    log_off_and_hang_up();
    std::vector<std::string> received;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("received/C1"))) {
        received.push_back(dir.read("received/C1/" + entry.path().filename().string()));
    }
    EXPECT_EQ(received, std::vector<std::string>{data});
}

TEST_F(BanksimInterop, DialWaitsForASlowModem) {
    struct Case {
        int64_t reset_us;
        int64_t reply_delay_us;
        bool fixed_waits;
    };
    const Case cases[] = {
        {2000000, 0, false},
        {0, 500000, false},
        {2000000, 500000, true},
    };
    for (const Case& c : cases) {
        ModemOptions modem;
        modem.reset_us = c.reset_us;
        modem.reply_delay_us = c.reply_delay_us;
        if (c.fixed_waits) setenv("SANDROVA_FIXED_MODEM_WAITS", "1", 1);
        start(modem);
        EXPECT_EQ(dial_connect(dialler, "COM1", "Hayes_standard_AT", "9600", "08-7654321"),
                  DIAL_CONNECTED)
            << c.reset_us << " " << c.reply_delay_us;
        EXPECT_EQ(line_open(link_line, "COM1"), 0) << link_line.line_error;
        line_close(link_line);
        release_line(dialler, "COM1");
        finish();
        EXPECT_EQ(sim.calls_ended, 1);
        pty_close(&line);
        unsetenv("SANDROVA_FIXED_MODEM_WAITS");
    }
}

TEST(BanksimDevice, ServesATerminalOfAnotherProgramUntilItHangsUp) {
    // The other program here is the test, on the master side of a pty of its own.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    PtyLine line;
    std::string error;
    ASSERT_EQ(pty_open_device(&line, ptsname(master), &error), 0) << error;
    EXPECT_FALSE(line.own_pty);
    EXPECT_EQ(pty_speed(&line), 0);
    ScratchDir dir;
    BankConfig config;
    Banksim sim;
    sim_init(&sim, &config, dir.path, ModemOptions{}, LinkOptions{});
    std::thread bank([&] { banksim_serve(line, &sim, 0, [] { return false; }); });
    ASSERT_EQ(write(master, "AT\r", 3), 3);
    std::string reply;
    for (int i = 0; i < 100 && reply.size() < 9; ++i) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) == 1) {
            char buffer[64];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) reply.append(buffer, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(reply, "AT\r\r\nOK\r\n");
    close(master);  // the device hangs up: the serving ends
    bank.join();
    pty_close(&line);
}

}  // namespace
