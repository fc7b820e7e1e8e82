// The serial port layer on the scripted device and the fake clock.
#include <cstring>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "state/line_trace.h"
#include "test_serial_fixture.h"

namespace {

constexpr int64_t DAY_US = 86400LL * 1000000;

LineParameters line_8n1(int16_t speed) {
    return LineParameters{speed, 0, 8, 1, 0, 0, 0, 0, 0, 255};
}

using PortOpen = ScriptedSerialTest;
using PortLine = ScriptedSerialTest;
using PortBytes = ScriptedSerialTest;
using PortWait = ScriptedSerialTest;
using ModemCommand = ScriptedSerialTest;

TEST_F(PortOpen, BadArgumentsChangeNothing) {
    struct Case {
        int port, rx, tx, irq, status;
    };
    const Case cases[] = {
        {0, 256, 256, 0, 2}, {9, 256, 256, 0, 2},   {1, 7, 256, 0, 114},
        {1, 256, 7, 0, 124}, {1, 256, 256, 8, 134}, {1, 256, 256, -1, 134},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port_open(c.port, c.rx, c.tx, c.irq, 0), c.status) << c.port << " " << c.rx;
        EXPECT_EQ(port_buffers(1), nullptr);
    }
    EXPECT_TRUE(scripted_serial_timeline().empty());
}

TEST_F(PortOpen, OpensWithLinesRaisedAndClosesWithThemLowered) {
    ASSERT_EQ(port_open(COM2, 256, 256, 0, 0), 0);
    EXPECT_NE(port_buffers(COM2), nullptr);
    EXPECT_TRUE(scripted_serial_is_open(COM2));
    int mcr = 0;
    ASSERT_EQ(port_get_modem_control(COM2, &mcr), 0);
    EXPECT_EQ(mcr, MCR_DTR | MCR_RTS | MCR_OUT2);
    ASSERT_EQ(port_close(COM2), 0);
    EXPECT_EQ(port_buffers(COM2), nullptr);
    EXPECT_FALSE(scripted_serial_is_open(COM2));
    const auto& events = scripted_serial_timeline();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1].kind, ScriptedEvent::LINES);
    EXPECT_EQ(events[1].value, MCR_DTR | MCR_RTS);
    EXPECT_EQ(events[events.size() - 2].kind, ScriptedEvent::LINES);
    EXPECT_EQ(events[events.size() - 2].value, 0);
    EXPECT_EQ(port_close(COM2), 3);
}

TEST_F(PortOpen, ReopeningAPortNeverClosedStartsAfresh) {
    ASSERT_EQ(port_open(COM1, 16, 16, 0, 0), 0);
    scripted_serial_receive(COM1, "old");
    wait_ticks(1);
    ASSERT_EQ(port_open(COM1, 64, 32, 0, 0), 0);
    EXPECT_NE(port_buffers(COM1), nullptr);
    // The driver runs on the new block: nothing of the old rings is left, and the new
    // ring sizes hold.
    int waiting = -1;
    int errors = 0;
    ASSERT_EQ(port_input_status(COM1, &waiting, &errors), 0);
    EXPECT_EQ(waiting, 0);
    scripted_serial_hold_output(COM1, true);
    int accepted = 0;
    EXPECT_EQ(port_write(COM1, 40, std::string(40, 'x').data(), &accepted), 7);
    EXPECT_EQ(accepted, 32);
}

TEST_F(PortOpen, FailingDriverOpenFreesTheBlock) {
    scripted_serial_set_missing(COM3, true);
    EXPECT_EQ(port_open(COM3, 256, 256, 0, 0), 4);
    EXPECT_EQ(port_buffers(COM3), nullptr);
}

