// Modem dialling against a scripted Hayes modem on the fake clock.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "link/dial1.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "pnl/usr_data.h"
#include "state/face.h"
#include "state/messages.h"
#include "state/questions.h"
#include "state/settings.h"
#include "test_serial_fixture.h"
#include "ui/main_screen.h"

namespace {

const std::string OK = "\r\nOK\r\n";
const std::string STANDARD_INIT_TEXT = "S0=0 S2=43 S6=3 S7=30 S8=2 S12=50BQX2";
const std::string STANDARD_INIT = "AT" + STANDARD_INIT_TEXT + "\r";
const std::string DIAL = "ATD5551234\r";
// Everything a Hayes standard modem gets up to the dial command.
const std::string STANDARD_PREAMBLE = "AT\rATZ\rATE0 V1 L1\r" + STANDARD_INIT + DIAL;

// A Hayes modem on COM1: answers the commands it knows after 2 ticks, the dial command
// with `dial_answer` after `dial_delay` ticks, and "+++" with `escape_answer`.
struct FakeModem {
    std::map<std::string, std::string> answers = {
        {"Z", OK},
        {"E0 V1 L1", OK},
        {"S0=0 S2=43 S6=3 S7=30 S12=50 Q0 X1", OK},
        {"S0=0 S2=43 S6=3 S7=30 S8=2 S12=50BQX2", OK},
        {"S0=0S2=43S6=3S7=30S8=2S12=50BQX4&C1&D2", OK},
    };
    std::map<std::string, long> delays;  // ticks before the answer of a command, else 2
    std::string dial_answer = "\r\nCONNECT 2400\r\n";
    long dial_delay = 100;
    int silent_echo_off = 0;  // how many "E0 V1 L1" go unanswered first
    bool echo = false;        // echoes commands until told "E0"
    std::string escape_answer = OK;
    std::string line;
    int escapes = 0;

    void heard(const std::string& piece) {
        line += piece;
        if (line.size() >= 3 && line.compare(line.size() - 3, 3, "+++") == 0) {
            ++escapes;
            line.clear();
            if (!escape_answer.empty()) scripted_serial_receive(COM1, escape_answer, 2);
            return;
        }
        const size_t end = line.find('\r');
        if (end == std::string::npos) return;
        const std::string command = line.substr(0, end);
        line.erase(0, end + 1);
        if (command.compare(0, 2, "AT") != 0) return;
        const std::string text = command.substr(2);
        const std::string echoed = echo ? command + "\r" : "";
        if (text.compare(0, 2, "E0") == 0) echo = false;
        if (text.size() > 1 && text[0] == 'D') {
            if (!dial_answer.empty()) scripted_serial_receive(COM1, dial_answer, dial_delay);
            return;
        }
        if (text == "E0 V1 L1" && silent_echo_off > 0) {
            --silent_echo_off;
            return;
        }
        const auto known = answers.find(text);
        const auto delay = delays.find(text);
        if (known != answers.end()) {
            scripted_serial_receive(COM1, echoed + known->second,
                                    delay == delays.end() ? 2 : delay->second);
        }
    }
};

class Dial : public ScriptedSerialTest {
protected:
    FakeModem modem;
    DialState dialler;  // the dialler's record of the transfer under test

    void SetUp() override {
        ScriptedSerialTest::SetUp();
        // These cases hold the dial to its written waits.
        setenv("SANDROVA_FIXED_MODEM_WAITS", "1", 1);
        scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
        screen_start(&headless_backend);
        headless_reset();
        settings_init_blank(&settings);
        error_code = ERROR_NONE;
    }
    void TearDown() override {
        release_line(dialler, "COM1");
        unsetenv("SANDROVA_FIXED_MODEM_WAITS");
        screen_stop();
        ScriptedSerialTest::TearDown();
    }

    int dial(const char* type = "Hayes_standard_AT") {
        return dial_connect(dialler, "COM1", type, " 2400", "5551234   ");
    }

