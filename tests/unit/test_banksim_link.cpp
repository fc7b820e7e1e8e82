// The bank's end of the line protocol: connect, the program's turn, the bank's turn, the
// sequence numbers, retries and giving up, and the faults made on request.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/banksim/banksim_link.h"
#include "test_banksim_support.h"

namespace {

constexpr int64_t MS = 1000;

const std::string ACK_20 = bytes_text({0x01, 0x20, 0x06, 0x03, 0x42, 0x6B});
const std::string NAK_20 = bytes_text({0x01, 0x20, 0x15, 0x03, 0x4F, 0x5B});
const std::string CONNECT_20 = bytes_text({0x01, 0x20, 0x03, 0x59, 0xC1});

std::string ack(uint8_t seq) {
    return control_frame(LINE_ACK, seq);
}
std::string nak(uint8_t seq) {
    return control_frame(LINE_NAK, seq);
}

struct LinkRig {
    BankLink link;
    int64_t now = 5000 * MS;
    LogCatcher log;

    explicit LinkRig(LinkOptions options = {}) {
        link_init(&link, options);
        link_carrier(&link, true, now);
    }
    // Bytes from the program; returns what the bank sends at once.
    std::string send(const std::string& bytes) {
        link_input(&link, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now);
        return take();
    }
    std::string take() {
        std::string out;
        link_take_output(&link, now, &out);
        return out;
    }
    std::string wait(int64_t ms) {
        now += ms * MS;
        link_tick(&link, now);
        return take();
    }
    std::vector<LinkEvent> events() {
        std::vector<LinkEvent> events = std::move(link.events);
        link.events.clear();
        return events;
    }
    // The connect handshake and a one-frame turn numbered 0x21 holding `plain`; the turn
    // is left waiting for the bank's answer.
    void open_turn(const std::string& plain = "LOGON") {
        ASSERT_EQ(send(CONNECT_20), ACK_20);
        ASSERT_EQ(send(data_frame(0x21, plain, true)), "");
        ASSERT_EQ(events().size(), 1u);
    }
    // open_turn, then the bank answers with `answer`; returns the bank's first bytes.
    std::string answer(const std::string& answer_text, const std::string& plain = "LOGON") {
        open_turn(plain);
        link_answer(&link, &answer_text, now);
        return take();
    }
};

TEST(BanksimLink, ConnectFrameIsAcknowledgedAndAGarbledOneAskedForAgain) {
    LinkRig rig;
    std::string garbled = CONNECT_20;
    garbled[4] ^= 0x01;
    EXPECT_EQ(rig.send(garbled), NAK_20);
    EXPECT_EQ(rig.link.phase, LINK_CONNECTING);
    EXPECT_EQ(rig.send(CONNECT_20), ACK_20);
    EXPECT_EQ(rig.send(CONNECT_20), ACK_20);  // our ACK was lost: again
    EXPECT_EQ(rig.link.phase, LINK_RECEIVING);
    EXPECT_EQ(rig.link.expect, 0x21);
}

TEST(BanksimLink, TakesTheProgramsTurnOnceEachFrameAndAnswersGarbleWithNak) {
    LinkRig rig;
    rig.send(CONNECT_20);
    // "A", 0x03 escaped, a raw EOT, and DLE pairs for 0x01 and 0x10.
    const std::string first = std::string("A") + bytes_text({0x10, 0x43}) + "B";
    EXPECT_EQ(rig.send(data_frame(0x21, first, false)), ack(0x21));
    EXPECT_EQ(rig.send(data_frame(0x21, first, false)), ack(0x21));  // a repeat
    std::string garbled = data_frame(0x22, "C", true);
    garbled[3] ^= 0x40;
    EXPECT_EQ(rig.send("noise" + garbled), nak(0x22));
    EXPECT_EQ(rig.send(data_frame(0x22, bytes_text({0x10, 0x41, 0x10, 0x50}), true)), "");
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_TURN);
    EXPECT_EQ(events[0].turn, std::string("A\x03") + "B" + bytes_text({0x01, 0x10}));
    EXPECT_EQ(rig.link.phase, LINK_ANSWERING);
}

