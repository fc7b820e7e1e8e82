#include <cstring>

#include "core/core.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"
#include "state/transfer_record.h"
#include "test_screen_support.h"
#include "ui/screen_request.h"
#include "ui/usrmenu.h"

using namespace screen_test;

namespace {

constexpr const char* MAIN_SCREEN =
    "  9:05:07             Betalverk  Sandrova/PC  Version 2.1            1990-03-15 \n"
    "┌──────────────────────────────────────────────────────────────────────────────┐\n"
    "│ DATAÖVERF         BREVLÅDA          öVRIGT            HJÄLP         AVSLUTA! │\n"
    "├──────────────────────────────────────────────────────────────────────────────┤\n"
    "│                                                                              │\n"
    "│        Lösenord                                                              │\n"
    "│                                                                              │\n"
    "│        Filnamn                                                               │\n"
    "├──────────────────────────────────────────────────────────────────────────────┤\n"
    "│ Esc för att byta mellan inmatningsfälten och kommandoraden.                  │\n"
    "├──────────────────────────────────────────────────────────────────────────────┤\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "│                                                                              │\n"
    "└──────────────────────────────────────────────────────────────────────────────┘\n"
    "                                                                                \n";

// The message line's text without its trailing blanks.
std::string message_line() {
    std::string line = cells(MESSLINE_ROW, MESSLINE_COLUMN, MESSLINE_WIDTH);
    return line.erase(line.find_last_not_of(' ') + 1);
}

std::string utf8(const char* cp437_text) {
    std::string out;
    for (const char* p = cp437_text; *p; ++p) {
        cp437::append_utf8(out, cp437::unicode_of[static_cast<unsigned char>(*p)]);
    }
    return out;
}

const Key ESC{INPUT_ESC};
const Key ENTER{INPUT_ENTER};
const Key DOWN{INPUT_DOWN};
const Key RIGHT{INPUT_RIGHT};
Key f(int n) {
    return {INPUT_F1 + n - 1};
}

}  // namespace

using MainScreen = MainScreenTest;

TEST_F(MainScreen, FirstDisplayCellForCell) {
    EXPECT_EQ(screen_text(), MAIN_SCREEN);
    for (int c = 0; c < SCREEN_COLUMNS; ++c) EXPECT_EQ(attr_at(0, c), ATTR_TITLE) << c;
    EXPECT_EQ(attr_at(5, 24), ATTR_INPUT);
    EXPECT_EQ(attr_at(7, 70), ATTR_INPUT);
    EXPECT_EQ(attr_at(7, 71), ATTR_FRAME);
    EXPECT_EQ(attr_at(2, 2), ATTR_MENU);
    EXPECT_EQ(attr_at(2, 77), ATTR_MENU);
    EXPECT_EQ(attr_at(1, 0), ATTR_FRAME);
}

TEST_F(MainScreen, InputFieldsShowTheSettingsAndHideThePassword) {
    std::strcpy(usr_field(PASSWD)->buffer, "abc12 ");
    std::memcpy(usr_field(FILENAME)->buffer, "/data/ut.txt", 12);
    screen_show_first();
    EXPECT_EQ(cells(5, 24, 7), "*****  ");
    EXPECT_EQ(cells(7, 24, 13), "/data/ut.txt ");
}

TEST_F(MainScreen, ClockRefreshesEverySecondAndAcrossMidnight) {
    bios_fake_clock_set(637545599, 500000);  // 23:59:59.50
    clock_tick();
    EXPECT_EQ(cells(0, 1, 9), "23:59:59 ");
    bios_fake_clock_advance_us(400000);  // 23:59:59.90: under a second since the refresh
    clock_tick();
    EXPECT_EQ(cells(0, 1, 9), "23:59:59 ");
    bios_fake_clock_advance_us(300000);  // 00:00:00.20, the time of day went back
    clock_tick();
    EXPECT_EQ(cells(0, 1, 9), " 0:00:00 ");
    bios_fake_clock_advance_us(1000000);  // 00:00:01.20: exactly 100 hundredths, no refresh
    clock_tick();
    EXPECT_EQ(cells(0, 1, 9), " 0:00:00 ");
    bios_fake_clock_advance_us(10000 * 1 + 600 * 1000000LL);  // 00:10:01.21
    clock_tick();
    EXPECT_EQ(cells(0, 1, 9), " 0:10:01 ");
}

