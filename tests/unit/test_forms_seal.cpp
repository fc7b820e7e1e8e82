// The seal key window "Sända Data": when it is shown, its cells, and its results.
#include <cstring>
#include <string>

#include "config/procinfo.h"
#include "data/seal_key_check.h"
#include "test_forms_support.h"
#include "ui/forms.h"

using namespace screen_test;
using namespace forms_test;

namespace {

constexpr const char* STORED_KEY = "123456789012345678901234567890";
constexpr const char* COMPLETION = "54321";

// The check character that completes STORED_KEY + COMPLETION.
char right_check() {
    for (char c = '0'; c <= '9'; ++c) {
        const std::string key = std::string(STORED_KEY) + COMPLETION + c;
        if (check_digit_ok(key.c_str()) == 0) return c;
    }
    return '?';
}

char wrong_check() {
    return right_check() == '0' ? '1' : '0';
}

// The completion, Tab to the check character field, the check character.
Keys typed_key(char check) {
    return text(COMPLETION) + Keys{TAB, {static_cast<unsigned char>(check)}};
}

const std::vector<std::string> SEAL_WINDOW_CELLS = {
    "┌───────────────── Sända Data ──────────────────┐",
    "│                                               │",
    "│                                               │",
    "│   Kompletteringsnyckel                        │",
    "│                                               │",
    "│                                               │",
    "│                                               │",
    "│                                               │",
    "├───────────────────────────────────────────────┤",
    "│                                               │",
    "│              OK           AVBRYT              │",
    "│                                               │",
    "└───────────────────────────────────────────────┘",
};

const Key OK_BUTTON = click(19, 39);
const Key CANCEL_BUTTON = click(19, 51);

class SealPrompt : public MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();  // today is 1990-03-15
        processing_info_clear(&processing_info);
        std::strcpy(processing_info.kindLetter, "S");
        std::strcpy(settings.sigillnyckel, STORED_KEY);
        std::strcpy(settings.sigilldatum, "93-12-31");
    }
    SealKeySource key;  // the seal key of the send that asks
};

}  // namespace

TEST_F(SealPrompt, NoWindowWithoutASealOrAfterTheSealDate) {
    struct {
        const char* kind;
        const char* seal_date;
        int result;
    } const cases[] = {
        {"A", "93-12-31", 0},  {"B", "  -  -  ", 0},  {"S", "90-03-14", SEAL_DATE_PASSED},
        {"x", "89-12-31", 14}, {"s", "  -  -  ", 14}, {"X", "", 14},
    };
    for (const auto& c : cases) {
        std::strcpy(processing_info.kindLetter, c.kind);
        std::strcpy(settings.sigilldatum, c.seal_date);
        // No input is given: a window waiting for it would fail the test.
        EXPECT_EQ(seal_prompt(key), c.result) << c.kind << " " << c.seal_date;
    }
}

TEST_F(SealPrompt, WindowCellForCellOnTheLastValidDay) {
    std::strcpy(settings.sigilldatum, "90-03-15");
    const std::string before = screen_text();
    run_script({{ESC}});
    EXPECT_EQ(seal_prompt(key), SEAL_PROMPT_CANCELLED);
    ASSERT_EQ(waits().size(), 1u);
    EXPECT_EQ(rect(waits()[0], 9, 23, 21, 71), SEAL_WINDOW_CELLS);
    EXPECT_EQ(rect(waits()[0], 9, 2, 9, 22)[0], "Ange din kompettering");
    EXPECT_EQ(screen_diff(before, screen_text(), {MESSLINE_ROW}), "");
}

TEST_F(SealPrompt, TypedCharactersAreMaskedAndKeptForTheNextSend) {
    run_script({typed_key(right_check()) + Keys{ENTER}, {ENTER}});
    EXPECT_EQ(seal_prompt(key), 0);
    EXPECT_STREQ(key.completion, COMPLETION);
    EXPECT_EQ(key.check[0], right_check());
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_EQ(rect(waits()[1], 12, 54, 12, 59)[0], "******");
    // The next send shows the same fields, still masked; OK at once takes them.
    run_script({{OK_BUTTON}});
    EXPECT_EQ(seal_prompt(key), 0);
    EXPECT_EQ(rect(waits()[0], 12, 54, 12, 59)[0], "******");
    EXPECT_EQ(screen_text().find("54321"), std::string::npos);
}

TEST_F(SealPrompt, WrongCheckCharacterKeepsTheWindow) {
    run_script({typed_key(wrong_check()) + Keys{ENTER}, {{'x'}}, {ESC}});
    EXPECT_EQ(seal_prompt(key), SEAL_PROMPT_CANCELLED);
    ASSERT_EQ(waits().size(), 3u);
    EXPECT_EQ(rect(waits()[1], 9, 2, 9, 22)[0], "Felaktig checksiffra ");
    EXPECT_EQ(rect(waits()[2], 9, 23, 9, 71)[0], SEAL_WINDOW_CELLS[0]);
    EXPECT_EQ(headless_beep_count(), 1);
}

namespace {

struct SealCase {
    const char* name;
    std::vector<Keys> batches;
    int result;
    int notices;
};

void PrintTo(const SealCase& c, std::ostream* os) {
    *os << c.name;
}

class SealPromptCases : public SealPrompt, public ::testing::WithParamInterface<SealCase> {};

}  // namespace

TEST_P(SealPromptCases, Result) {
    run_script(GetParam().batches);
    EXPECT_EQ(seal_prompt(key), GetParam().result);
    EXPECT_EQ(headless_beep_count(), GetParam().notices);
}

const SealCase SEAL_CASES[] = {
    {"RightButtonCancels", {{MOUSE_RIGHT}}, 1, 0},
    {"OkClickedWithTheRightKey", {typed_key(right_check()) + Keys{OK_BUTTON}}, 0, 0},
    {"OkClickedWithAWrongKey", {typed_key(wrong_check()) + Keys{OK_BUTTON}, {{'x'}}, {ESC}}, 1, 1},
    {"CancelClicked", {typed_key(right_check()) + Keys{CANCEL_BUTTON}}, 1, 0},
    {"ClickOnNothingEditsAgainWithoutNotice",
     {{click(15, 30)}, typed_key(right_check()) + Keys{ENTER, ENTER}},
     0,
     0},
    {"CancelInTheButtonBar", {typed_key(right_check()) + Keys{ENTER, RIGHT, ENTER}}, 1, 0},
    {"EscInTheButtonBarEditsAgain", {typed_key(right_check()) + Keys{ENTER}, {ESC}, {ESC}}, 1, 0},
    {"ClickOnTheCompletionFromTheButtonBar",
     {typed_key(right_check()) + Keys{ENTER}, {click(12, 56)}, {ENTER, ENTER, ENTER}},
     0,
     0},
    {"ClickOnTheCheckCharacterFromTheButtonBar",
     {typed_key(right_check()) + Keys{ENTER}, {click(12, 59)}, {{'x'}}, {ENTER}},
     0,
     1},
    {"FunctionKeyInTheButtonBarRunsItAgain",
     {typed_key(right_check()) + Keys{ENTER}, {f(9)}, {ENTER}},
     0,
     0},
};

INSTANTIATE_TEST_SUITE_P(Keys, SealPromptCases, ::testing::ValuesIn(SEAL_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });
