// The fetch form "Hämta Data": its cells, and what each way of leaving it gives.
#include <cstring>

#include "core/core.h"
#include "pnl/usr_data_forms.h"
#include "test_forms_support.h"
#include "ui/forms.h"

using namespace screen_test;
using namespace forms_test;

namespace {

const std::vector<std::string> FETCH_WINDOW_CELLS = {
    "┌───────────────── Hämta Data ──────────────────┐",
    "│                                               │",
    "│                                               │",
    "│   Redovisningsdatum (yy-mm-dd)     -  -       │",
    "│                                               │",
    "│   Omhämtning                     Nej          │",
    "│                                               │",
    "│                                               │",
    "├───────────────────────────────────────────────┤",
    "│                                               │",
    "│              OK           AVBRYT              │",
    "│                                               │",
    "└───────────────────────────────────────────────┘",
};

// The part of the message line to the left of the window.
std::string uncovered_message(const std::string& screen) {
    return rect(screen, MESSLINE_ROW, MESSLINE_COLUMN, MESSLINE_ROW, 22)[0];
}

const Key OK_BUTTON = click(19, 38);
const Key CANCEL_BUTTON = click(19, 55);

class FetchForm : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        std::strcpy(usr_form_field(REDDATE)->buffer, "99-99-99");
        std::strcpy(usr_form_field(REGET)->buffer, "Ja ");
    }
};

}  // namespace

TEST_F(FetchForm, WindowCellForCellOverTheMainScreen) {
    const std::string before = screen_text();
    run_script({{ESC}});
    EXPECT_EQ(fetch_form(), 1);
    ASSERT_EQ(waits().size(), 1u);
    const std::string& shown = waits()[0];
    EXPECT_EQ(rect(shown, 9, 23, 21, 71), FETCH_WINDOW_CELLS);
    // The prompt of REDDATE, as far as the window leaves the message line uncovered.
    EXPECT_EQ(uncovered_message(shown), "Redovisningsdatum ang");
    // Gone again: the main screen as it was, the message line cleared by the editor's end.
    EXPECT_EQ(screen_diff(before, screen_text(), {MESSLINE_ROW}), "");
}

TEST_F(FetchForm, ButtonBarLiesOverTheButtons) {
    run_script({{ENTER, ENTER}, {ESC}, {ESC}});
    EXPECT_EQ(fetch_form(), 1);
    ASSERT_EQ(waits().size(), 3u);
    EXPECT_EQ(uncovered_message(waits()[1]), "Välj med piltangent o");
    EXPECT_EQ(rect(waits()[1], 19, 23, 19, 71)[0], FETCH_WINDOW_CELLS[10]);
}

