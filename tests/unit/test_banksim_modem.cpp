// The simulated Hayes modem: the program's initialisation dialogues, dial results, the
// escape with its guard times, hang-ups, command errors and the modem-less line.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/banksim/banksim_modem.h"
#include "test_banksim_support.h"

namespace {

constexpr int64_t MS = 1000;

struct ModemRig {
    Modem modem;
    int64_t now = 1000000 * MS;
    LogCatcher log;

    explicit ModemRig(ModemOptions options = {}) {
        options.dial_delay_us = 200 * MS;
        modem_init(&modem, options);
        modem_set_port_speed(&modem, 9600);
        modem_port_opened(&modem, now);
    }
    // Sends text, lets `after_ms` pass, returns what the modem said.
    std::string say(const std::string& text, int64_t after_ms = 0) {
        modem_from_dte(&modem, reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
        wait(after_ms);
        std::string out = modem.to_dte;
        modem.to_dte.clear();
        return out;
    }
    void wait(int64_t ms) {
        now += ms * MS;
        modem_tick(&modem, now);
    }
    std::string take() {
        std::string out = modem.to_dte;
        modem.to_dte.clear();
        return out;
    }
    std::vector<ModemEventKind> events() {
        std::vector<ModemEventKind> kinds;
        for (const ModemEvent& e : modem.events) kinds.push_back(e.kind);
        modem.events.clear();
        return kinds;
    }
    // Dials and connects.
    void connect() {
        say("ATD123\r", 200);
        events();
        ASSERT_EQ(modem.mode, MODEM_ONLINE);
    }
};

TEST(BanksimModem, AnswersTheDiallersInitialisationOfEachModemType) {
    // Reset and "E0 V1 L1" still echo; the initialisation string no longer does.
    const char* init_strings[] = {
        "S0=0 S2=43 S6=3 S7=30 S12=50 Q0 X1",
        "S0=0 S2=43 S6=3 S7=30 S8=2 S12=50BQX2",
        "S0=0S2=43S6=3S7=30S8=2S12=50BQX4&C1&D2",
    };
    for (const char* init : init_strings) {
        ModemRig rig;
        EXPECT_EQ(rig.say("AT\r"), "AT\r\r\nOK\r\n");
        EXPECT_EQ(rig.say("ATZ\r"), "ATZ\r\r\nOK\r\n");
        EXPECT_EQ(rig.say("ATE0 V1 L1\r"), "ATE0 V1 L1\r\r\nOK\r\n");
        EXPECT_EQ(rig.say(std::string("AT") + init + "\r"), "\r\nOK\r\n") << init;
        EXPECT_EQ(rig.modem.reg.s[12], 50);
        EXPECT_EQ(rig.say("ATE1\r"), "\r\nOK\r\n");
        EXPECT_EQ(rig.say("AT\r"), "AT\r\r\nOK\r\n");
    }
}

TEST(BanksimModem, DialEndsWithTheChosenResultAfterTheDelay) {
    struct Case {
        DialOutcome outcome;
        const char* reply;
        bool connects;
    };
    const Case cases[] = {
        {OUTCOME_CONNECT, "\r\nCONNECT 9600\r\n", true},
        {OUTCOME_BUSY, "\r\nBUSY\r\n", false},
        {OUTCOME_NO_ANSWER, "\r\nNO ANSWER\r\n", false},
        {OUTCOME_NO_DIALTONE, "\r\nNO DIALTONE\r\n", false},
        {OUTCOME_NO_CARRIER, "\r\nNO CARRIER\r\n", false},
        {OUTCOME_SILENCE, "", false},
    };
    for (const Case& c : cases) {
        ModemOptions options;
        options.dial = c.outcome;
        ModemRig rig(options);
        rig.say("ATE0\r");
        EXPECT_EQ(rig.say("ATD08-7654321\r", 199), "") << c.reply;
        rig.wait(1);
        rig.wait(600000);  // a silent modem stays silent
        EXPECT_EQ(rig.take(), c.reply);
        EXPECT_EQ(rig.modem.dialled, "087654321");
        EXPECT_EQ(rig.modem.mode, c.connects                     ? MODEM_ONLINE
                                  : c.outcome == OUTCOME_SILENCE ? MODEM_DIALLING
                                                                 : MODEM_COMMAND);
        EXPECT_EQ(rig.events(), c.connects ? std::vector<ModemEventKind>{MODEM_EVENT_CONNECT}
                                           : std::vector<ModemEventKind>{});
    }
}

TEST(BanksimModem, ConnectMessageFollowsTheSettings) {
    struct Case {
        long connect_speed;
        const char* commands;
        const char* reply;
    };
    const Case cases[] = {
        {0, "ATE0\r", "\r\nCONNECT 9600\r\n"},  // the port's own speed
        {2400, "ATE0\r", "\r\nCONNECT 2400\r\n"},
        {2400, "ATE0X0\r", "\r\nCONNECT\r\n"},
        {2400, "ATE0V0\r", "10\r"},
        {9600, "ATE0Q1\r", ""},
    };
    for (const Case& c : cases) {
        ModemOptions options;
        options.connect_speed = c.connect_speed;
        ModemRig rig(options);
        rig.say(c.commands);
        EXPECT_EQ(rig.say("ATD1\r", 200), c.reply) << c.commands;
    }
}

TEST(BanksimModem, AnotherNumberThanTheBanksFindsNoModem) {
    ModemOptions options;
    options.number = "08-765 43 21";
    ModemRig rig(options);
    rig.say("ATE0\r");
    EXPECT_EQ(rig.say("ATD087654322\r", 200), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.say("ATDT08-7654321\r", 200), "\r\nCONNECT 9600\r\n");
}

TEST(BanksimModem, DataPassesOnLineBothWays) {
    ModemRig rig;
    rig.connect();
    const std::string frame = bytes_text({0x01, 0x20, 0x03, 0x59, 0xC1});
    EXPECT_EQ(rig.say(frame + "AT\r"), "");  // no echo, no commands on line
    ASSERT_EQ(rig.modem.events.size(), 1u);
    EXPECT_EQ(rig.modem.events[0].data, frame + "AT\r");
    rig.events();
    modem_to_dte(&rig.modem, reinterpret_cast<const uint8_t*>("xyz"), 3);
    EXPECT_EQ(rig.take(), "xyz");
}

TEST(BanksimModem, EscapeNeedsTheGuardTimeBeforeAndAfter) {
    struct Case {
        int64_t before_ms;  // silence before "+++"
        const char* after;  // what follows at once
        int64_t after_ms;   // silence after
        bool escapes;
    };
    const Case cases[] = {
        {1100, "", 1000, true},    // the program's 20 ticks before, 40 after
        {1000, "", 1000, true},    // exactly the guard time (S12=50: 1 s)
        {999, "", 2000, false},    // too soon after data
        {1100, "", 999, false},    // not yet
        {1100, "x", 2000, false},  // data after the escape characters
        {1100, "+", 2000, false},  // four are not an escape
    };
    for (const Case& c : cases) {
        ModemRig rig;
        rig.connect();
        rig.say("data");
        rig.events();
        rig.wait(c.before_ms);
        std::string out = rig.say(std::string("+++") + c.after, c.after_ms);
        EXPECT_EQ(out, c.escapes ? "\r\nOK\r\n" : "") << c.before_ms << " " << c.after_ms;
        EXPECT_EQ(rig.modem.mode, c.escapes ? MODEM_ONLINE_COMMAND : MODEM_ONLINE);
        EXPECT_TRUE(modem_connected(&rig.modem));
    }
}

TEST(BanksimModem, EscapedCallIsHeldUntilHookOnOrBackOnLine) {
    ModemRig rig;
    rig.connect();
    rig.wait(1100);
    rig.say("+++", 1000);
    EXPECT_EQ(rig.say("ATO\r"), "ATO\r\r\nCONNECT 9600\r\n");
    EXPECT_EQ(rig.modem.mode, MODEM_ONLINE);
    rig.wait(1100);
    rig.say("+++", 1000);
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_DATA});
    EXPECT_EQ(rig.say("ATH0\r"), "ATH0\r\r\nOK\r\n");
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_HANGUP});
    EXPECT_FALSE(modem_connected(&rig.modem));
    EXPECT_EQ(rig.say("ATO\r"), "ATO\r\r\nNO CARRIER\r\n");
    EXPECT_TRUE(rig.log.has("modem call ended: hung up by command"));
}