TEST_F(MainScreen, ClockRunsAsTheIdleCallback) {
    bios_fake_clock_set(FIXED_TIME + 3600 + 2);  // 10:05:09
    run_script({{ESC}});
    screen_next_input();
    ASSERT_EQ(waits().size(), 1u);
    EXPECT_EQ(waits()[0].substr(0, 10), " 10:05:09 ");
}

// --- choose_command --------------------------------------------------------------------

struct CommandCase {
    const char* name;
    Keys keys;
    int result;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class ChooseCommand : public MainScreenTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ChooseCommand, ReturnsTheCommandOfTheKeys) {
    run_script({GetParam().keys});
    EXPECT_EQ(choose_command(), GetParam().result);
}

const CommandCase COMMAND_CASES[] = {
    {"F2", {f(2)}, CMD_SEND},
    {"F4", {f(4)}, CMD_FILE_MENU},
    {"F5", {f(5)}, CMD_READ_MAIL},
    {"F6", {f(6)}, CMD_FETCH_MAIL},
    {"SendFromMenu", {ESC, ENTER, ENTER}, CMD_SEND},
    {"FetchMailByLetters", {ESC, {'b'}, DOWN, ENTER}, CMD_FETCH_MAIL},
    {"QuitByLetter", {ESC, {'a'}}, CMD_QUIT},
    {"QuitByArrows", {ESC, {INPUT_LEFT}, ENTER}, CMD_QUIT},
    {"QuitByClickFromFields", {click(2, 72)}, CMD_QUIT},
    {"QuitByClickInMenuBar", {ESC, click(2, 75)}, CMD_QUIT},
    {"RightButtonToMenuBar", {{INPUT_MOUSE_RIGHT}, {'a'}}, CMD_QUIT},
    {"EscInMenuBar", {ESC, ESC}, CMD_NONE},
    {"FileMenuFromMenu", {ESC, ENTER, {'f'}}, CMD_FILE_MENU},
    {"FunctionKeyInMenuBar", {ESC, f(6)}, CMD_FETCH_MAIL},
    {"OwnFunctionKeyInPullDown", {ESC, ENTER, f(4)}, CMD_FILE_MENU},
    {"ForeignFunctionKeyInPullDown", {ESC, ENTER, f(6), {'a'}}, CMD_QUIT},
    {"EscInPullDownBackToMenuBar", {ESC, ENTER, ESC, RIGHT, ENTER, ENTER}, CMD_READ_MAIL},
    {"ClickOutsidePullDown", {ESC, ENTER, click(20, 40), {'a'}}, CMD_QUIT},
    {"EnterOnLastFieldGoesOn", {ENTER, ENTER, f(6)}, CMD_FETCH_MAIL},
    {"ClickOnFieldFromMenuBar", {ESC, click(7, 30)}, CMD_NONE},
    {"CancelledSettingsForm", {f(8), ESC}, 1},
    {"CancelledFetchForm", {ESC, ENTER, DOWN, ENTER, ESC}, 1},
    {"HelpPageFromF1", {f(1), ENTER, {'x'}}, CMD_NONE},
};