    // The tick at which `text` was written the nth time (from 0), or -1.
    static long written_at(const std::string& text, int nth = 0) {
        for (const ScriptedEvent& e : scripted_serial_timeline()) {
            if (e.kind == ScriptedEvent::WRITE && e.bytes == text && nth-- == 0) return e.tick;
        }
        return -1;
    }

    static long closed_at() {
        for (const ScriptedEvent& e : scripted_serial_timeline()) {
            if (e.kind == ScriptedEvent::CLOSE) return e.tick;
        }
        return -1;
    }

    static int count_of(const std::string& haystack, const std::string& needle) {
        int n = 0;
        for (size_t at = haystack.find(needle); at != std::string::npos;
             at = haystack.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }
};

TEST_F(Dial, AnswersToTheDialCommand) {
    struct Case {
        const char* answer;
        int result;
    };
    const Case cases[] = {
        {"\r\nBUSY\r\n", DIAL_BUSY},
        {"\r\nNO ANSWER\r\n", DIAL_NO_ANSWER},
        {"\r\nNO DIALTONE\r\n", DIAL_NO_DIALTONE},
        {"\r\nNO CARRIER\r\n", DIAL_NO_CARRIER},
        {"\r\nCONNECT 2400\r\n", DIAL_CONNECTED},
        {"\r\nRING\r\n", DIAL_MODEM_FAILED},
        {"\r\nERROR\r\n", DIAL_MODEM_FAILED},
        {"\r\nNO SUCH\r\n", DIAL_MODEM_FAILED},
        {"", DIAL_MODEM_FAILED},  // silence
    };
    for (const Case& c : cases) {
        scripted_serial_reset();
        scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
        modem.dial_answer = c.answer;
        EXPECT_EQ(dial(), c.result) << c.answer;
        const bool connected = c.result == DIAL_CONNECTED;
        // A failed dial restores the modem and closes the port.
        EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + (connected ? "" : "ATE1\r"))
            << c.answer;
        EXPECT_EQ(scripted_serial_is_open(COM1), connected) << c.answer;
        EXPECT_EQ(port_buffers(COM1) != nullptr, connected) << c.answer;
        EXPECT_EQ(current_modem_context() != nullptr, connected) << c.answer;
        if (!connected) {
            EXPECT_GE(closed_at() - written_at("E1"), 10) << c.answer;
        }
        release_line(dialler, "COM1");
    }
}

TEST(DialErrorCode, EachFailedDialHasItsOwnCode) {
    const std::map<int, ErrorCode> codes = {
        {DIAL_BUSY, ERROR_DIAL_BUSY},
        {DIAL_NO_ANSWER, ERROR_DIAL_NO_ANSWER},
        {DIAL_NO_DIALTONE, ERROR_DIAL_NO_DIALTONE},
        {DIAL_NO_CARRIER, ERROR_DIAL_NO_CARRIER},
        {DIAL_MODEM_FAILED, ERROR_DIAL_MODEM},
        {DIAL_PORT_FAILED, ERROR_DIAL_PORT},
        {DIAL_CANCELLED, ERROR_DIAL_CANCELLED},
    };
    for (const auto& [result, code] : codes) EXPECT_EQ(dial_error_code(result), code) << result;
}

TEST_F(Dial, SilenceIsGivenAbout66Seconds) {
    modem.dial_answer = "";
    EXPECT_EQ(dial(), DIAL_MODEM_FAILED);
    EXPECT_EQ(written_at("E1") - written_at("D5551234"), 120 * 10);
}

TEST_F(Dial, CommandsAreSpacedAsTheModemNeeds) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    const long at = written_at("AT");
    EXPECT_EQ(written_at("Z") - at, 80);
    EXPECT_EQ(written_at("E0 V1 L1") - written_at("Z"), 80);
    // 40 ticks, then three reply attempts of 18 ticks (the reply is shorter than asked).
    EXPECT_EQ(written_at(STANDARD_INIT_TEXT) - written_at("E0 V1 L1"), 40 + 3 * 18);
    const SerialConfig& c = scripted_serial_config(COM1);
    EXPECT_EQ(c.speed, 2400);
    EXPECT_EQ(c.parity, 0);
    EXPECT_EQ(c.data_bits, 8);
    EXPECT_EQ(c.stop_bits, 1);
    EXPECT_FALSE(c.honour_xon_xoff || c.send_xon_xoff || c.cts_handshake);
}