TEST(BanksimModem, CallEndsWhenThePortClosesOrTheBankHangsUp) {
    ModemRig rig;
    rig.connect();
    modem_port_closed(&rig.modem, rig.now);
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_HANGUP});
    EXPECT_EQ(rig.modem.mode, MODEM_COMMAND);
    modem_port_opened(&rig.modem, rig.now);
    rig.connect();
    modem_remote_hangup(&rig.modem, rig.now);
    EXPECT_EQ(rig.take(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_HANGUP});
    modem_remote_hangup(&rig.modem, rig.now);  // no call, nothing more
    EXPECT_EQ(rig.take(), "");
}

TEST(BanksimModem, AKeyDuringTheDialAbortsIt) {
    ModemRig rig;
    rig.say("ATE0\r");
    rig.say("ATD123\r", 100);
    EXPECT_EQ(rig.say("A", 500), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.modem.mode, MODEM_COMMAND);
    EXPECT_TRUE(rig.events().empty());
}

TEST(BanksimModem, SlowModemHearsNothingDuringItsResetAndSaysOkAtItsEnd) {
    ModemOptions options;
    options.reset_us = 1500 * MS;
    ModemRig rig(options);
    EXPECT_EQ(rig.say("ATZ\r"), "ATZ\r");
    EXPECT_EQ(modem_deadline(&rig.modem), rig.now + 1500 * MS);
    EXPECT_EQ(rig.say("ATE0\r", 1499), "");  // not heard, not echoed
    rig.wait(1);
    EXPECT_EQ(rig.take(), "\r\nOK\r\n");
    EXPECT_EQ(modem_deadline(&rig.modem), INT64_MAX);
    EXPECT_TRUE(rig.modem.reg.echo);
    EXPECT_EQ(rig.say("ATE0\r"), "ATE0\r\r\nOK\r\n");
}