INSTANTIATE_TEST_SUITE_P(Keys, ChooseCommand, ::testing::ValuesIn(COMMAND_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(MainScreen, SendRecordsStartDateAndEchoesTheFileName) {
    program_session.start_time = BiosTime{2005, 1, 7, 12, 0, 0};
    run_script({Keys{{INPUT_TAB}} + text("/tmp/a.dat") + Keys{f(2)}});
    ASSERT_EQ(choose_command(), CMD_SEND);
    EXPECT_STREQ(usr_form_field(REDDATE)->buffer, "050107");
    EXPECT_STREQ(usr_form_field(REGET)->buffer, "Nej");
    EXPECT_EQ(cells(TTY_ROW, TTY_COLUMN, 12), "/tmp/a.dat  ");
}

// A transfer started from the screen takes a copy of what the screen holds for it; the
// screen keeps it for the next one, and wipes its secrets when it closes.
TEST_F(MainScreen, TransferTakesTheScreensFieldsAndTheSecretsAreWipedAtTheEnd) {
    program_session.start_time = BiosTime{2005, 1, 7, 12, 0, 0};
    run_script({text("abc12") + Keys{{INPUT_TAB}} + text("/tmp/a.dat") + Keys{f(2)}});
    ASSERT_EQ(choose_command(), CMD_SEND);
    std::strcpy(usr_form_field(SEAL_SIGKEYP2)->buffer, "24680");
    TransferRequest request;
    screen_request(&request);
    EXPECT_STREQ(request.password, "abc12 ");
    EXPECT_EQ(std::string(request.file_name), "/tmp/a.dat" + std::string(37, ' '));
    EXPECT_STREQ(request.reporting_date, "050107");
    EXPECT_STREQ(request.refetch_choice, "Nej");

    screen_forget_secrets();
    EXPECT_STREQ(usr_field(PASSWD)->buffer, "      ");
    EXPECT_STREQ(usr_form_field(SEAL_SIGKEYP2)->buffer, "     ");
    EXPECT_EQ(std::string(usr_field(FILENAME)->buffer, 10), "/tmp/a.dat");
}

TEST_F(MainScreen, FunctionKeyCommandReturnsToTheFieldsMenuCommandToTheMenuBar) {
    run_script({{f(2)}, {ESC, ESC}});
    ASSERT_EQ(choose_command(), CMD_SEND);
    EXPECT_EQ(choose_command(), CMD_NONE);  // back in the fields: Esc to the bar, Esc out
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_NE(waits()[1].find(" Lösenord anges var gång Sandrova startas!"), std::string::npos);

    run_script({{ESC, ENTER, ENTER}, {ESC}});
    ASSERT_EQ(choose_command(), CMD_SEND);
    EXPECT_EQ(choose_command(), CMD_NONE);  // started in the menu bar: one Esc leaves it
    EXPECT_EQ(message_line(), utf8(MENU_PROMPT));
    EXPECT_EQ(attr_at(2, 2), ATTR_SELECTED);  // DATAÖVERF highlighted when the bar started
}

TEST_F(MainScreen, EscInPullDownKeepsTheTitleHighlighted) {
    run_script({{ESC, RIGHT, ENTER}, {ESC}, {ESC}});
    EXPECT_EQ(choose_command(), CMD_NONE);
    ASSERT_EQ(waits().size(), 3u);
    // In the pull-down of BREVLÅDA, then back in the bar with BREVLÅDA still highlighted.
    EXPECT_NE(waits()[1].find("LÄSA BREV..  F5"), std::string::npos);
    EXPECT_EQ(waits()[2].find("LÄSA BREV..  F5"), std::string::npos);
    EXPECT_EQ(attr_at(2, 20), ATTR_SELECTED);
}

TEST_F(MainScreen, F1OpensTheHelpPullDownNotAPage) {
    run_script({{f(1)}, {ESC}});
    EXPECT_EQ(choose_command(), CMD_NONE);
    ASSERT_EQ(waits().size(), 2u);
    const std::string& shown = waits()[1];
    EXPECT_NE(shown.find("│DATAÖVERF   │"), std::string::npos);
    EXPECT_NE(shown.find("│OM SANDROVA │"), std::string::npos);
    EXPECT_EQ(shown.find("Hjälp"), std::string::npos);
    EXPECT_NE(shown.find(utf8(MENU_PROMPT).substr(0, 50)), std::string::npos);
}

TEST_F(MainScreen, FunctionKeysDoNothingInTheHelpPullDown) {
    run_script({{f(1), f(2)}, {ESC}});
    EXPECT_EQ(choose_command(), CMD_NONE);
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_NE(waits()[1].find("│TANGENTER   │"), std::string::npos);
}

TEST_F(MainScreen, HelpItemsOpenTheirPages) {
    struct {
        int downs;
        const char* title;
    } const pages[] = {{4, " Hjälp Inställningar Synkron kommunikation "},
                       {5, " Hjälp Tangenter "},
                       {6, " Om Sandrova "}};
    for (const auto& page : pages) {
        Keys keys = {f(1)};
        for (int i = 0; i < page.downs; ++i) keys.push_back(DOWN);
        keys.push_back(ENTER);
        run_script({keys, {ESC}});
        EXPECT_EQ(choose_command(), CMD_NONE);
        ASSERT_EQ(waits().size(), 2u);
        EXPECT_NE(waits()[1].find(page.title), std::string::npos) << page.title;
        EXPECT_EQ(screen_text().find(page.title), std::string::npos);  // closed again
    }
}

TEST_F(MainScreen, HelpPageFromTheMenuReturnsToTheMenuBar) {
    run_script({{ESC, {'h'}, ENTER}, {{'x'}}, {ESC}});
    EXPECT_EQ(choose_command(), CMD_NONE);
    ASSERT_EQ(waits().size(), 3u);
    EXPECT_NE(waits()[1].find(" Hjälp Dataöverföring "), std::string::npos);
    EXPECT_EQ(waits()[2].find("│TANGENTER   │"), std::string::npos);  // the bar, no pull-down
    EXPECT_NE(waits()[2].find(utf8(MENU_PROMPT)), std::string::npos);
}

TEST_F(MainScreen, ClickOutsideEverythingGivesTheNotice) {
    run_script({{click(15, 40)}, {{'x'}, f(6)}});
    EXPECT_EQ(choose_command(), CMD_FETCH_MAIL);
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_NE(waits()[1].find("Musens markör utanför valbart fält! Tryck valfri tangent."),
              std::string::npos);
    EXPECT_EQ(headless_beep_count(), 1);
}

TEST_F(MainScreen, ClickOnAFieldFromTheMenuBarEditsItNext) {
    run_script({{ESC, click(7, 30)}, {{'Z'}, f(6)}});
    ASSERT_EQ(choose_command(), CMD_NONE);
    EXPECT_EQ(choose_command(), CMD_FETCH_MAIL);
    EXPECT_EQ(usr_field(FILENAME)->buffer[0], 'Z');
}

TEST_F(MainScreen, F4MovesToTheFileNameField) {
    run_script({{f(4)}, {{'Q'}, f(6)}});
    ASSERT_EQ(choose_command(), CMD_FILE_MENU);
    EXPECT_EQ(choose_command(), CMD_FETCH_MAIL);
    EXPECT_EQ(usr_field(FILENAME)->buffer[0], 'Q');
    EXPECT_EQ(usr_field(PASSWD)->buffer[0], ' ');
}

TEST_F(MainScreen, ReadMailShowsTheWaitText) {
    run_script({{f(5)}});
    ASSERT_EQ(choose_command(), CMD_READ_MAIL);
    EXPECT_EQ(message_line(), "Vänta ...");
}

TEST_F(MainScreen, CancelledFormShowsItsMessage) {
    run_script({{f(7), ESC}});
    EXPECT_EQ(choose_command(), 1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
    EXPECT_EQ(cells(TTY_ROW, TTY_COLUMN, 42), "Skärmhanteringen meddelar: Avbrott begärt!");
}

TEST_F(MainScreen, MouseFieldHitModes) {
    headless_push_click(INPUT_MOUSE_LEFT, 2, 38);
    screen_next_input();
    EXPECT_EQ(mouse_field_hit(SHADOW1, SHADOW5, 2, 1), 3);
    EXPECT_EQ(mouse_field_hit(SHADOW1, SHADOW5, 2, 2), SHADOW3);
    headless_push_click(INPUT_MOUSE_LEFT, 7, 70);
    screen_next_input();
    EXPECT_EQ(mouse_field_hit(PASSWD, TITLE, 1, 2), FILENAME);
    headless_push_click(INPUT_MOUSE_LEFT, 7, 71);  // just right of FILENAME
    screen_next_input();
    run_script({{{'x'}}});  // the key that ends the notice
    EXPECT_EQ(mouse_field_hit(PASSWD, TITLE, 1, 2), 0);
    EXPECT_EQ(headless_beep_count(), 1);
    EXPECT_EQ(message_line(), "");
}

TEST_F(MainScreen, CheckFileNameKeepsTheFirstWord) {
    TransferRequest request;
    std::memcpy(request.file_name, "  /data/in.txt  rest", 20);
    EXPECT_EQ(check_file_name(request.file_name), 0);
    EXPECT_EQ(std::string(request.file_name), "/data/in.txt" + std::string(35, ' '));
    EXPECT_EQ(cells(7, 24, 13), "/data/in.txt ");
    TransferRequest blank;
    EXPECT_EQ(check_file_name(blank.file_name), 3);
}