TEST_F(Dial, EchoOffAnsweredOnlyAtTheThirdAttempt) {
    modem.silent_echo_off = 2;
    EXPECT_EQ(dial(), DIAL_CONNECTED);
    EXPECT_EQ(count_of(scripted_serial_written(COM1), "ATE0 V1 L1\r"), 3);
}

TEST_F(Dial, EchoingModemPassesOnItsLastFourBytes) {
    modem.echo = true;
    EXPECT_EQ(dial(), DIAL_CONNECTED);
}

TEST_F(Dial, ModemThatNeverAnswersFailsAfterFiveAttempts) {
    modem.silent_echo_off = 5;
    EXPECT_EQ(dial(), DIAL_MODEM_FAILED);
    const std::string written = scripted_serial_written(COM1);
    EXPECT_EQ(count_of(written, "ATE0 V1 L1\r"), 5);
    EXPECT_EQ(count_of(written, "ATD"), 0);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
}

TEST_F(Dial, RefusedInitialisationFails) {
    modem.answers[STANDARD_INIT_TEXT] = "\r\nERROR\r\n";
    EXPECT_EQ(dial(), DIAL_MODEM_FAILED);
    EXPECT_EQ(count_of(scripted_serial_written(COM1), "ATD"), 0);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
}

TEST_F(Dial, EachHayesTypeHasItsInitialisationAndRestore) {
    struct Case {
        const char* type;
        std::string init;
        std::string restore;
    };
    const Case cases[] = {
        {"Hayes_minimal_AT", "ATS0=0 S2=43 S6=3 S7=30 S12=50 Q0 X1\r", "ATE1\r"},
        {"hayes_standard_at   ", STANDARD_INIT, "ATE1\r"},
        {"Hayes_utökad_AT"_cp, "ATS0=0S2=43S6=3S7=30S8=2S12=50BQX4&C1&D2\r", "ATZ\r"},
    };
    modem.dial_answer = "\r\nBUSY\r\n";
    for (const Case& c : cases) {
        scripted_serial_reset();
        scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
        EXPECT_EQ(dial(c.type), DIAL_BUSY) << c.type;
        EXPECT_EQ(scripted_serial_written(COM1),
                  "AT\rATZ\rATE0 V1 L1\r" + c.init + DIAL + c.restore)
            << c.type;
    }
}

TEST_F(Dial, ManualDiallingOpensAndSetsThePortOnly) {
    EXPECT_EQ(dial("manuell_uppringning"), DIAL_MANUAL);
    EXPECT_TRUE(scripted_serial_is_open(COM1));
    EXPECT_EQ(scripted_serial_config(COM1).speed, 2400);
    EXPECT_EQ(scripted_serial_written(COM1), "");
    // The hang-up of a manual line sends nothing either.
    EXPECT_EQ(release_line(dialler, "COM1"), 0);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
    EXPECT_EQ(scripted_serial_written(COM1), "");
}

TEST_F(Dial, DatexDialsWithoutInitialisation) {
    EXPECT_EQ(dial("DATEX"), DIAL_CONNECTED);
    EXPECT_EQ(scripted_serial_written(COM1), DIAL);
    EXPECT_EQ(current_modem_context()->reply_wait, 18);
}