TEST(BanksimModem, SlowModemGivesEveryResultLate) {
    ModemOptions options;
    options.reply_delay_us = 300 * MS;
    ModemRig rig(options);
    // The echo comes at once, the result later; echo typed meanwhile waits behind it.
    EXPECT_EQ(rig.say("AT\r", 299), "AT\r");
    EXPECT_EQ(rig.say("A"), "");
    rig.wait(1);
    EXPECT_EQ(rig.take(), "\r\nOK\r\nA");
    EXPECT_EQ(rig.say("TE0\r", 300), "TE0\r\r\nOK\r\n");
    // The dial's result: its delay and the reply delay.
    EXPECT_EQ(rig.say("ATD123\r", 200), "");
    rig.wait(299);
    EXPECT_EQ(rig.take(), "");
    rig.wait(1);
    EXPECT_EQ(rig.take(), "\r\nCONNECT 9600\r\n");
}

TEST(BanksimModem, CommandsAndTheirErrors) {
    struct Case {
        const char* sent;
        const char* reply;
    };
    const Case cases[] = {
        {"ATS12=25\r", "\r\nOK\r\n"},
        {"ATS12?\r", "\r\n025\r\n\r\nOK\r\n"},
        {"ats7=30 &d2 l1 m0\r", "\r\nOK\r\n"},
        {"ATY\r", "\r\nERROR\r\n"},
        {"ATE2\r", "\r\nERROR\r\n"},
        {"ATS12=256\r", "\r\nERROR\r\n"},
        {"ATS40=1\r", "\r\nERROR\r\n"},
        {"ATX9\r", "\r\nERROR\r\n"},
        {"AT&Z\r", "\r\nERROR\r\n"},
        {"noise AT\r", "\r\nOK\r\n"},
        {"ATXY\x08\x08X1\r", "\r\nOK\r\n"},  // backspace edits the line
        {"A/", "\r\nOK\r\n"},                // repeats the last line
        {"ATI\r", "\r\nbanksim Hayes modem\r\n\r\nOK\r\n"},
        {"ATA\r", "\r\nNO CARRIER\r\n"},
    };
    ModemRig rig;
    rig.say("ATE0\r");
    for (const Case& c : cases) EXPECT_EQ(rig.say(c.sent), c.reply) << c.sent;
    EXPECT_EQ(rig.modem.reg.s[12], 25);
    EXPECT_EQ(rig.modem.reg.x_level, 1);
    EXPECT_EQ(rig.say("AT" + std::string(MODEM_LINE_MAX + 1, 'E') + "\r"), "\r\nERROR\r\n");
    EXPECT_EQ(rig.say("AT" + std::string(MODEM_LINE_MAX, ' ') + "\r"), "\r\nOK\r\n");
    EXPECT_EQ(rig.say("ATV0\r"), "0\r");
    EXPECT_EQ(rig.say("ATZ\r"), "\r\nOK\r\n");     // words again
    EXPECT_EQ(rig.say("AT\r"), "AT\r\r\nOK\r\n");  // and echo
}

TEST(BanksimModem, WithoutAModemTheLineIsUpWhileThePortIsOpen) {
    ModemOptions options;
    options.manual = true;
    options.dial = OUTCOME_BUSY;  // no dial, no result
    ModemRig rig(options);
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_CONNECT});
    rig.wait(1100);
    EXPECT_EQ(rig.say("+++", 2000), "");
    EXPECT_EQ(rig.say("ATH0\r"), "");
    ASSERT_EQ(rig.modem.events.size(), 1u);
    EXPECT_EQ(rig.modem.events[0].data, "+++ATH0\r");
    rig.events();
    modem_port_closed(&rig.modem, rig.now);
    EXPECT_EQ(rig.events(), std::vector<ModemEventKind>{MODEM_EVENT_HANGUP});
}

TEST(BanksimModem, DialResultNames) {
    DialOutcome outcome = OUTCOME_CONNECT;
    EXPECT_EQ(dial_outcome_from_text("No_Dialtone", &outcome), 0);
    EXPECT_EQ(outcome, OUTCOME_NO_DIALTONE);
    EXPECT_EQ(dial_outcome_from_text("no answer", &outcome), 0);
    EXPECT_EQ(outcome, OUTCOME_NO_ANSWER);
    EXPECT_EQ(dial_outcome_from_text("ring", &outcome), -1);
    EXPECT_EQ(outcome, OUTCOME_NO_ANSWER);
}

}  // namespace
