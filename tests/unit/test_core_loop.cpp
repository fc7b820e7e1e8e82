// The command loop and the messages it shows in the output window.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include <string>
#include <vector>

#include "../support/headless_text.h"
#include "core/core.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "platform/stop_signals.h"
#include "pnl/usr_data.h"
#include "state/messages.h"

namespace {

using namespace headless_text;

class OutputWindow : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        ASSERT_EQ(screen_start(&headless_backend), 0);
        window_reset();  // no window of an earlier test stays open
        clear_output_window();
    }
    void TearDown() override { screen_stop(); }
};

TEST_F(OutputWindow, ErrorMessageIsGroupNameTextAndAnEmptyLine) {
    show_error(ERROR_PROCESSING_INFO);
    const auto rows = output_window_rows();
    EXPECT_EQ(rows[0], "Övervakningen meddelar: Saknas/felaktig behandlingsinformation!"_cp);
    EXPECT_EQ(rows[1], "");
    show_error(ERROR_DISK_OPEN);
    EXPECT_EQ(output_window_rows()[2],
              "Diskhanteringen meddelar: Kan ej skapa eller hittar inte fil!"_cp);
}

TEST_F(OutputWindow, LongestMessageFitsOnOneLine) {
    char line[81];
    compose_error_message(ERROR_SYNC_TIMEOUT, line);
    EXPECT_EQ(std::string(line).size(), 74u);
    EXPECT_STREQ(line,
                 "Synkrona överföringen meddelar: Kod 11. Komm.prg:et avbrutet pga time-out!"_cp);
    show_error(ERROR_SYNC_TIMEOUT);
    EXPECT_EQ(output_window_rows()[0], line);
}

