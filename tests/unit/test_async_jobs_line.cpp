// The jobs on the scripted serial device with the fake clock, against a bank played here
// frame by frame: where a real bank cannot be made to misbehave, and where every byte the
// program writes must be seen.
#include <string>
#include <vector>

#include "link/async_jobs.h"
#include "link/iccuser.h"
#include "link/port.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/serial_scripted.h"
#include "state/face.h"
#include "test_async_jobs_support.h"
#include "test_serial_fixture.h"
#include "ui/screen_face.h"

namespace {

using jobs_test::mailbox_file;
using jobs_test::typed_keys;

// A bank that acknowledges every frame of the program and answers the end of each of the
// program's turns with the next of `answers`, one frame at a time as the program asks for
// it. After `frames_before_silence` frames of its own it falls silent for good.
struct ScriptedBank {
    std::vector<std::string> answers;  // plain bytes of the bank's turns
    int frames_before_silence = -1;    // -1: never silent

    FrameReceiver rx;
    std::vector<std::string> frames;  // the bank's turn on its way
    size_t next_frame = 0;
    size_t next_answer = 0;
    uint8_t last_seq = 0;  // number of the frame the bank sent or answered last
    int frames_sent = 0;

    void heard(const std::string& piece) {
        for (char c : piece) {
            if (!frame_receiver_feed(&rx, static_cast<uint8_t>(c))) continue;
            if (frame_receiver_crc_ok(&rx)) take_frame();
            rx = FrameReceiver{};
        }
    }

    void take_frame() {
        if (rx.length == 1 && rx.data[0] == LINE_ACK) {
            // The program has what it asked for and wants the next frame.
            if (rx.seq == last_seq && next_frame < frames.size()) send_next();
            return;
        }
        // A NAK comes only after the bank fell silent: it stays silent.
        if (rx.length == 1 && rx.data[0] == LINE_NAK) return;
        send_control(LINE_ACK, rx.seq);
        last_seq = rx.seq;
        const bool end_of_turn = rx.length > 0 && rx.data[rx.length - 1] == LINE_EOT;
        if (end_of_turn && next_answer < answers.size()) {
            frames = cut(answers[next_answer++]);
            next_frame = 0;
            send_next();
        }
    }

    // The frames of a turn: 128 bytes each, the EOT in a last frame that is not full.
    static std::vector<std::string> cut(const std::string& plain) {
        std::vector<std::string> out;
        for (size_t at = 0; at < plain.size(); at += FRAME_DATA_MAX) {
            out.push_back(plain.substr(at, FRAME_DATA_MAX));
        }
        if (out.empty() || out.back().size() == FRAME_DATA_MAX) out.emplace_back();
        return out;
    }

    void send_next() {
        if (frames_before_silence >= 0 && frames_sent >= frames_before_silence) return;
        last_seq = line_successor(last_seq);
        const std::string& data = frames[next_frame++];
        uint8_t frame[FRAME_BYTES_MAX];
        const int length =
            build_frame(last_seq, reinterpret_cast<const uint8_t*>(data.data()),
                        static_cast<int>(data.size()), next_frame == frames.size(), frame);
        scripted_serial_receive(COM1, std::string(frame, frame + length), 1);
        ++frames_sent;
    }

    void send_control(uint8_t code, uint8_t seq) {
        uint8_t frame[CONTROL_FRAME_BYTES];
        build_control_frame(code, seq, frame);
        scripted_serial_receive(COM1, std::string(frame, frame + CONTROL_FRAME_BYTES), 1);
    }
};

std::string record(std::string head) {
    head.resize(80, ' ');
    return head;
}

class JobsOnScriptedLine : public jobs_test::JobHome {
protected:
    ScriptedBank bank;

    void SetUp() override {
        JobHome::SetUp();
        bios_fake_clock_set(local_epoch(10, 0, 0));
        serial_use_backend(&scripted_serial_backend);
        scripted_serial_reset();
        scripted_serial_on_write([this](int, const std::string& piece) { bank.heard(piece); });
    }
    void TearDown() override {
        port_close(COM1);
        serial_use_backend(&device_serial_backend);
        scripted_serial_reset();
        bios_real_clock();
        JobHome::TearDown();
    }