TEST(BanksimLink, FramesOfTheBanksTurnAreCutAsTheProgramCutsItsOwn) {
    struct Case {
        std::string plain;
        std::vector<size_t> sizes;  // escaped bytes of each frame
    };
    const Case cases[] = {
        {"", {0}},
        {std::string(128, 'a'), {128}},
        {std::string(129, 'a'), {128, 1}},
        {std::string(127, 'a') + "\x03", {127, 2}},
        {std::string(126, 'a') + "\x03", {128}},
        {std::string(64, '\x10'), {128}},
        {std::string(300, 'a'), {128, 128, 44}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> frames = link_frames_of(c.plain);
        std::vector<size_t> sizes;
        std::string joined;
        for (const std::string& f : frames) {
            sizes.push_back(f.size());
            joined += SeenFrame{0, f, true}.plain();
        }
        EXPECT_EQ(sizes, c.sizes) << c.plain.size();
        EXPECT_EQ(joined, c.plain);
    }
}

TEST(BanksimLink, BanksTurnIsNumberedOnAndWaitsForEachAck) {
    LinkOptions options;
    options.ack_timeout_us = 3000 * MS;
    LinkRig rig(options);
    const std::string answer = std::string(200, 'r');
    const std::vector<SeenFrame> first = frames_in(rig.answer(answer));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].is_ack());
    EXPECT_EQ(first[0].seq, 0x21);
    EXPECT_EQ(first[1].seq, 0x22);
    EXPECT_EQ(first[1].plain(), std::string(128, 'r'));
    EXPECT_FALSE(first[1].has_eot());

    EXPECT_EQ(rig.send(ack(0x21)), "");  // stale: passed over
    EXPECT_EQ(rig.send(nak(0x22)), data_frame(0x22, std::string(128, 'r'), false));
    EXPECT_EQ(rig.wait(2999), "");
    EXPECT_EQ(rig.wait(1), data_frame(0x22, std::string(128, 'r'), false));  // time-out
    const std::vector<SeenFrame> last = frames_in(rig.send(ack(0x22)));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].seq, 0x23);
    EXPECT_TRUE(last[0].has_eot());
    EXPECT_EQ(last[0].plain(), std::string(72, 'r'));
    EXPECT_TRUE(rig.events().empty());
    EXPECT_EQ(rig.send(ack(0x23)), "");
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_DELIVERED);
    EXPECT_EQ(rig.link.phase, LINK_RECEIVING);
    EXPECT_EQ(rig.link.expect, 0x24);
}

TEST(BanksimLink, NakOfTheNextNumberCountsAsAck) {
    LinkRig rig;
    rig.answer(std::string(130, 'r'));
    EXPECT_EQ(frames_in(rig.send(nak(0x23))).at(0).seq, 0x23);
}

TEST(BanksimLink, GivesUpAfterTheLastAttempt) {
    LinkOptions options;
    options.attempts = 3;
    LinkRig rig(options);
    rig.answer("answer");
    EXPECT_NE(rig.wait(3000), "");
    EXPECT_NE(rig.wait(3000), "");
    EXPECT_EQ(rig.wait(3000), "");
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_GAVE_UP);
    EXPECT_EQ(rig.link.phase, LINK_DEAD);
    EXPECT_EQ(rig.send(data_frame(0x23, "x", true)), "");
}

TEST(BanksimLink, ProgramsNextTurnCountsAsAckOfTheBanksLastFrame) {
    LinkRig rig;
    rig.answer("mailbox");  // frame 0x22 with EOT
    EXPECT_EQ(rig.send(data_frame(0x23, "LOGOFF", true)), "");
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_DELIVERED);
    EXPECT_EQ(events[1].kind, LINK_EVENT_TURN);
    EXPECT_EQ(events[1].turn, "LOGOFF");
}

TEST(BanksimLink, ProgramRepeatingTheEndOfItsTurnGetsTheAnswerAgain) {
    LinkRig rig;
    const std::string sent = rig.answer("mailbox");
    EXPECT_EQ(rig.send(data_frame(0x21, "LOGON", true)), sent);
    rig.send(ack(0x22));
    EXPECT_EQ(rig.send(data_frame(0x21, "LOGON", true)), "");  // too late: passed over
}

TEST(BanksimLink, SequenceNumbersWrapFromFFTo20) {
    LinkRig rig;
    EXPECT_EQ(rig.send(data_frame(0xFE, "", false)), ack(0xFE));
    EXPECT_EQ(rig.send(data_frame(0xFF, "LOGON", true)), "");
    rig.events();
    const std::string answer = std::string(200, 'r');
    link_answer(&rig.link, &answer, rig.now);
    const std::vector<SeenFrame> frames = frames_in(rig.take());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].seq, 0xFF);
    EXPECT_TRUE(frames[0].is_ack());
    EXPECT_EQ(frames[1].seq, 0x20);
    EXPECT_EQ(frames_in(rig.send(ack(0x20))).at(0).seq, 0x21);
}

