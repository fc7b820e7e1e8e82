// The cancel key while a send waits on the modem and on the line, on the scripted serial
// device with the fake clock: it is noticed within half a second, and the job then ends
// through its own clean-up, with the port closed and no temporary file left.
#include <climits>
#include <string>

#include "link/async_jobs.h"
#include "link/iccuser.h"
#include "platform/bios.h"
#include "platform/serial_scripted.h"
#include "state/face.h"
#include "test_async_jobs_support.h"
#include "test_serial_fixture.h"
#include "ui/screen_face.h"

namespace {

// From this time on the clock, the face reports the cancel key.
int64_t esc_at_us = INT64_MAX;

bool esc_pressed() {
    return bios_now_us() >= esc_at_us;
}

// A Hayes modem that answers each command with OK 2 ticks later, its reset after
// `reset_ticks`, and the dial with CONNECT after 20 ticks. The bank behind it never says
// a word.
struct ResettingModem {
    long reset_ticks = 60;
    bool connected = false;
    std::string line;

    void heard(const std::string& piece) {
        if (connected) return;
        line += piece;
        for (size_t end; (end = line.find('\r')) != std::string::npos;) {
            const std::string command = line.substr(0, end);
            line.erase(0, end + 1);
            if (command.rfind("ATD", 0) == 0) {
                scripted_serial_receive(COM1, "\r\nCONNECT 9600\r\n", 20);
                connected = true;
            } else {
                scripted_serial_receive(COM1, "\r\nOK\r\n", command == "ATZ" ? reset_ticks : 2);
            }
        }
    }
};

class CancelWhileWaiting : public jobs_test::JobHome {
protected:
    ResettingModem modem;
    Face face_with_esc = SCREEN_FACE;

    void SetUp() override {
        JobHome::SetUp();
        bios_fake_clock_set(local_epoch(10, 0, 0));
        serial_use_backend(&scripted_serial_backend);
        scripted_serial_reset();
        scripted_serial_on_write([this](int, const std::string& piece) { modem.heard(piece); });
        set_field(settings.modemtyp, "Hayes_standard_AT");
        home.write("FAKTURA.DAT", jobs_test::read_whole(jobs_test::fixture("FAKTURA.DAT")));
        prepare(home.file("FAKTURA.DAT"));
        esc_at_us = INT64_MAX;
        face_with_esc.cancel_pending = esc_pressed;
        face_use(&face_with_esc);
    }
    void TearDown() override {
        use_screen_face();
        port_close(COM1);
        serial_use_backend(&device_serial_backend);
        scripted_serial_reset();
        bios_real_clock();
        JobHome::TearDown();
    }

    // The time of the first write of `bytes`, or of the first write at or after `after_us`.
    static int64_t written_us(const std::string& bytes, int64_t after_us = 0) {
        for (const ScriptedEvent& e : scripted_serial_timeline()) {
            if (e.kind == ScriptedEvent::WRITE && e.us >= after_us &&
                (bytes.empty() || e.bytes == bytes)) {
                return e.us;
            }
        }
        return -1;
    }

    // Sends, pressing Esc `delay_us` after the first write of `bytes`; returns the time
    // from the Esc to the clean-up's first byte to the modem.
    int64_t send_with_esc_after(const std::string& bytes, int64_t delay_us) {
        scripted_serial_on_write([this, bytes, delay_us](int, const std::string& piece) {
            if (piece == bytes && esc_at_us == INT64_MAX) esc_at_us = bios_now_us() + delay_us;
            modem.heard(piece);
        });
        EXPECT_EQ(async_send(transfer, transfer.request.file_name), -1);
        return written_us("", esc_at_us) - esc_at_us;
    }
};

TEST_F(CancelWhileWaiting, EscDuringTheModemsResetEndsTheDialWithinHalfASecond) {
    const int64_t noticed = send_with_esc_after("Z", 1000000);
    EXPECT_EQ(error_code, ERROR_DIAL_CANCELLED);  // "Avbrott begärt!"
    // The clean-up's only bytes are one restore command: the one of the last modem set up
    // in this run of the program (none, "AT" alone, when no dial has come so far).
    std::string after_esc;
    for (const ScriptedEvent& e : scripted_serial_timeline()) {
        if (e.kind == ScriptedEvent::WRITE && e.us >= esc_at_us) after_esc += e.bytes;
    }
    EXPECT_EQ(after_esc.rfind("AT", 0), 0u) << after_esc;
    EXPECT_EQ(after_esc.find('\r'), after_esc.size() - 1) << after_esc;
    EXPECT_GE(noticed, 0);
    EXPECT_LE(noticed, 500000);
    EXPECT_EQ(scripted_serial_written(COM1).find("ATE0"), std::string::npos);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
    jobs_test::expect_cleaned_up(home);
}

TEST_F(CancelWhileWaiting, EscDuringAFrameWaitEndsTheJobWithinHalfASecond) {
    // The connect frame goes unanswered; Esc 3 s into its 8 s wait.
    uint8_t frame[FRAME_BYTES_MAX];
    const int length = build_frame(LINE_SEQ_FIRST, nullptr, 0, false, frame);
    const int64_t noticed = send_with_esc_after(std::string(frame, frame + length), 3000000);
    EXPECT_EQ(error_code, ERROR_LINE_CANCELLED);  // "Avbrott begärt!"
    // The rings are empty: the clean-up goes straight to the restore command.
    EXPECT_EQ(written_us("E1", esc_at_us), esc_at_us + noticed);
    EXPECT_GE(noticed, 0);
    EXPECT_LE(noticed, 500000);
    EXPECT_FALSE(scripted_serial_is_open(COM1));
    jobs_test::expect_cleaned_up(home);
}

}  // namespace
