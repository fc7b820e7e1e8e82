// The progress line of a transfer: its texts, what is left out when it is too long, how
// often it is shown, and that it ends blank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "state/face.h"
#include "state/progress.h"
#include "ui/screen_face.h"

namespace {

// The lines the face was given, as UTF-8.
std::vector<std::string>& shown() {
    static std::vector<std::string> lines;
    return lines;
}

void record(const char* text) {
    std::string line;
    for (const char* p = text; *p; ++p) {
        cp437::append_utf8(line, cp437::unicode_of[static_cast<unsigned char>(*p)]);
    }
    shown().push_back(line);
}

Face face_with_hint(const char* hint) {
    Face face = SCREEN_FACE;
    face.show_progress = record;
    face.cancel_hint = hint;
    return face;
}

const Face SCREEN_LIKE = face_with_hint("Esc avbryter");
const Face WITHOUT_HINT = face_with_hint(nullptr);

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        bios_fake_clock_set(637491907);
        face_use(&SCREEN_LIKE);
        progress_end();
        shown().clear();
    }
    void TearDown() override {
        progress_end();
        use_screen_face();
        bios_real_clock();
    }
    static void advance_ms(long ms) { bios_fake_clock_advance_us(ms * 1000); }
};

}  // namespace

TEST_F(Progress, StepsOfTheDialShowAtOnceWithTheCancelHint) {
    progress_modem("Z");
    progress_modem("E0 V1 L1");
    progress_dialling("0812345678");
    progress_connected();
    EXPECT_EQ(shown(),
              (std::vector<std::string>{
                  "Modem: ATZ  Esc avbryter", "Modem: ATE0 V1 L1  Esc avbryter",
                  "Ringer 0812345678  Esc avbryter", "Ansluten till Betalverk  Esc avbryter"}));
}

TEST_F(Progress, ScanCountsShowAtMostFourTimesASecondAndGoWhenItEnds) {
    for (long records = 1; records <= 1000; ++records) {
        progress_scan(records);
        advance_ms(1);
    }
    // The first count at once, then one each quarter of a second (the clock is asked every
    // hundredth record); no cancel while scanning.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Räknar poster: 1", "Räknar poster: 300",
                                                 "Räknar poster: 600", "Räknar poster: 900"}));
    // Once the scan is over its count goes.
    progress_send_total(1000, 80);
    EXPECT_EQ(shown().back(), "");
}

TEST_F(Progress, SendShowsCountsPercentRateAndTimeLeftAsFarAsTheyFit) {
    progress_send_total(1250, 80);
    progress_sent(128);
    advance_ms(29000);
    progress_sent(312 * 80 - 128);
    // While the line waits, the rate and the time left move on once a second.
    face_use(&WITHOUT_HINT);
    progress_refresh();
    advance_ms(1000);
    progress_refresh();
    ASSERT_EQ(shown().size(), 3u);
    EXPECT_EQ(shown()[0], "Sänder: 1 av 1250 poster, 0 %  Esc avbryter");
    // 24960 bytes in 29 s: 860 a second; the 75040 bytes left take 88 s. With the hint
    // the rate does not fit.
    EXPECT_EQ(shown()[1], "Sänder: 312 av 1250 poster, 24 %, ca 1 min 28 s kvar  Esc avbryter");
    EXPECT_EQ(shown()[2], "Sänder: 312 av 1250 poster, 24 %, 832 tecken/s, ca 1 min 31 s kvar");
}

TEST_F(Progress, RetriesFollowTheCountsAndTheRateGoesFirst) {
    progress_send_total(100, 80);
    progress_sent(4000);
    progress_retry();
    advance_ms(2000);
    progress_retry();
    EXPECT_EQ(shown().back(),
              "Sänder: 50 av 100 poster, 50 %, ca 2 s kvar, 2 omsändningar  Esc avbryter");
    face_use(&WITHOUT_HINT);
    advance_ms(60 * 60 * 1000);
    progress_sent(1);  // 4001 bytes in an hour: 1 a second, 3999 s left
    EXPECT_EQ(shown().back(),
              "Sänder: 50 av 100 poster, 50 %, ca 1 tim 6 min kvar, 2 omsändningar");
}

TEST_F(Progress, ReceivedRecordsCountWithoutATotalAndStartAgainAfterSending) {
    progress_send_total(10, 80);
    progress_sent(800);
    progress_received(80);
    advance_ms(300);
    progress_received(80);
    advance_ms(1000);
    progress_received(80);
    ASSERT_EQ(shown().size(), 4u);
    EXPECT_EQ(shown()[1], "Tar emot: 1 post, 80 tecken  Esc avbryter");
    EXPECT_EQ(shown()[2], "Tar emot: 2 poster, 160 tecken  Esc avbryter");
    EXPECT_EQ(shown()[3], "Tar emot: 3 poster, 240 tecken, 184 tecken/s  Esc avbryter");
}

TEST_F(Progress, ClosingHeedsNoCancelAndTheEndBlanksTheLineOnce) {
    progress_dialling("0812345678");
    progress_closing();
    progress_modem("H0");
    progress_end();
    progress_end();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Ringer 0812345678  Esc avbryter", "Kopplar ned",
                                                 "Kopplar ned. Modem: ATH0", ""}));
}

TEST_F(Progress, AFaceWithoutAProgressLineIsGivenNothing) {
    Face face = SCREEN_LIKE;
    face.show_progress = nullptr;
    face_use(&face);
    progress_dialling("0812345678");
    progress_received(80);
    advance_ms(2000);
    progress_refresh();
    progress_end();
    // Back on a face that shows it, the line is there at once.
    face_use(&SCREEN_LIKE);
    progress_received(80);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Tar emot: 1 post, 80 tecken  Esc avbryter"}));
}

TEST_F(Progress, NothingShownNothingToBlank) {
    progress_closing();
    progress_end();
    progress_refresh();
    EXPECT_TRUE(shown().empty());
}