TEST(BanksimLink, TurnaroundAnswersWithTheFirstFrameInPlaceOfTheAck) {
    LinkOptions options;
    options.turnaround = true;
    LinkRig rig(options);
    EXPECT_EQ(rig.answer("mailbox"), data_frame(0x22, "mailbox", true));
}

TEST(BanksimLink, AfterTheLogoffTheBankOnlyAcknowledges) {
    LinkRig rig;
    rig.open_turn("LOGOFF");
    link_answer(&rig.link, nullptr, rig.now);
    EXPECT_EQ(rig.take(), ack(0x21));
    EXPECT_EQ(rig.link.phase, LINK_QUIET);
    EXPECT_EQ(rig.send(data_frame(0x21, "LOGOFF", true)), ack(0x21));
    EXPECT_EQ(rig.send(data_frame(0x22, "more", true)), "");
    EXPECT_EQ(rig.wait(600000), "");  // no time-out either
    EXPECT_TRUE(rig.events().empty());
}

TEST(BanksimLink, SilentProgramMakesTheBankGiveUpButTheConnectFrameMayTakeItsTime) {
    LinkOptions options;
    options.idle_timeout_us = 60000 * MS;
    LinkRig rig(options);
    rig.wait(600000);  // manual dialling: the user takes time
    EXPECT_EQ(rig.link.phase, LINK_CONNECTING);
    rig.send(CONNECT_20);
    rig.wait(59999);
    EXPECT_TRUE(rig.events().empty());
    rig.wait(1);
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_GAVE_UP);
}

TEST(BanksimLink, TurnLongerThanTheBankTakesEndsTheCall) {
    LinkOptions options;
    options.turn_max_bytes = 200;
    LinkRig rig(options);
    rig.send(CONNECT_20);
    EXPECT_EQ(rig.send(data_frame(0x21, std::string(128, 'a'), false)), ack(0x21));
    EXPECT_EQ(rig.send(data_frame(0x22, std::string(73, 'a'), false)), "");
    const std::vector<LinkEvent> events = rig.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, LINK_EVENT_GAVE_UP);
    EXPECT_TRUE(rig.link.turn.size() <= 200);
}

TEST(BanksimLink, CarrierLossForgetsTheCall) {
    LinkRig rig;
    rig.answer("mailbox");
    link_carrier(&rig.link, false, rig.now);
    EXPECT_EQ(rig.link.phase, LINK_DOWN);
    EXPECT_EQ(rig.send(CONNECT_20), "");
    link_carrier(&rig.link, true, rig.now);
    EXPECT_EQ(rig.send(CONNECT_20), ACK_20);
}

// --- Faults --------------------------------------------------------------------------------

LinkOptions with_fault(const char* text) {
    LinkOptions options;
    Fault fault{};
    EXPECT_EQ(fault_parse(text, &fault), 0) << text;
    options.faults.push_back(fault);
    return options;
}

TEST(BanksimFaults, TextsOfFaults) {
    struct Case {
        const char* text;
        int status;
        FaultKind kind = FAULT_CRC;
        int frame = 0;
        int64_t delay_us = 0;
    };
    const Case cases[] = {
        {"crc:3", 0, FAULT_CRC, 3, 0},
        {"repeat:0", 0, FAULT_REPEAT, 0, 0},
        {"ignore-ack:12", 0, FAULT_IGNORE_ACK, 12, 0},
        {"lose-ack:1", 0, FAULT_LOSE_ACK, 1, 0},
        {"nak:2", 0, FAULT_NAK, 2, 0},
        {"late:4:2500", 0, FAULT_LATE, 4, 2500000},
        {"silence:7", 0, FAULT_SILENCE, 7, 0},
        {"late:4", -1},
        {"crc:", -1},
        {"crc:x", -1},
        {"crc:3:1", -1},
        {"crc:-1", -1},
        {"noise:3", -1},
        {"crc", -1},
    };
    for (const Case& c : cases) {
        Fault fault{FAULT_NAK, 99, 99};
        EXPECT_EQ(fault_parse(c.text, &fault), c.status) << c.text;
        if (c.status != 0) {
            EXPECT_EQ(fault.frame, 99) << c.text;
            continue;
        }
        EXPECT_EQ(fault.kind, c.kind) << c.text;
        EXPECT_EQ(fault.frame, c.frame) << c.text;
        EXPECT_EQ(fault.delay_us, c.delay_us) << c.text;
    }
}