namespace {

struct FetchCase {
    const char* name;
    std::vector<Keys> batches;  // one batch per wait for input
    int result;
    const char* date;
    const char* reget;
    int notices;  // beeps: the invalid-date and mouse-outside notices
};

void PrintTo(const FetchCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchFormCases : public FetchForm, public ::testing::WithParamInterface<FetchCase> {};

}  // namespace

TEST_P(FetchFormCases, ResultAndValues) {
    const FetchCase& c = GetParam();
    run_script(c.batches);
    EXPECT_EQ(fetch_form(), c.result);
    EXPECT_STREQ(usr_form_field(REDDATE)->buffer, c.date);
    EXPECT_STREQ(usr_form_field(REGET)->buffer, c.reget);
    EXPECT_EQ(headless_beep_count(), c.notices);
}

const FetchCase FETCH_CASES[] = {
    {"BlankDateAccepted", {{ENTER, ENTER, ENTER}}, 0, "  -  -  ", "Nej", 0},
    {"DateAndRefetchTyped",
     {text("920229") + Keys{ENTER, SPACE, ENTER, ENTER}},
     0,
     "92-02-29",
     "Ja ",
     0},
    {"EscInTheFields", {text("92") + Keys{ESC}}, 1, "92-  -  ", "Nej", 0},
    {"RightButtonInTheFields", {{MOUSE_RIGHT}}, 1, "  -  -  ", "Nej", 0},
    {"InvalidDateStaysInTheForm",
     {text("900229") + Keys{ENTER, ENTER}, {{'x'}}, {ESC}},
     1,
     "90-02-29",
     "Nej",
     1},
    {"InvalidDateCorrected",
     {text("900229") + Keys{ENTER, ENTER}, {{'x'}}, text("92") + Keys{ENTER, ENTER, ENTER}},
     0,
     "92-02-29",
     "Nej",
     1},
    {"OnlyTheYearIsRejected", {text("90") + Keys{f(5)}, {{'x'}}, {ESC}}, 1, "90-  -  ", "Nej", 1},
    {"FunctionKeyLeadsToTheButtonBar", {{f(2), ENTER}}, 0, "  -  -  ", "Nej", 0},
    {"OkClickedWithAValidDate", {text("920301") + Keys{OK_BUTTON}}, 0, "92-03-01", "Nej", 0},
    {"OkClickedWithAnInvalidDate",
     {text("900431") + Keys{OK_BUTTON}, {{'x'}}, {ESC}},
     1,
     "90-04-31",
     "Nej",
     1},
    {"CancelClicked", {text("920301") + Keys{CANCEL_BUTTON}}, 1, "92-03-01", "Nej", 0},
    {"ClickOnNothingGivesTheNotice", {{click(11, 30)}, {{'x'}}, {ESC}}, 1, "  -  -  ", "Nej", 1},
    {"ClickInAFieldMovesTheCursor",
     {{click(14, 58), SPACE, ENTER, ENTER}},
     0,
     "  -  -  ",
     "Ja ",
     0},
    {"CancelInTheButtonBar", {{ENTER, ENTER, RIGHT, ENTER}}, 1, "  -  -  ", "Nej", 0},
    {"EscInTheButtonBarEditsAgain",
     {{ENTER, ENTER}, {ESC}, {TAB, SPACE, ENTER, ENTER}},
     0,
     "  -  -  ",
     "Ja ",
     0},
    {"ClickOnAFieldFromTheButtonBar",
     {{ENTER, ENTER}, {click(14, 59)}, {SPACE, ENTER, ENTER}},
     0,
     "  -  -  ",
     "Ja ",
     0},
    {"ClickOnNothingFromTheButtonBar",
     {{ENTER, ENTER}, {click(3, 3)}, {{'x'}}, {ENTER}},
     0,
     "  -  -  ",
     "Nej",
     1},
    {"FunctionKeyInTheButtonBarRunsItAgain",
     {{ENTER, ENTER}, {f(3)}, {CANCEL_BUTTON}},
     1,
     "  -  -  ",
     "Nej",
     0},
};

INSTANTIATE_TEST_SUITE_P(Keys, FetchFormCases, ::testing::ValuesIn(FETCH_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(FetchForm, InvalidDateNoticeAndTheWindowStays) {
    run_script({text("901301") + Keys{ENTER, ENTER}, {{'x'}}, {ESC}});
    EXPECT_EQ(fetch_form(), 1);
    ASSERT_EQ(waits().size(), 3u);
    EXPECT_EQ(uncovered_message(waits()[1]), "Felaktigt datum! Tryc");
    EXPECT_EQ(rect(waits()[2], 9, 23, 9, 71)[0], FETCH_WINDOW_CELLS[0]);
    EXPECT_EQ(rect(waits()[2], 12, 58, 12, 65)[0], "90-13-01");
}

TEST_F(FetchForm, CenturyOfTheTitleLineDecidesLeapYears) {
    field_set_text(usr_field(SYSDATE), "2026-12-20");
    run_script({text("000229") + Keys{ENTER, ENTER, ENTER}});
    EXPECT_EQ(fetch_form(), 0);
    EXPECT_EQ(headless_beep_count(), 0);
}

// Through the main screen: F3, the form, and the date handed on in six characters.
TEST_F(FetchForm, ChosenFetchHandsOnTheSixCharacterDate) {
    run_script({{f(3)}, text("920229") + Keys{ENTER, ENTER, ENTER}});
    EXPECT_EQ(choose_command(), CMD_FETCH);
    EXPECT_STREQ(usr_form_field(REDDATE)->buffer, "920229");
    run_script({{f(3)}, {ENTER, ENTER, ENTER}});
    EXPECT_EQ(choose_command(), CMD_FETCH);
    EXPECT_STREQ(usr_form_field(REDDATE)->buffer, "      ");
}

TEST_F(FetchForm, CancelledFetchShowsItsMessageAtOnce) {
    run_script({{f(3)}, {ESC}});
    EXPECT_EQ(choose_command(), 1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
    EXPECT_EQ(cells(TTY_ROW, TTY_COLUMN, 42), "Skärmhanteringen meddelar: Avbrott begärt!");
}
