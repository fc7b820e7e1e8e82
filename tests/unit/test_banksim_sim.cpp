// The simulated bank as a whole, on exact times: the modem's dialogue, a call with its
// turns, the hang-up, and the bank giving up a call.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/banksim/banksim_records.h"
#include "../../tools/banksim/banksim_sim.h"
#include "scratch_dir.h"
#include "test_banksim_support.h"

namespace {

constexpr int64_t MS = 1000;

struct SimRig {
    ScratchDir dir;
    BankConfig config;
    Banksim sim;
    int64_t now = 1000 * MS;
    LogCatcher log;

    explicit SimRig(ModemOptions modem = {}, LinkOptions link = {},
                    int64_t hangup_delay_ms = 2000) {
        std::string error;
        EXPECT_EQ(config_parse("[service LON]\nrecord_length = 40\n"
                               "[customer C1]\npassword = PW\nservices = LON\n",
                               &config, &error),
                  0);
        modem.dial_delay_us = 100 * MS;
        sim_init(&sim, &config, dir.path, modem, link, hangup_delay_ms * MS);
        sim_set_port_speed(&sim, 9600);
        sim_port_opened(&sim, now);
    }
    std::string say(const std::string& bytes, int64_t after_ms = 0) {
        sim_from_dte(&sim, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now);
        return wait(after_ms);
    }
    std::string wait(int64_t ms) {
        now += ms * MS;
        sim_tick(&sim, now);
        std::string out;
        sim_take_output(&sim, &out);
        return out;
    }
};

// Dials and connects, then runs the program's one-frame turn; returns the bank's answer.
std::string call_with_turn(SimRig* rig, const std::string& turn) {
    rig->say("ATE0\r");
    rig->say("ATD1\r", 100);
    rig->say(data_frame(0x20, "", false));
    return rig->say(data_frame(0x21, turn, true));
}

TEST(BanksimSim, WholeCallFromDialToHangUp) {
    SimRig rig({}, {}, 60000);
    EXPECT_EQ(rig.say("ATE0 V1 L1\r"), "ATE0 V1 L1\r\r\nOK\r\n");
    EXPECT_EQ(rig.say("ATD08-7654321\r", 100), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(rig.say(data_frame(0x20, "", false)), control_frame(LINE_ACK, 0x20));
    // The mailbox logon in one frame; the answer: its ACK, then the bank's turn.
    const std::string logon = logon_record("C1", "PW", '1', "DIS");
    std::vector<SeenFrame> frames = frames_in(rig.say(data_frame(0x21, logon, true)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].is_ack());
    EXPECT_EQ(frames[1].seq, 0x22);
    EXPECT_FALSE(frames[1].has_eot());
    const std::vector<SeenFrame> last = frames_in(rig.say(control_frame(LINE_ACK, 0x22)));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].seq, 0x23);
    EXPECT_TRUE(last[0].has_eot());
    EXPECT_EQ(frames[1].plain() + last[0].plain(),
              counted_record(22, 0, 80) + counted_record(2, 0, 80));
    EXPECT_EQ(rig.say(control_frame(LINE_ACK, 0x23)), "");
    EXPECT_EQ(rig.say(data_frame(0x24, record_logoff(), true)), control_frame(LINE_ACK, 0x24));
    // The program's hang-up: guard time, "+++", guard time, ATH.
    rig.wait(1100);
    EXPECT_EQ(rig.say("+++", 1000), "\r\nOK\r\n");
    EXPECT_EQ(rig.sim.calls_ended, 0);
    EXPECT_EQ(rig.say("ATH0\r"), "\r\nOK\r\n");
    EXPECT_EQ(rig.sim.calls_ended, 1);
    EXPECT_TRUE(rig.log.has("bank logoff"));
    EXPECT_TRUE(rig.log.has("bank call ended"));
}