TEST_F(Dial, PortFailuresAndSettingsOutsideTheOfferedValues) {
    struct Case {
        const char* port;
        const char* type;
        const char* speed;
        int result;
    };
    const Case cases[] = {
        {"COM5", "Hayes_standard_AT", "2400", DIAL_PORT_FAILED},
        {"LPT", "Hayes_standard_AT", "2400", DIAL_PORT_FAILED},
        {"COM1", "Hayes_standard_AT", "19200", DIAL_PORT_FAILED},
        {"COM1", "Hayes_standard_AT", "", DIAL_PORT_FAILED},
        {"COM1", "Hayes_AT", "2400", DIAL_MODEM_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dial_connect(dialler, c.port, c.type, c.speed, "5551234"), c.result) << c.port;
        EXPECT_TRUE(scripted_serial_timeline().empty()) << c.port;
    }
    scripted_serial_set_missing(COM1, true);
    EXPECT_EQ(dial(), DIAL_PORT_FAILED);
    EXPECT_EQ(port_buffers(COM1), nullptr);
    EXPECT_EQ(scripted_serial_written(COM1), "");
}

// Keys typed once `command` has gone to the modem.
void type_after(FakeModem* modem, const char* command, std::vector<int> keys) {
    scripted_serial_on_write([=](int, const std::string& piece) {
        modem->heard(piece);
        if (piece != command) return;
        for (const int key : keys) headless_push_key(key);
    });
}

TEST_F(Dial, EscDuringTheWaitCancelsAtTheNextPoll) {
    type_after(&modem, "D5551234", {'x', INPUT_ESC});
    EXPECT_EQ(dial(), DIAL_CANCELLED);
    EXPECT_LE(written_at("E1") - written_at("D5551234"), WAIT_SLICE_TICKS);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
    EXPECT_FALSE(screen_input_pending());
}

// The written waits of the modem's commands heed the cancel as the waits for its answers
// do: Esc in the reset's wait of 80 ticks ends the dial within one slice, not after it.
TEST_F(Dial, EscDuringAFixedCommandWaitEndsTheDialWithinASlice) {
    type_after(&modem, "Z", {INPUT_ESC});
    EXPECT_EQ(dial(), DIAL_CANCELLED);
    EXPECT_EQ(written_at("D5551234"), -1);
    EXPECT_EQ(written_at("E0 V1 L1"), -1);
    EXPECT_LE(written_at("E1") - written_at("Z"), WAIT_SLICE_TICKS);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
}

TEST_F(Dial, RightMouseButtonCancelsToo) {
    headless_push_click(INPUT_MOUSE_RIGHT, 3, 4);
    EXPECT_EQ(dial(), DIAL_CANCELLED);
}

TEST(CancelRequested, TakesEveryPendingEvent) {
    screen_start(&headless_backend);
    headless_reset();
    EXPECT_EQ(cancel_requested(), 0);
    headless_push_text("ab");
    EXPECT_EQ(cancel_requested(), 0);
    EXPECT_FALSE(screen_input_pending());
    headless_push_key('a');
    headless_push_key(INPUT_ESC);
    headless_push_key('b');
    EXPECT_EQ(cancel_requested(), -1);
    EXPECT_FALSE(screen_input_pending());
    headless_push_click(INPUT_MOUSE_LEFT, 1, 1);
    EXPECT_EQ(cancel_requested(), 0);
    screen_stop();
}

TEST_F(Dial, ReleaseGivesUpWaitingForQuietAfterTenChecks) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    // The bank keeps sending: a byte every 4 ticks for the next 200 ticks.
    for (long t = 0; t < 200; t += 4) scripted_serial_receive(COM1, "x", t);
    const long start = port_ticks();
    EXPECT_EQ(release_line(dialler, "COM1"), 0);
    EXPECT_EQ(written_at("E1") - start, 10 * 9);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
    EXPECT_EQ(current_modem_context(), nullptr);
}