TEST_F(PortLine, SetAndGetRoundTrip) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    const LineParameters wanted{19200, 2, 7, 2, 1, 1, 0, 0, 1, 100};
    ASSERT_EQ(port_set_line(COM1, &wanted), 0);
    LineParameters got{};
    ASSERT_EQ(port_get_line(COM1, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &wanted, sizeof got), 0);
    const SerialConfig& c = scripted_serial_config(COM1);
    EXPECT_EQ(c.speed, 19200);
    EXPECT_EQ(c.parity, 2);
    EXPECT_EQ(c.data_bits, 7);
    EXPECT_EQ(c.stop_bits, 2);
    EXPECT_TRUE(c.honour_xon_xoff);
    EXPECT_TRUE(c.send_xon_xoff);
    EXPECT_TRUE(c.cts_handshake);
}

TEST_F(PortLine, FirstFieldOutOfRangeGivesItsStatusAndChangesNothing) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    LineParameters base = line_8n1(2400);
    ASSERT_EQ(port_set_line(COM1, &base), 0);
    struct Case {
        int16_t LineParameters::*field;
        int16_t value;
        int status;
    };
    const Case cases[] = {
        {&LineParameters::speed, 38400 - 65536, 14},
        {&LineParameters::speed, 1000, 14},
        {&LineParameters::parity, 3, 24},
        {&LineParameters::data_bits, 4, 34},
        {&LineParameters::data_bits, 9, 34},
        {&LineParameters::stop_bits, 0, 44},
        {&LineParameters::honour_xon_xoff, 2, 54},
        {&LineParameters::send_xon_xoff, -1, 64},
        {&LineParameters::strip_bit7, 2, 74},
        {&LineParameters::force_bit7, 2, 84},
        {&LineParameters::cts_handshake, 2, 94},
        {&LineParameters::break_length, 0, 104},
        {&LineParameters::break_length, 256, 104},
    };
    for (const Case& c : cases) {
        LineParameters p = line_8n1(9600);
        p.break_length = 0;  // a later field out of range as well: the first one decides
        p.*c.field = c.value;
        EXPECT_EQ(port_set_line(COM1, &p), c.status) << c.status;
        EXPECT_EQ(scripted_serial_config(COM1).speed, 2400);
    }
}

TEST_F(PortLine, ClosedPortReportsTheDriverStatus) {
    const LineParameters p = line_8n1(2400);
    EXPECT_EQ(port_set_line(COM1, &p), 3);
    LineParameters got{};
    EXPECT_EQ(port_get_line(COM1, &got), 3);
}

TEST_F(PortBytes, WriteOnPortNotOpenAcceptsNothing) {
    int accepted = -1;
    EXPECT_EQ(port_write(COM1, 3, "abc", &accepted), 3);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(port_write(9, 3, "abc", &accepted), 2);
    EXPECT_EQ(accepted, 0);
}

TEST_F(PortBytes, ReadOnPortNotOpenReadsNothing) {
    uint8_t buffer[8] = {};
    int read = -1;
    int waiting = -1;
    int errors = -1;
    EXPECT_EQ(port_read(COM1, 8, buffer, &read, &waiting, &errors), 3);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(port_read(9, 8, buffer, &read, &waiting, &errors), 2);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(waiting, 0);
}

TEST_F(PortBytes, BytesBothWaysWithBit7Rules) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    int accepted = 0;
    ASSERT_EQ(port_write(COM1, 3, "\x01\x83Z", &accepted), 0);
    EXPECT_EQ(accepted, 3);
    LineParameters p = line_8n1(2400);
    p.strip_bit7 = 1;
    ASSERT_EQ(port_set_line(COM1, &p), 0);
    ASSERT_EQ(port_write(COM1, 2, "\xC1\x42", &accepted), 0);
    p.strip_bit7 = 0;
    p.force_bit7 = 1;
    ASSERT_EQ(port_set_line(COM1, &p), 0);
    ASSERT_EQ(port_write(COM1, 2, "\x41\x00", &accepted), 0);
    EXPECT_EQ(scripted_serial_written(COM1), bytes({0x01, 0x83, 'Z', 0x41, 0x42, 0xC1, 0x80}));

    p.force_bit7 = 0;
    p.strip_bit7 = 1;
    ASSERT_EQ(port_set_line(COM1, &p), 0);
    scripted_serial_receive(COM1, bytes({0xC1, 0x00, 0x42}));
    char buffer[8] = {};
    int read = 0;
    int waiting = 0;
    int errors = 0;
    ASSERT_EQ(port_read(COM1, 8, buffer, &read, &waiting, &errors), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(read)), bytes({0x41, 0x00, 0x42}));
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(port_read(COM1, 8, buffer, &read, &waiting, &errors), 10);
    EXPECT_EQ(read, 0);
}