TEST_F(OutputWindow, CodesWithoutTextShowTheGroupName) {
    char line[81];
    EXPECT_STREQ(compose_error_message(static_cast<ErrorCode>(118), line),
                 "Övervakningen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(static_cast<ErrorCode>(205), line),
                 "Skärmhanteringen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(static_cast<ErrorCode>(613), line),
                 "Synkrona överföringen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(static_cast<ErrorCode>(700), line), " meddelar: ");
    EXPECT_STREQ(compose_error_message(ERROR_NO_MEMORY, line),
                 "Operativsystemet meddelar: För lite minne!"_cp);
}

// Every code of the table has its text, and no other value between the groups has one.
TEST_F(OutputWindow, EveryCodeHasItsTextAndNoOtherHasOne) {
    const std::map<int, std::string> texts = {
        {1, "För lite minne!"_cp},
        {2, "Avbrott begärt!"_cp},
        {101, "Saknas/felaktig behandlingsinformation!"_cp},
        {102, "Kan ej läsa data!"_cp},
        {103, "Kan ej skriva data!"_cp},
        {104, "Kan ej skapa eller hittar inte fil!"_cp},
        {105, "Ur fas vid läsning av poster!"_cp},
        {106, "Avbrott begärt!"_cp},
        {107, "Protokoll fel! Kontakta Betalverk."_cp},
        {108, "Avslut saknas!"_cp},
        {109, "Okänd post mottagen!"_cp},
        {110, "Brevlådan är tom!"_cp},
        {111, "Avloggningspost mottagen!"_cp},
        {112, "Felaktig poststorlek!"_cp},
        {113, "Specificerad fil existerar!"_cp},
        {114, "Sigillets giltighetsdatum är överskridet!"_cp},
        {115, "Kan ej öppna Sigill-modul!"_cp},
        {116, "Kan ej stänga Sigill-modul!"_cp},
        {117, "Kan ej beräkna sigillsumma!"_cp},
        {201, "Avbrott begärt!"_cp},
        {202, "Meny tom!"_cp},
        {203, "Filnamn saknas!"_cp},
        {204, "Menyrad tom!"_cp},
        {301, "Kan ej skriva data!"_cp},
        {302, "Kan ej läsa data!"_cp},
        {303, "Kan ej skapa eller hittar inte fil!"_cp},
        {304, "Hittar ej fil!"_cp},
        {305, "Systemfel"_cp},
        {306, "Brevlådan är tom!"_cp},
        {307, "Kan ej hitta angiven synkron programvara!"_cp},
        {308, "Kan ej öppna avstämningsfilen!"_cp},
        {401, "Upptaget!"_cp},
        {402, "Inget svar!"_cp},
        {403, "Ingen kopplingston!"_cp},
        {404, "Ingen bärvåg!"_cp},
        {405, "Kan ej initiera Modem!"_cp},
        {406, "Kan ej initiera Kommunikationsport!"_cp},
        {407, "Avbrott begärt!"_cp},
        {408, "Hemkatalogen är upptagen!"_cp},
        {501, "Protokoll fel! Kontakta Betalverk."_cp},
        {502, "Kan ej läsa från kommunikationslinjen!"_cp},
        {503, "Kan ej skriva till kommunikationslinjen!"_cp},
        {504, "För lite minne!"_cp},
        {505, "Kan ej initiera Modem!"_cp},
        {506, "Internt fel! Kontakta Betalverk."_cp},
        {507, "Linjen nedkkopplad! Försök igen."_cp},
        {508, "Avbrott begärt!"_cp},
        {601, "Kod 1. Kommunikationskort ej installerat!"_cp},
        {602, "Kod 2. Parameterfilen hittades inte!"_cp},
        {603, "Kod 3. Vald fil kunde ej hittas!"_cp},
        {604, "Kod 4. DSR signalen är tappad!"_cp},
        {605, "Kod 5. Protokollfel vid överföringen!"_cp},
        {606, "Kod 6. Kan ej öppna eller skapa fil!"_cp},
        {607, "Kod 7. Kan ej skriva data!"_cp},
        {608, "Kod 8. Skrivaren är offline!"_cp},
        {609, "Kod 9. DSR signalen hittades inte!"_cp},
        {610, "Kod 10. Kan ej läsa data!"_cp},
        {611, "Kod 11. Komm.prg:et avbrutet pga time-out!"_cp},
        {612, "Kod ??. Okänt felmeddelande erhållet!"_cp},
    };
    for (int code = -1; code <= 800; ++code) {
        const auto row = texts.find(code);
        EXPECT_EQ(error_text(static_cast<ErrorCode>(code)), row == texts.end() ? "" : row->second)
            << code;
    }
}

TEST(DiskErrorCode, FileStatusesGiveTheirDiskCodes) {
    const std::pair<int, ErrorCode> codes[] = {
        {-1, ERROR_DISK_WRITE},     {-2, ERROR_DISK_READ},   {-3, ERROR_DISK_OPEN},
        {-4, ERROR_DISK_NOT_FOUND}, {-5, ERROR_DISK_SYSTEM}, {-6, ERROR_DISK_MAILBOX_EMPTY},
        {3, ERROR_DISK_OPEN},       {-7, ERROR_DISK_SYSTEM},  // no file operation gives -7
    };
    for (const auto& [status, code] : codes) EXPECT_EQ(disk_error_code(status), code) << status;
}

TEST_F(OutputWindow, LongTextsContinueAndTheWindowScrolls) {
    const std::string wide(TTY_WIDTH + 5, 'x');
    write_output_line(wide.c_str());
    EXPECT_EQ(output_window_rows()[0], std::string(TTY_WIDTH, 'x'));
    EXPECT_EQ(output_window_rows()[1], "xxxxx");
    for (int i = 0; i < TTY_HEIGHT; ++i) write_output_line(std::to_string(i).c_str());
    const auto rows = output_window_rows();
    EXPECT_EQ(rows[0], "0");  // the two rows of the wide text have scrolled out
    EXPECT_EQ(rows[TTY_HEIGHT - 1], std::to_string(TTY_HEIGHT - 1));
    clear_output_window();
    EXPECT_EQ(output_window_rows()[0], "");
    write_output_line("top");
    EXPECT_EQ(output_window_rows()[0], "top");
}

TEST_F(OutputWindow, MessagesUnderAWindowAlsoShowOnTheBottomRow) {
    auto bottom_row = [] { return cells(SCREEN_ROWS - 1, MESSLINE_COLUMN, MESSLINE_WIDTH); };
    show_message_line("Without a window");
    EXPECT_EQ(bottom_row(), "");
    const int layer = window_open(MESSLINE_ROW - 1, 10, 40, 5);
    ASSERT_GT(layer, 0);
    show_message_line("Spara?");
    EXPECT_EQ(bottom_row(), "Spara?");
    window_close(layer);
    EXPECT_EQ(bottom_row(), "");
    EXPECT_EQ(message_line(), "Spara?");  // the message line itself kept it under the window
}

TEST_F(OutputWindow, MessageAndWaitDiscardsTypedAheadKeys) {
    headless_push_key('a');
    headless_push_key('b');
    screen_input_pending();  // the typed-ahead keys reach the queue before the notice
    show_message_line("old");
    EXPECT_EQ(message_line(), "old");
    // The notice flushes what was typed before it and waits for a new key.
    headless_set_exhausted_handler([] { headless_push_key('z'); });
    show_message_and_wait("Notice");
    headless_set_exhausted_handler(nullptr);
    EXPECT_EQ(headless_beep_count(), 1);
    EXPECT_EQ(message_line(), "");
    EXPECT_FALSE(screen_input_pending());
}

// A scripted run of the loop: the codes the main screen returns, and commands that fail
// or succeed as the test says.
std::vector<int> scripted_codes;
std::size_t next_code = 0;
std::vector<int> commands_run;

int choose_scripted() {
    return scripted_codes[next_code++];
}

int failing_send() {
    commands_run.push_back(CMD_SEND);
    error_code = ERROR_OPEN_FILE;
    return -1;
}
int failing_fetch() {
    commands_run.push_back(CMD_FETCH);
    error_code = ERROR_DIAL_NO_CARRIER;
    return -1;
}
int succeeding_mail() {
    commands_run.push_back(CMD_FETCH_MAIL);
    return 0;
}

const CommandEntry TEST_TABLE[] = {
    {CMD_SEND, failing_send}, {CMD_FETCH, failing_fetch}, {CMD_FETCH_MAIL, succeeding_mail}};

class CommandLoop : public OutputWindow {
protected:
    void run(std::vector<int> codes) {
        scripted_codes = std::move(codes);
        next_code = 0;
        commands_run.clear();
        EXPECT_EQ(command_loop(choose_scripted, TEST_TABLE, 3), 0);
        EXPECT_EQ(next_code, scripted_codes.size()) << "the loop ends at the quit code";
    }
};

TEST_F(CommandLoop, NothingChosenRunsNothingAndShowsNothing) {
    run({CMD_NONE, 42, CMD_READ_MAIL, CMD_QUIT});
    EXPECT_TRUE(commands_run.empty());
    EXPECT_EQ(output_window_rows()[0], "");
}

TEST_F(CommandLoop, EachFailureShowsItsOwnMessageFollowedByAnEmptyLine) {
    run({CMD_SEND, CMD_FETCH, CMD_FETCH_MAIL, CMD_QUIT});
    EXPECT_EQ(commands_run, (std::vector<int>{CMD_SEND, CMD_FETCH, CMD_FETCH_MAIL}));
    const auto rows = output_window_rows();
    EXPECT_EQ(rows[0], "Övervakningen meddelar: Kan ej skapa eller hittar inte fil!"_cp);
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "Uppkoppling meddelar: Ingen bärvåg!"_cp);
    EXPECT_EQ(rows[3], "");
    EXPECT_EQ(rows[4], "");  // the successful command after them shows nothing
}