TEST_F(Dial, ReleaseOfAQuietLineHangsUpAfterOneCheck) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    const long start = port_ticks();
    EXPECT_EQ(release_line(dialler, "COM1"), 0);
    EXPECT_EQ(written_at("E1") - start, 9);
    // Without carrier there is nothing to drop or escape from.
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + "ATE1\r");
}

TEST_F(Dial, CarrierStayingAfterTheDtrDropIsEscapedAndHungUp) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    scripted_serial_set_modem_status(COM1, MODEM_DCD | MODEM_CTS | MODEM_DSR);
    int bank = 0;
    scripted_serial_on_write([&](int, const std::string& piece) {
        if (piece == "+++" && ++bank == 1) return;  // the first escape is not answered
        modem.heard(piece);
    });
    const long start = port_ticks();
    release_line(dialler, "COM1");

    // DTR and RTS dropped for 9 ticks, then raised again for 9 more.
    std::vector<const ScriptedEvent*> lines;
    for (const ScriptedEvent& e : scripted_serial_timeline()) {
        if (e.kind == ScriptedEvent::LINES && e.tick >= start) lines.push_back(&e);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0]->value, 0);
    EXPECT_EQ(lines[1]->value, MCR_DTR | MCR_RTS);
    EXPECT_EQ(lines[1]->tick - lines[0]->tick, 9);

    // Two escapes, each with 20 ticks of silence before and 40 after; then "H0" and the
    // restore command.
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + "++++++ATH0\rATE1\r");
    const long first = written_at("+++", 0);
    const long second = written_at("+++", 1);
    EXPECT_EQ(first - lines[1]->tick, 9 + 20);
    EXPECT_EQ(second - first, 40 + 3 * 18 + 20);
    EXPECT_GE(written_at("H0") - second, 40);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
}

TEST_F(Dial, CarrierFallingWithDtrNeedsNoEscape) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    scripted_serial_set_modem_status(COM1, MODEM_DCD | MODEM_CTS | MODEM_DSR);
    scripted_serial_on_lines([](int port, bool dtr, bool) {
        if (!dtr) scripted_serial_set_modem_status(port, MODEM_CTS | MODEM_DSR);
    });
    release_line(dialler, "COM1");
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + "ATE1\r");
}

TEST_F(Dial, EscapeWithoutAnswerTriesThreeTimes) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    modem.escape_answer = "";
    scripted_serial_set_modem_status(COM1, MODEM_DCD);
    EXPECT_EQ(modem_escape(COM1), -1);
    EXPECT_EQ(modem.escapes, 3);
    modem.escape_answer = OK;
    EXPECT_EQ(modem_escape(COM1), 0);
    EXPECT_EQ(modem.escapes, 4);
}

TEST_F(Dial, DropDtrNeedsAnOpenPortWithDtrOn) {
    EXPECT_EQ(drop_dtr(COM1), -1);  // not open
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    ASSERT_EQ(port_set_modem_control(COM1, MCR_RTS | MCR_OUT2), 0);
    const size_t events = scripted_serial_timeline().size();
    EXPECT_EQ(drop_dtr(COM1), -1);
    EXPECT_EQ(scripted_serial_timeline().size(), events);
    ASSERT_EQ(port_set_modem_control(COM1, MCR_DTR | MCR_RTS | MCR_OUT2), 0);
    EXPECT_EQ(drop_dtr(COM1), 0);
    int mcr = 0;
    port_get_modem_control(COM1, &mcr);
    EXPECT_EQ(mcr, MCR_DTR | MCR_RTS | MCR_OUT2);
    EXPECT_EQ(drop_dtr(5), -1);
}

// The dial as it runs by default: each wait ends once the modem's answer is there.
class DialOnTheAnswers : public Dial {
protected:
    void SetUp() override {
        Dial::SetUp();
        unsetenv("SANDROVA_FIXED_MODEM_WAITS");
    }
};

