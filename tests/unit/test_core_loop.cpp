// The command loop and the messages it shows in the output window.
#include <gtest/gtest.h>

#include <csignal>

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
    show_error(101);
    const auto rows = output_window_rows();
    EXPECT_EQ(rows[0], "Övervakningen meddelar: Saknas/felaktig behandlingsinformation!"_cp);
    EXPECT_EQ(rows[1], "");
    show_error(303);
    EXPECT_EQ(output_window_rows()[2],
              "Diskhanteringen meddelar: Kan ej skapa eller hittar inte fil!"_cp);
}

TEST_F(OutputWindow, LongestMessageFitsOnOneLine) {
    char line[81];
    compose_error_message(611, line);
    EXPECT_EQ(std::string(line).size(), 74u);
    EXPECT_STREQ(line,
                 "Synkrona överföringen meddelar: Kod 11. Komm.prg:et avbrutet pga time-out!"_cp);
    show_error(611);
    EXPECT_EQ(output_window_rows()[0], line);
}

TEST_F(OutputWindow, CodesWithoutTextShowTheGroupName) {
    char line[81];
    EXPECT_STREQ(compose_error_message(118, line), "Övervakningen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(205, line), "Skärmhanteringen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(613, line), "Synkrona överföringen meddelar: "_cp);
    EXPECT_STREQ(compose_error_message(700, line), " meddelar: ");
    EXPECT_STREQ(compose_error_message(1, line), "Operativsystemet meddelar: För lite minne!"_cp);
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
    error_code = 104;
    return -1;
}
int failing_fetch() {
    commands_run.push_back(CMD_FETCH);
    error_code = 404;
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
    error_code = 106;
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