TEST(BanksimSim, ClosingThePortEndsTheCallAndTheNextCallStartsAfresh) {
    SimRig rig;
    rig.say("ATD1\r", 100);
    rig.say(data_frame(0x20, "", false));
    rig.say(data_frame(0x21, "part", false));
    sim_port_closed(&rig.sim, rig.now);
    EXPECT_EQ(rig.sim.calls_ended, 1);
    sim_port_opened(&rig.sim, rig.now);
    EXPECT_EQ(rig.say("ATD1\r", 100), "ATD1\r\r\nCONNECT 9600\r\n");
    EXPECT_EQ(rig.say(data_frame(0x20, "", false)), control_frame(LINE_ACK, 0x20));
}

TEST(BanksimSim, BankThatGivesUpHangsUpWithNoCarrier) {
    LinkOptions link;
    link.attempts = 2;
    link.ack_timeout_us = 3000 * MS;
    SimRig rig({}, link);
    rig.say("ATE0\r");
    rig.say("ATD1\r", 100);
    rig.say(data_frame(0x20, "", false));
    rig.say(data_frame(0x21, logon_record("C1", "PW", '1', "DIS"), true));
    EXPECT_NE(rig.wait(3000), "");  // the answer again
    EXPECT_EQ(rig.wait(3000), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.sim.calls_ended, 1);
    EXPECT_EQ(rig.say("AT\r"), "\r\nOK\r\n");  // the modem is back in command mode
}

TEST(BanksimSim, BankHangsUpOnceItExpectsNothingMore) {
    struct Case {
        const char* what;
        std::string turn;
        bool answered;
    };
    const Case cases[] = {
        {"logoff", record_logoff(), false},
        {"fetch", logon_record("C1", "PW", '1', "LON"), true},
        {"refusal", logon_record("C1", "XX", '1', "DIS"), true},
    };
    for (const Case& c : cases) {
        SimRig rig;
        const std::vector<SeenFrame> frames = frames_in(call_with_turn(&rig, c.turn));
        uint8_t last = 0x21;
        for (size_t i = 1; i < frames.size(); ++i) last = frames[i].seq;
        // The bank's whole answer acknowledged, frame by frame (a bank that keeps sending
        // is wrong, and must not keep the test going).
        for (int acks = 0; c.answered && acks < 100; ++acks) {
            const std::vector<SeenFrame> more = frames_in(rig.say(control_frame(LINE_ACK, last)));
            if (more.empty()) break;
            last = more.back().seq;
        }
        EXPECT_EQ(rig.wait(1999), "") << c.what;
        EXPECT_EQ(rig.wait(1), "\r\nNO CARRIER\r\n") << c.what;
        EXPECT_EQ(rig.sim.calls_ended, 1) << c.what;
    }
    SimRig mailbox;  // after the mailbox the program still has its logoff to send
    call_with_turn(&mailbox, logon_record("C1", "PW", '1', "DIS"));
    mailbox.say(control_frame(LINE_ACK, 0x22));
    mailbox.say(control_frame(LINE_ACK, 0x23));
    EXPECT_EQ(mailbox.wait(59000), "");  // until the program falls silent too long
    EXPECT_EQ(mailbox.sim.calls_ended, 0);
}

TEST(BanksimSim, ManualLineIsUpWhileThePortIsOpen) {
    ModemOptions modem;
    modem.manual = true;
    SimRig rig(modem);
    EXPECT_EQ(rig.say(data_frame(0x20, "", false)), control_frame(LINE_ACK, 0x20));
    // After the bank hangs up the next call begins on the same line.
    EXPECT_EQ(rig.say(data_frame(0x21, record_logoff(), true), 2000),
              control_frame(LINE_ACK, 0x21));
    EXPECT_EQ(rig.sim.calls_ended, 1);
    EXPECT_EQ(rig.say(data_frame(0x20, "", false)), control_frame(LINE_ACK, 0x20));
    sim_port_closed(&rig.sim, rig.now);
    EXPECT_EQ(rig.sim.calls_ended, 2);
}

}  // namespace