TEST(ModemFinalResult, TheLinesThatEndACommand) {
    struct Case {
        const char* line;
        bool final;
    };
    const Case cases[] = {
        {"OK", true},          {"CONNECT", true},    {"CONNECT 9600/REL", true},
        {"ERROR", true},       {"NO CARRIER", true}, {"BUSY", true},
        {"NO DIALTONE", true}, {"NO ANSWER", true},  {"0", true},
        {"10", true},          {"2", false},         {"RING", false},
        {"OKAY", false},       {"ATZ", false},       {"ATE0 V1 L1", false},
        {"043", false},        {"NO", false},        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modem_final_result(c.line, static_cast<int>(std::strlen(c.line))), c.final)
            << c.line;
    }
}

TEST_F(DialOnTheAnswers, EachWaitEndsOnceTheAnswerIsWholeAndTheLineQuiet) {
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    const long connected = port_ticks();
    // The same bytes in the same order as with the written waits.
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE);
    // The modem answers 2 ticks after each command; the line is then quiet for 2 ticks.
    // "AT" alone gets no answer from this modem: its wait keeps its written 80 ticks.
    EXPECT_EQ(written_at("Z") - written_at("AT"), 80);
    for (const std::string& command : {std::string("Z"), std::string("E0 V1 L1")}) {
        const std::string next = command == "Z" ? "E0 V1 L1" : STANDARD_INIT_TEXT;
        EXPECT_GE(written_at(next) - written_at(command), 2) << command;
        EXPECT_LE(written_at(next) - written_at(command), 5) << command;
    }
    EXPECT_LE(written_at("D5551234") - written_at(STANDARD_INIT_TEXT), 5);
    // CONNECT arrives 100 ticks after the dial command, not at a poll 10 ticks apart.
    EXPECT_GE(connected - written_at("D5551234"), 100);
    EXPECT_LE(connected - written_at("D5551234"), 103);
}

TEST_F(DialOnTheAnswers, LateAnswersAreStillTaken) {
    modem.delays["Z"] = 70;                 // a slow reset, inside its 80 ticks
    modem.delays["E0 V1 L1"] = 60;          // after its 40 ticks, in the second reply poll
    modem.delays[STANDARD_INIT_TEXT] = 30;  // after its 20 ticks, in the first reply poll
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE);
    EXPECT_LE(written_at("E0 V1 L1") - written_at("Z"), 70 + 3);
    EXPECT_LE(written_at(STANDARD_INIT_TEXT) - written_at("E0 V1 L1"), 60 + 3);
    EXPECT_LE(written_at("D5551234") - written_at(STANDARD_INIT_TEXT), 30 + 3);
}

TEST_F(DialOnTheAnswers, MissingAnswersStillFailAfterTheWrittenWaits) {
    modem.silent_echo_off = 5;
    EXPECT_EQ(dial(), DIAL_MODEM_FAILED);
    EXPECT_EQ(count_of(scripted_serial_written(COM1), "ATE0 V1 L1\r"), 5);
    // Five attempts of 40 ticks and three reply polls of 18 each, then the 10 ticks after
    // the restore command.
    EXPECT_EQ(closed_at() - written_at("E0 V1 L1"), 5 * (40 + 3 * 18) + 10);
    EXPECT_FALSE(scripted_serial_is_open(COM1));

    scripted_serial_reset();
    scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
    modem.silent_echo_off = 0;
    modem.dial_answer = "";
    EXPECT_EQ(dial(), DIAL_MODEM_FAILED);
    EXPECT_EQ(written_at("E1") - written_at("D5551234"), 120 * 10);
}