TEST(BanksimFaults, WrongCrcOnTheBanksFrameOnlyTheFirstTime) {
    LinkRig rig(with_fault("crc:1"));
    const std::vector<SeenFrame> frames = frames_in(rig.answer("mailbox"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].crc_ok);
    EXPECT_FALSE(frames[1].crc_ok);
    EXPECT_EQ(rig.send(nak(0x22)), data_frame(0x22, "mailbox", true));
}

TEST(BanksimFaults, RepeatedFrame) {
    LinkRig rig(with_fault("repeat:1"));
    const std::string frame = data_frame(0x22, "mailbox", true);
    EXPECT_EQ(rig.answer("mailbox"), ack(0x21) + frame + frame);
    EXPECT_EQ(rig.send(ack(0x22) + ack(0x22)), "");
    EXPECT_EQ(rig.events().size(), 1u);  // delivered once
}

TEST(BanksimFaults, IgnoredAckMakesTheBankSendAgain) {
    LinkRig rig(with_fault("ignore-ack:1"));
    rig.answer(std::string(130, 'r'));
    EXPECT_EQ(rig.send(ack(0x22)), "");
    EXPECT_EQ(frames_in(rig.wait(3000)).at(0).seq, 0x22);
    EXPECT_EQ(frames_in(rig.send(ack(0x22))).at(0).seq, 0x23);
}

TEST(BanksimFaults, LostAckOfTheProgramsFrame) {
    LinkRig rig(with_fault("lose-ack:1"));
    rig.send(CONNECT_20);
    EXPECT_EQ(rig.send(data_frame(0x21, "one", false)), "");
    EXPECT_EQ(rig.send(data_frame(0x21, "one", false)), ack(0x21));
    EXPECT_EQ(rig.send(data_frame(0x22, "two", true)), "");
    EXPECT_EQ(rig.events().at(0).turn, "onetwo");
}

TEST(BanksimFaults, LostAckOfTheEndOfTheTurnLeavesTheAnswerToActAsIt) {
    LinkRig rig(with_fault("lose-ack:1"));
    EXPECT_EQ(rig.answer("mailbox"), data_frame(0x22, "mailbox", true));
    LinkOptions options = with_fault("lose-ack:1");
    options.turnaround = true;
    LinkRig turnaround(options);
    EXPECT_EQ(turnaround.answer("mailbox"), "");  // the first frame is what got lost
    EXPECT_EQ(turnaround.wait(3000), data_frame(0x22, "mailbox", true));
}

TEST(BanksimFaults, NakOfAGoodFrame) {
    LinkRig rig(with_fault("nak:0"));
    EXPECT_EQ(rig.send(CONNECT_20), NAK_20);
    EXPECT_EQ(rig.send(CONNECT_20), ACK_20);
}

TEST(BanksimFaults, LateAnswerHoldsEverythingBack) {
    LinkRig rig(with_fault("late:1:5000"));
    rig.send(CONNECT_20);
    EXPECT_EQ(rig.send(data_frame(0x21, "one", false)), "");
    EXPECT_EQ(link_deadline(&rig.link), rig.now + 5000 * MS);
    EXPECT_EQ(rig.send(data_frame(0x21, "one", false)), "");  // the program repeats
    EXPECT_EQ(rig.wait(4999), "");
    EXPECT_EQ(rig.wait(1), ack(0x21) + ack(0x21));
}

TEST(BanksimFaults, SilenceFromAFrameOn) {
    LinkRig rig(with_fault("silence:2"));
    rig.send(CONNECT_20);
    EXPECT_EQ(rig.send(data_frame(0x21, "one", false)), ack(0x21));
    EXPECT_EQ(rig.send(data_frame(0x22, "two", true)), "");
    EXPECT_EQ(rig.send(data_frame(0x22, "two", true)), "");
    EXPECT_EQ(rig.wait(600000), "");
    EXPECT_TRUE(rig.events().empty());
}

TEST(BanksimFaults, EveryCallHasItsFaultsAgain) {
    LinkRig rig(with_fault("nak:0"));
    EXPECT_EQ(rig.send(CONNECT_20), NAK_20);
    link_carrier(&rig.link, false, rig.now);
    link_carrier(&rig.link, true, rig.now);
    EXPECT_EQ(rig.send(CONNECT_20), NAK_20);
}

}  // namespace