TEST_F(PortBytes, FullTransmitRingTakesWhatFitsAndSendsItLater) {
    ASSERT_EQ(port_open(COM1, 8, 8, 0, 0), 0);
    scripted_serial_hold_output(COM1, true);
    int accepted = 0;
    EXPECT_EQ(port_write(COM1, 20, "abcdefghijklmnopqrst", &accepted), 7);
    EXPECT_EQ(accepted, 8);
    int pending = 0;
    ASSERT_EQ(port_output_pending(COM1, &pending), 0);
    EXPECT_EQ(pending, 8);
    scripted_serial_hold_output(COM1, false);
    wait_ticks(1);
    ASSERT_EQ(port_output_pending(COM1, &pending), 0);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(scripted_serial_written(COM1), "abcdefgh");
}

TEST_F(PortBytes, SmallReceiveRingLosesNothing) {
    ASSERT_EQ(port_open(COM1, 8, 8, 0, 0), 0);
    const std::string sent = "0123456789ABCDEFGHIJ";
    scripted_serial_receive(COM1, sent);
    std::string got;
    for (int guard = 0; guard < 10 && got.size() < sent.size(); ++guard) {
        char buffer[5];
        int read = 0;
        int waiting = 0;
        int errors = 0;
        port_read(COM1, 5, buffer, &read, &waiting, &errors);
        got.append(buffer, static_cast<size_t>(read));
        EXPECT_LE(waiting, 8);
    }
    EXPECT_EQ(got, sent);
}

TEST_F(PortBytes, ReadCharAndInputStatus) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    uint8_t ch = 0xAA;
    int waiting = -1;
    int errors = -1;
    EXPECT_EQ(port_read_char(COM1, &ch, &waiting, &errors), 10);
    EXPECT_EQ(ch, 0);
    scripted_serial_receive(COM1, "\xF0Q", 0, 0x40);
    ASSERT_EQ(port_input_status(COM1, &waiting, &errors), 0);
    EXPECT_EQ(waiting, 2);
    EXPECT_EQ(errors, 0x40);
    ASSERT_EQ(port_read_char(COM1, &ch, &waiting, &errors), 0);
    EXPECT_EQ(ch, 0xF0);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(errors, 0);  // cleared by the read before
}

TEST_F(PortBytes, DiscardDropsWhatArrivedNotWhatIsOnItsWay) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    scripted_serial_receive(COM1, "stale");
    scripted_serial_receive(COM1, "fresh", 5);
    wait_ticks(1);
    ASSERT_EQ(port_discard_input(COM1), 0);
    wait_ticks(5);
    char buffer[16];
    int read = 0;
    int waiting = 0;
    int errors = 0;
    ASSERT_EQ(port_read(COM1, 16, buffer, &read, &waiting, &errors), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(read)), "fresh");
    EXPECT_EQ(port_discard_output(COM1), 0);
    EXPECT_EQ(port_discard_input(COM4), 3);
}