TEST_F(DialOnTheAnswers, TheHangUpEndsWithTheModemsAnswers) {
    modem.answers["E1"] = OK;
    modem.answers["H0"] = OK;
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    // The bank has hung up: the rings settle after one check of 2 ticks, not 9, and the
    // restore ends with its OK 2 ticks later.
    scripted_serial_receive(COM1, "\r\nNO CARRIER\r\n", 0);
    long start = port_ticks();
    release_line(dialler, "COM1");
    EXPECT_EQ(written_at("E1") - start, 2);
    EXPECT_EQ(closed_at() - written_at("E1"), 2);
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + "ATE1\r");

    // A carrier that stays, with empty rings (nothing to settle): the escape keeps its guard
    // times, "H0" ends with its answer.
    scripted_serial_reset();
    scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
    ASSERT_EQ(dial(), DIAL_CONNECTED);
    scripted_serial_set_modem_status(COM1, MODEM_DCD | MODEM_CTS | MODEM_DSR);
    start = port_ticks();
    release_line(dialler, "COM1");
    EXPECT_EQ(scripted_serial_written(COM1), STANDARD_PREAMBLE + "+++ATH0\rATE1\r");
    EXPECT_EQ(written_at("+++") - start, 9 + 9 + 20);
    EXPECT_EQ(written_at("E1") - written_at("H0"), 2);
    EXPECT_EQ(closed_at() - written_at("E1"), 2);
}

TEST_F(DialOnTheAnswers, TheClockInTheTitleLineRunsDuringTheDial) {
    screen_show_first();
    std::vector<std::string> clocks;
    scripted_serial_on_write([&](int, const std::string& piece) {
        char row[SCREEN_COLUMNS + 1];
        headless_row_text(0, row);
        if (piece == "AT") clocks.emplace_back(row + 1, 8);  // each command's start
        modem.heard(piece);
    });
    const int result = dial();
    scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
    ASSERT_EQ(result, DIAL_CONNECTED);
    ASSERT_EQ(clocks.size(), 5u);
    EXPECT_EQ(clocks.front(), "10:00:00");
    // The dial command went out after the 80 ticks of "AT"; its answer came 100 ticks later.
    EXPECT_EQ(clocks.back(), "10:00:04");
    // At the end of the 100 ticks (10.5 s into the dial) it shows no more than a second
    // and a half behind.
    char row[SCREEN_COLUMNS + 1];
    headless_row_text(0, row);
    EXPECT_GE(std::string(row + 1, 8), "10:00:09");
}

// The key the user presses while the prompt waits.
int key_pressed_while_waiting = 0;

void press_key_while_waiting() {
    headless_push_key(key_pressed_while_waiting);
}

void fail_on_exhausted_input() {
    ADD_FAILURE() << "the program waited for input that was never queued";
    std::abort();
}

bool screen_shows(const char* text) {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        char cells[SCREEN_COLUMNS + 1];
        headless_row_text(row, cells);
        cells[SCREEN_COLUMNS] = '\0';
        if (std::strstr(cells, text)) return true;
    }
    return false;
}

TEST_F(Dial, ManualPromptReportsTheConnectionOrTheCancel) {
    std::memcpy(settings.telefonnummer, "08-123 456", 10);
    struct Case {
        int key;
        int result;
        int16_t code;
    };
    const Case cases[] = {{'x', 0, 0},
                          {INPUT_ENTER, 0, 0},
                          {INPUT_MOUSE_LEFT, 0, 0},
                          {INPUT_ESC, -1, 106},
                          {INPUT_MOUSE_RIGHT, -1, 106}};
    headless_set_exhausted_handler(press_key_while_waiting);
    for (const Case& c : cases) {
        error_code = ERROR_NONE;
        clear_output_window();
        show_message_line("");
        // An Esc typed ahead is thrown away; only the key pressed at the prompt counts.
        headless_push_key(INPUT_ESC);
        key_pressed_while_waiting = c.key;
        EXPECT_EQ(manual_dial_prompt(), c.result) << c.key;
        EXPECT_EQ(error_code, c.code) << c.key;
        EXPECT_TRUE(screen_shows("Slå telefonnummer 08-123 456"_cp)) << c.key;
        EXPECT_EQ(screen_shows("Vänta ....."_cp), c.result == 0) << c.key;
    }
    headless_set_exhausted_handler(fail_on_exhausted_input);
}

}  // namespace