    static bool port_was_closed() {
        for (const ScriptedEvent& e : scripted_serial_timeline()) {
            if (e.kind == ScriptedEvent::CLOSE) return !scripted_serial_is_open(COM1);
        }
        return false;
    }
};

TEST_F(JobsOnScriptedLine, ManualDiallingCancelledClosesThePortWithoutAWord) {
    typed_keys() = {INPUT_ESC};
    EXPECT_EQ(async_mailbox(transfer), -1);
    EXPECT_EQ(error_code, ERROR_TRANSFER_CANCELLED);
    EXPECT_TRUE(port_was_closed());
    EXPECT_EQ(scripted_serial_written(COM1), "") << "no hang-up commands for manual dialling";
}

TEST_F(JobsOnScriptedLine, MailboxAnswerWithoutEndRecordFailsAfterStoringItsLetters) {
    bank.answers = {record("%004Hej fr}n Betalverk") + record("%0220000001")};
    typed_keys() = {INPUT_ENTER};
    EXPECT_EQ(async_mailbox(transfer), -1);
    EXPECT_EQ(error_code, ERROR_NO_CLOSING);
    EXPECT_EQ(jobs_test::read_whole(home.file("brev.001")),
              mailbox_file("brev.001", {record("Hej från Betalverk"_cp).substr(0, 76)}));
    EXPECT_TRUE(port_was_closed());
}

TEST_F(JobsOnScriptedLine, LineLostAfterTheEndRecordIsTheLinesFailure) {
    // Eight records fill five frames; the end of the turn would come in a sixth.
    std::string answer;
    for (int i = 0; i < 6; ++i) answer += record("%004Rad " + std::to_string(i));
    answer += record("%0220000006") + record("%0020000006");
    bank.answers = {answer};
    bank.frames_before_silence = 5;
    typed_keys() = {INPUT_ENTER};
    EXPECT_EQ(async_mailbox(transfer), -1);
    EXPECT_EQ(error_code, ERROR_LINE_READ);  // "Kan ej läsa från kommunikationslinjen!"
    EXPECT_NE(jobs_test::read_whole(home.file("brev.001")).find("Rad 5"), std::string::npos);
    EXPECT_TRUE(port_was_closed());
}

TEST_F(JobsOnScriptedLine, MailboxJobLogsOffAfterTheEndRecord) {
    bank.answers = {record("%004Hej") + record("%0220000001") + record("%0020000001")};
    typed_keys() = {INPUT_ENTER};
    ASSERT_EQ(async_mailbox(transfer), 0) << error_code;
    // The program's last frame is the logoff, ending its turn.
    const std::string written = scripted_serial_written(COM1);
    const std::string logoff = record("%003") + "\x04\x03";
    EXPECT_EQ(written.rfind(logoff), written.rfind('\x01') + 2);
    EXPECT_TRUE(port_was_closed());
}

// The bottom row at each change of the progress, with the line time it was shown at.
struct ProgressRow {
    std::string text;
    int64_t us;
};

std::vector<ProgressRow>& progress_rows() {
    static std::vector<ProgressRow> rows;
    return rows;
}

const Face RECORDING_FACE = [] {
    Face face = SCREEN_FACE;
    face.show_progress = [](const char* text) {
        SCREEN_FACE.show_progress(text);
        char row[SCREEN_COLUMNS + 1];
        headless_row_text(SCREEN_ROWS - 1, row);
        std::string shown(row);
        shown.erase(shown.find_last_not_of(' ') + 1);
        progress_rows().push_back({shown, bios_now_us()});
    };
    return face;
}();

// The number after `lead` at the start of `text`, or -1 when it does not start so.
long count_after(const std::string& text, const std::string& lead) {
    if (text.compare(0, lead.size(), lead) != 0) return -1;
    return std::stol(text.substr(lead.size()));
}

TEST_F(JobsOnScriptedLine, SendShowsItsProgressOnTheBottomRowAndEndsBlank) {
    std::string data;
    for (int i = 0; i < 1250; ++i) {
        std::string line = "20Kund " + std::to_string(i) + "    000000000100";
        line.resize(80, ' ');
        data += line + "\r\n";
    }
    home.write("FAKTURA.DAT", data);
    prepare(home.file("FAKTURA.DAT"));
    bank.answers = {record("%0220000000") + record("%0020000000")};
    typed_keys() = {INPUT_ENTER};
    progress_rows().clear();
    face_use(&RECORDING_FACE);
    const int result = async_send(transfer, transfer.request.file_name);
    use_screen_face();
    ASSERT_EQ(result, 0) << error_code;

    const std::string scanning = "  R\x84knar poster: ";
    const std::string sending = "  S\x84nder: ";
    long scanned = 0;
    long sent = 0;
    int64_t sending_since = -1;
    int64_t previous_us = 0;
    for (const ProgressRow& row : progress_rows()) {
        if (const long n = count_after(row.text, scanning); n >= 0) {
            EXPECT_GT(n, scanned) << row.text;
            scanned = n;
        }
        if (const long n = count_after(row.text, sending); n >= 0) {
            EXPECT_GT(n, sent) << row.text;
            EXPECT_NE(row.text.find(" av 1250 poster, "), std::string::npos) << row.text;
            EXPECT_NE(row.text.find("  Esc avbryter"), std::string::npos) << row.text;
            // At most four times a second, and at least once a second while frames flow.
            if (sent > 0) {
                EXPECT_GE(row.us - previous_us, 250000) << row.text;
                EXPECT_LE(row.us - previous_us, 1000000) << row.text;
            }
            if (sending_since < 0) sending_since = row.us;
            sent = n;
            previous_us = row.us;
        }
    }
    EXPECT_GT(scanned, 0);
    EXPECT_GT(sent, 1000) << "the counts reach the end of the file";
    EXPECT_GT(previous_us - sending_since, 10 * 1000000) << "the send takes line time";
    EXPECT_EQ(progress_rows().back().text, "");
    char bottom[SCREEN_COLUMNS + 1];
    headless_row_text(SCREEN_ROWS - 1, bottom);
    EXPECT_EQ(std::string(bottom), std::string(SCREEN_COLUMNS, ' '));
}

}  // namespace