TEST_F(PortBytes, LineStatusReportsCarrierAndLeavesTheLines) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    scripted_serial_set_modem_status(COM1, MODEM_DCD | MODEM_CTS | MODEM_DSR);
    int line = 0;
    int modem = 0;
    const int word = port_line_status(COM1, &line, &modem);
    EXPECT_EQ(modem & 0xF0, MODEM_DCD | MODEM_CTS | MODEM_DSR);
    EXPECT_EQ(line & 0x60, 0x60);  // transmitter empty
    EXPECT_EQ(word, line * 256 + modem);
    int mcr = 0;
    ASSERT_EQ(port_get_modem_control(COM1, &mcr), 0);
    EXPECT_EQ(mcr, MCR_DTR | MCR_RTS | MCR_OUT2);
    port_line_status(COM1, &line, &modem);
    EXPECT_EQ(modem & 0x0F, 0);  // nothing changed since the last look
    EXPECT_EQ(port_line_status(COM2, &line, &modem) & 0xFF, 0);  // not open: no carrier
}

TEST_F(PortBytes, BreakHasTheSetLength) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    LineParameters p = line_8n1(2400);
    p.break_length = 120;
    ASSERT_EQ(port_set_line(COM1, &p), 0);
    SerialRegisters regs;
    regs.ax = COM1 << 8 | 6;
    regs.bx = 4;
    EXPECT_EQ(serial_dispatch(&regs), 0);
    const ScriptedEvent& e = scripted_serial_timeline().back();
    EXPECT_EQ(e.kind, ScriptedEvent::BREAK);
    EXPECT_EQ(e.value, 120);
}

TEST_F(PortWait, WaitTicksPassesExactlyThatManyTicks) {
    for (int n : {1, 6, 18, 80}) {
        const long start = bios_ticks();
        EXPECT_EQ(wait_ticks(n), n);
        EXPECT_EQ(bios_ticks() - start, n);
    }
    EXPECT_EQ(wait_ticks(0), 0);
}

TEST_F(PortWait, WaitTicksAcrossMidnightTakesTheTicksNotADay) {
    bios_fake_clock_set(local_epoch(23, 59, 59), 500000);
    const int64_t before = bios_now_us();
    EXPECT_EQ(wait_ticks(36), 36);
    const int64_t slept = bios_now_us() - before;
    EXPECT_GE(slept, 35 * DAY_US / TICKS_PER_DAY);
    EXPECT_LE(slept, 37 * DAY_US / TICKS_PER_DAY);
    EXPECT_LT(bios_ticks(), 30);  // the new day has begun
}

TEST_F(PortWait, WaitForInputEndsWhenTheFirstByteArrives) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    scripted_serial_receive(COM1, "ab", 5);
    const long start = port_ticks();
    int waiting = 0;
    EXPECT_EQ(port_wait_input(COM1, start, 20, &waiting), 0);
    EXPECT_EQ(waiting, 2);
    EXPECT_EQ(ticks_since(start), 5);
    // Bytes already there: no wait at all.
    EXPECT_EQ(port_wait_input(COM1, start, 20, &waiting), 0);
    EXPECT_EQ(ticks_since(start), 5);
}

TEST_F(PortWait, WaitForInputEndsAtTheDeadlineAlsoAcrossMidnight) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    bios_fake_clock_set(local_epoch(23, 59, 59));
    const long start = port_ticks();
    int waiting = -1;
    EXPECT_EQ(port_wait_input(COM1, start, 144, &waiting), 10);
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(ticks_since(start), 144);
    EXPECT_EQ(port_wait_input(COM2, start, 144, &waiting), 3);
}

TEST_F(PortWait, TickCountThroughTheBiosCall) {
    SerialRegisters regs;
    regs.ax = 8;
    EXPECT_EQ(serial_dispatch(&regs), 0);
    EXPECT_EQ(static_cast<long>(regs.cx) << 16 | regs.dx, bios_ticks());
    EXPECT_EQ(port_ticks(), bios_ticks());
}

TEST_F(ModemCommand, WithoutContextNothingGoes) {
    int count = -1;
    char buffer[8];
    EXPECT_EQ(modem_cmd_send("Z", &count), 266);
    EXPECT_EQ(modem_cmd_reply(buffer, 8, &count), 266);
    EXPECT_EQ(current_modem_context(), nullptr);
}