TEST_F(CommandLoop, QuitEndsTheLoopAtOnce) {
    run({CMD_QUIT});
    EXPECT_TRUE(commands_run.empty());
}

int send_ended_by_a_stop_signal() {
    commands_run.push_back(CMD_SEND);
    std::raise(SIGTERM);  // the terminal closes; the job ends through its clean-up
    error_code = ERROR_TRANSFER_CANCELLED;
    return -1;
}

TEST_F(CommandLoop, StopSignalEndsTheLoopOnceTheRunningCommandHasEnded) {
    ASSERT_EQ(stop_signals_install(false), 0);
    const CommandEntry table[] = {{CMD_SEND, send_ended_by_a_stop_signal},
                                  {CMD_FETCH_MAIL, succeeding_mail}};
    scripted_codes = {CMD_SEND, CMD_FETCH_MAIL, CMD_QUIT};
    next_code = 0;
    commands_run.clear();
    EXPECT_EQ(command_loop(choose_scripted, table, 2), 0);
    EXPECT_EQ(commands_run, std::vector<int>{CMD_SEND});
    EXPECT_EQ(output_window_rows()[0], "Övervakningen meddelar: Avbrott begärt!"_cp);
    // Every wait for a key now ends as on Esc, keys typed ahead unread.
    headless_push_key('a');
    EXPECT_EQ(screen_next_input(), INPUT_ESC);
    EXPECT_EQ(stop_signal_received(), SIGTERM);
    stop_signal_forget();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(screen_next_input(), 'a');
}

TEST(CommandTable, HoldsEveryCommandOfTheMainScreenOnce) {
    std::vector<int> codes;
    for (std::size_t i = 0; i < COMMAND_TABLE_SIZE; ++i) codes.push_back(COMMAND_TABLE[i].code);
    EXPECT_EQ(codes, (std::vector<int>{501, 502, 503, 504, 505, 506, 507, 508}));
}

}  // namespace