TEST_F(ModemCommand, InitFillsDefaultsAndSendFramesTheCommand) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    ModemCommandContext* context = nullptr;
    ASSERT_EQ(modem_cmd_init(&context), 0);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(current_modem_context(), context);
    EXPECT_STREQ(context->prefix, "AT");
    EXPECT_EQ(context->prefix_length, 2);
    EXPECT_STREQ(context->suffix, "\r");
    EXPECT_EQ(context->reply_wait, 6);
    EXPECT_EQ(context->port, 1);
    int accepted = 0;
    ASSERT_EQ(modem_cmd_send("E0 V1 L1", &accepted), 0);
    EXPECT_EQ(accepted, 11);
    EXPECT_EQ(scripted_serial_written(COM1), "ATE0 V1 L1\r");
    modem_cmd_free(&context);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(modem_cmd_send("Z", &accepted), 266);
}

TEST_F(ModemCommand, TheTraceShowsEachCommandAsItGoesToTheModem) {
    ScratchDir dir;
    ASSERT_EQ(line_trace_open(dir.file("trace").c_str()), 0);
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    ModemCommandContext* context = nullptr;
    ASSERT_EQ(modem_cmd_init(&context), 0);
    int accepted = 0;
    for (const char* command : {"", "Z", "E0 V1 L1"}) {
        ASSERT_EQ(modem_cmd_send(command, &accepted), 0);
    }
    modem_cmd_free(&context);
    line_trace_close();
    const std::string text = dir.read("trace");
    for (const char* shown : {"\"AT\"\n", "\"ATZ\"\n", "\"ATE0 V1 L1\"\n"}) {
        EXPECT_NE(text.find(std::string(" > modem    ") + shown), std::string::npos) << text;
    }
}

TEST_F(ModemCommand, SendOnClosedPortNamesThePrefix) {
    ModemCommandContext* context = nullptr;
    ASSERT_EQ(modem_cmd_init(&context), 0);
    int accepted = -1;
    EXPECT_EQ(modem_cmd_send("Z", &accepted), 267);
    EXPECT_EQ(accepted, 0);
    modem_cmd_free(&context);
}

TEST_F(ModemCommand, ReplyOutcomes) {
    ASSERT_EQ(port_open(COM1, 256, 256, 0, 0), 0);
    ModemCommandContext* context = nullptr;
    ASSERT_EQ(modem_cmd_init(&context), 0);
    char buffer[40];
    int received = -1;

    // A short reply: three attempts, 6 ticks before each, and 271 with what came.
    scripted_serial_receive(COM1, "\r\nOK\r\n");
    long start = port_ticks();
    EXPECT_EQ(modem_cmd_reply(buffer, 40, &received), 271);
    EXPECT_EQ(received, 6);
    EXPECT_EQ(ticks_since(start), 18);

    // The reply in two parts, complete at the second attempt.
    scripted_serial_receive(COM1, "\r\nCON");
    scripted_serial_receive(COM1, "NECT\r\n", 8);
    start = port_ticks();
    EXPECT_EQ(modem_cmd_reply(buffer, 11, &received), 0);
    EXPECT_EQ(std::string(buffer, 11), "\r\nCONNECT\r\n");
    EXPECT_EQ(ticks_since(start), 12);

    // A framing error: 270 with the count so far.
    scripted_serial_receive(COM1, "\r\nO", 0, 0x40);
    EXPECT_EQ(modem_cmd_reply(buffer, 40, &received), 270);
    EXPECT_EQ(received, 3);

    // A port that is not open: 270 and nothing counted.
    context->port = COM2;
    EXPECT_EQ(modem_cmd_reply(buffer, 40, &received), 270);
    EXPECT_EQ(received, 0);
    modem_cmd_free(&context);
}

}  // namespace
