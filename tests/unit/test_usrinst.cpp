// The settings forms: their cells, every way of leaving them, the seal key and date checks
// of the user form, and the saves the command loop runs for their results.
#include <cstring>
#include <string>

#include "../support/headless_text.h"
#include "config/settings_file.h"
#include "core/core.h"
#include "core/transfer.h"
#include "data/seal_key_check.h"
#include "other_home_holder.h"
#include "platform/screen_window.h"
#include "pnl/usr_inst.h"
#include "test_forms_support.h"
#include "ui/forms.h"
#include "ui/usrinst1.h"

using namespace screen_test;
using namespace forms_test;

namespace {

const std::vector<std::string> COMMUNICATION_FORM = {
    "┌──────────── Inställningar Kommunikation ─────────────┐",
    "│                                                      │",
    "│     Kommunikationsport  COM1                         │",
    "│     Hastighet           1200                         │",
    "│     Modemtyp            Manuell_Uppringning          │",
    "│                                                      │",
    "│                                                      │",
    "├──────────────────────────────────────────────────────┤",
    "│                                                      │",
    "│                  OK            AVBRYT \u00A0              │",
    "│                                                      │",
    "└──────────────────────────────────────────────────────┘",
};
const std::vector<std::string> USER_FORM = {
    "┌───────────────────── Inställningar Användare ──────────────────────┐",
    "│                                                                    │",
    "│   Datafiler Meny  /data/betal.dat                                  │",
    "│                                                                    │",
    "│                                                                    │",
    "│                                                                    │",
    "│                                                                    │",
    "│                                                                    │",
    "│                                                                    │",
    "│                   /data/sista.dat                                  │",
    "│                                                                    │",
    "│   Telefonnummer   08-123 456                                       │",
    "│   Kundidentitet   KUND01                                           │",
    "│                                                                    │",
    "│   Sigillnyckel    ******************************                   │",
    "│   Sigilldatum     93-12-31                                         │",
    "├────────────────────────────────────────────────────────────────────┤",
    "│                                                                    │",
    "│                       OK            AVBRYT \u00A0                       │",
    "│                                                                    │",
    "└────────────────────────────────────────────────────────────────────┘",
};
const std::vector<std::string> SYNC_FORM = {
    "┌─────────── Inställningar Synkron kommunikation ────────────┐",
    "│                                                            │",
    "│    Komm. programvara                                       │",
    "│    Kommandofilens namn                                     │",
    "│    Kommando för HÄMTA                                      │",
    "│                 SÄNDA                                      │",
    "│                 AVSLUTA                                    │",
    "│    Omstyrningstecken     <>                                │",
    "│    Postseparatortecken   JA                                │",
    "│                                                            │",
    "├────────────────────────────────────────────────────────────┤",
    "│                                                            │",
    "│                    OK            AVBRYT \u00A0                  │",
    "│                                                            │",
    "└────────────────────────────────────────────────────────────┘",
};

constexpr const char* STORED_KEY = "123456789012345678901234567890";
constexpr const char* NEW_KEY = "987654321098765432109876543210";
constexpr const char* NEW_COMPLETION = "11111";

// The buttons of the three forms.
const Key CLICK_COMM_OK = click(14, 40), CLICK_COMM_CANCEL = click(14, 55);
const Key CLICK_USER_OK = click(20, 29), CLICK_USER_CANCEL = click(20, 45);
const Key CLICK_SYNC_OK = click(16, 35), CLICK_SYNC_CANCEL = click(16, 50);
// Fields of the user form.
const Key KEY_FIELD = click(16, 25), DATE_FIELD = click(17, 25), PHONE_FIELD = click(13, 25);
const Key END{INPUT_END};

// The check character that completes `stored` + `completion` (there is always one).
char check_for(const char* stored, const char* completion) {
    for (char c = '0'; c <= '9'; ++c) {
        const std::string key = std::string(stored) + completion + c;
        if (check_digit_ok(key.c_str()) == 0) return c;
    }
    return '?';
}

Keys key_fields(const char* stored, const char* completion, char check) {
    return Keys{KEY_FIELD} + text(stored) + Keys{TAB} + text(completion) + Keys{TAB} +
           Keys{{static_cast<unsigned char>(check)}};
}

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

class SettingsForm : public HomeScreenTest {
protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        std::strcpy(settings.menyfiler[0], "/data/betal.dat");
        std::strcpy(settings.menyfiler[7], "/data/sista.dat");
        std::strcpy(settings.telefonnummer, "08-123 456");
        std::strcpy(settings.kundidentitet, "KUND01");
        std::strcpy(settings.sigillnyckel, STORED_KEY);
        std::strcpy(settings.sigilldatum, "93-12-31");
        std::strcpy(settings.synkron_postseparator, "JA ");
    }
    // Every screen the form showed, none with the stored key in the clear.
    void expect_key_never_shown() {
        for (const std::string& screen : waits()) {
            EXPECT_EQ(screen.find(STORED_KEY), std::string::npos) << screen;
        }
    }
};

}  // namespace

TEST_F(SettingsForm, CommunicationFormShowsListDefaultsWhichEscTakesBack) {
    const std::string before = screen_text();
    run_script({{ESC}});
    EXPECT_EQ(settings_form(CMD_SAVE_COMMUNICATION), 1);
    EXPECT_EQ(rect(waits()[0], 5, 21, 16, 76), COMMUNICATION_FORM);
    EXPECT_STREQ(settings.kommunikationsport, "     ");
    EXPECT_STREQ(settings.modemtyp, blanks(26).c_str());
    EXPECT_EQ(screen_diff(before, screen_text(), {MESSLINE_ROW}), "");
}

TEST_F(SettingsForm, UserFormMasksTheStoredKeyAndClearsTheTypedParts) {
    std::strcpy(usr_inst_field(SIGKEYP2)->buffer, "99999");
    std::strcpy(usr_inst_field(SIGKEYCD)->buffer, "9");
    const std::string before = screen_text();
    run_script({{ESC}});
    EXPECT_EQ(settings_form(CMD_SAVE_USER), 1);
    EXPECT_EQ(rect(waits()[0], 2, 5, 22, 74), USER_FORM);
    EXPECT_STREQ(settings.sigillnyckel, STORED_KEY);
    EXPECT_EQ(screen_diff(before, screen_text(), {MESSLINE_ROW}), "");
    expect_key_never_shown();
}

TEST_F(SettingsForm, SyncFormCells) {
    std::strcpy(settings.synkron_postseparator, "   ");
    run_script({{ESC}});
    EXPECT_EQ(settings_form(CMD_SAVE_SYNC), 1);
    EXPECT_EQ(rect(waits()[0], 4, 14, 18, 75), SYNC_FORM);
}

TEST_F(SettingsForm, SaveQuestionAndItsAnswers) {
    run_script({{CLICK_COMM_OK}, {{'x'}}});
    EXPECT_EQ(settings_form(CMD_SAVE_COMMUNICATION), SETTINGS_NOT_SAVED);
    ASSERT_EQ(waits().size(), 2u);
    // Asked under the form's window, which leaves the start of the message line uncovered.
    EXPECT_EQ(rect(waits()[1], 9, 2, 9, 20)[0], "Spara Inställningar");
    for (int key : {int{'J'}, int{'j'}, int{'N'}, int{'n'}, int{INPUT_ESC}, int{INPUT_ENTER}}) {
        headless_push_key('J');  // typed ahead: thrown away before the question waits
        run_script({{{key}}});
        EXPECT_EQ(ask_save_settings(), key == 'J' || key == 'j' ? 0 : SETTINGS_NOT_SAVED) << key;
    }
}

// --- Kommunikation and Synkron kommunikation -------------------------------------------------

namespace {

struct FormCase {
    const char* name;
    int code;
    std::vector<Keys> batches;
    int result;
    char* field;  // a Settings field and what it holds afterwards
    const char* value;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class FormCases : public SettingsForm, public ::testing::WithParamInterface<FormCase> {};

}  // namespace

TEST_P(FormCases, ResultAndValue) {
    const FormCase& c = GetParam();
    run_script(c.batches);
    EXPECT_EQ(settings_form(c.code), c.result);
    EXPECT_EQ(utf8(c.field), c.value);
}

constexpr int COMM = CMD_SAVE_COMMUNICATION;
constexpr int SYNC = CMD_SAVE_SYNC;
char* const PORT = settings.kommunikationsport;
char* const SPEED_SETTING = settings.hastighet;
char* const MODEM = settings.modemtyp;
char* const SEPARATOR = settings.synkron_postseparator;
char* const REDIRECTION = settings.synkron_omdirigering;

const FormCase FORM_CASES[] = {
    {"OkClickedAndSaved", COMM, {{SPACE, CLICK_COMM_OK}, {{'J'}}}, COMM, PORT, "COM2 "},
    {"OkClickedNotSaved",
     COMM,
     {{SPACE, CLICK_COMM_OK}, {{'n'}}},
     SETTINGS_NOT_SAVED,
     PORT,
     "COM2 "},
    {"MinusCyclesBackward", COMM, {{{'-'}, CLICK_COMM_OK}, {{'j'}}}, COMM, PORT, "COM4 "},
    {"EscRestores", COMM, {{SPACE, SPACE, ESC}}, 1, PORT, "     "},
    {"RightButtonRestores", COMM, {{SPACE, MOUSE_RIGHT}}, 1, PORT, "     "},
    {"CancelClickRestores", COMM, {{SPACE, CLICK_COMM_CANCEL}}, 1, PORT, "     "},
    {"ButtonBarOk",
     COMM,
     {{TAB, SPACE, ENTER, ENTER}, {ENTER}, {{'J'}}},
     COMM,
     SPEED_SETTING,
     "2400 "},
    {"ButtonBarCancelRestores",
     COMM,
     {{TAB, SPACE, ENTER, ENTER}, {RIGHT, ENTER}},
     1,
     SPEED_SETTING,
     "     "},
    {"FunctionKeyInTheButtonBarRestores",
     COMM,
     {{TAB, SPACE, ENTER, ENTER}, {f(7)}},
     1,
     SPEED_SETTING,
     "     "},
    {"EscInTheButtonBarEditsAgain",
     COMM,
     {{ENTER, ENTER, ENTER}, {ESC}, {SPACE, ESC}},
     1,
     PORT,
     "     "},
    {"ClickOnNothingGivesTheNoticeThenTheButtonBar",
     COMM,
     {{SPACE, click(6, 30)}, {{'x'}}, {ENTER}, {{'J'}}},
     COMM,
     PORT,
     "COM2 "},
    {"ClickOnAFieldFromTheButtonBar",
     COMM,
     {{ENTER, ENTER, ENTER}, {click(8, 48)}, {SPACE, ENTER, ENTER}, {ENTER}, {{'J'}}},
     COMM,
     SPEED_SETTING,
     "2400 "},
    {"ClickOnNothingFromTheButtonBar",
     COMM,
     {{ENTER, ENTER, ENTER}, {click(3, 3)}, {{'x'}}, {ENTER}, {{'J'}}},
     COMM,
     PORT,
     "COM1 "},
    {"ModemTypeSynchronous",
     COMM,
     {{TAB, TAB, SPACE, SPACE, SPACE, SPACE, CLICK_COMM_OK}, {{'n'}}},
     SETTINGS_NOT_SAVED,
     MODEM,
     "Synkron_Uppringning       "},
    {"SeparatorChangedAndCancelled",
     SYNC,
     {{click(12, 41), SPACE, CLICK_SYNC_CANCEL}},
     1,
     SEPARATOR,
     "JA "},
    {"SeparatorChangedAndSaved",
     SYNC,
     {{click(12, 41), SPACE, CLICK_SYNC_OK}, {{'J'}}},
     SYNC,
     SEPARATOR,
     "NEJ"},
    {"RedirectionCyclesToNone",
     SYNC,
     {{click(11, 41), SPACE, CLICK_SYNC_OK}, {{'J'}}},
     SYNC,
     REDIRECTION,
     "\u00A0\u00A0"},
};

INSTANTIATE_TEST_SUITE_P(Keys, FormCases, ::testing::ValuesIn(FORM_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SettingsForm, SynchronousModemTypeKeptInMemoryMakesTransfersSynchronous) {
    run_script({{TAB, TAB, SPACE, SPACE, SPACE, SPACE, CLICK_COMM_OK}, {{'n'}}});
    ASSERT_EQ(settings_form(CMD_SAVE_COMMUNICATION), SETTINGS_NOT_SAVED);
    EXPECT_TRUE(is_synchronous_link());
}

// --- Användare: the seal key and its date ------------------------------------------------------

namespace {

struct UserCase {
    const char* name;
    std::vector<Keys> batches;
    int result;
    const char* key;     // settings.sigillnyckel afterwards
    const char* date;    // settings.sigilldatum afterwards
    const char* notice;  // the notice shown ("" none)
};

void PrintTo(const UserCase& c, std::ostream* os) {
    *os << c.name;
}

class UserFormCases : public SettingsForm, public ::testing::WithParamInterface<UserCase> {};

}  // namespace

TEST_P(UserFormCases, KeyDateAndNotice) {
    const UserCase& c = GetParam();
    run_form_script(c.batches);
    EXPECT_EQ(settings_form(CMD_SAVE_USER), c.result);
    EXPECT_STREQ(settings.sigillnyckel, c.key);
    EXPECT_STREQ(settings.sigilldatum, c.date);
    EXPECT_EQ(headless_beep_count(), *c.notice ? 1 : 0);
    if (*c.notice) {
        ASSERT_GE(messages().size(), 2u);
        EXPECT_EQ(messages()[1], c.notice);
    }
    expect_key_never_shown();
}

const std::string NO_KEY = blanks(30);
const char NEW_CHECK = check_for(NEW_KEY, NEW_COMPLETION);
const char WRONG_NEW_CHECK = NEW_CHECK == '0' ? '1' : '0';
// Typed over the start of the mask: "9" and 29 asterisks, with a check character that
// passes for them.
const char MASK_CHECK = check_for("9*****************************", NEW_COMPLETION);

constexpr const char* BADLY_FILLED = "Felaktigt ifylld sigillnyckel!";
constexpr const char* BAD_DATE = "Felaktigt datum för sigillnyckeln!";
constexpr const char* BAD_CHECK = "Felaktig checksiffra angiven för sigillnyckeln!";

const UserCase USER_CASES[] = {
    {"UntouchedKeepsTheStoredKey",
     {{CLICK_USER_OK}, {{'J'}}},
     CMD_SAVE_USER,
     STORED_KEY,
     "93-12-31",
     ""},
    {"AllBlankSwitchesSealingOff",
     {{KEY_FIELD, END, DATE_FIELD, END, CLICK_USER_OK}, {{'J'}}},
     CMD_SAVE_USER,
     NO_KEY.c_str(),
     "  -  -  ",
     ""},
    {"DateBlankedWithTheMaskedKey",
     {{DATE_FIELD, END, CLICK_USER_OK}, {{'x'}}, {ESC}},
     1,
     STORED_KEY,
     "93-12-31",
     BADLY_FILLED},
    {"NewKeyWithoutDate",
     {key_fields(NEW_KEY, NEW_COMPLETION, NEW_CHECK) + Keys{DATE_FIELD, END, CLICK_USER_OK},
      {{'x'}},
      {ESC}},
     1,
     STORED_KEY,
     "93-12-31",
     BAD_DATE},
    {"NewKeyWithADate",
     {key_fields(NEW_KEY, NEW_COMPLETION, NEW_CHECK) + Keys{CLICK_USER_OK}, {{'J'}}},
     CMD_SAVE_USER,
     NEW_KEY,
     "93-12-31",
     ""},
    {"NewKeyNotSavedStaysInMemory",
     {key_fields(NEW_KEY, NEW_COMPLETION, NEW_CHECK) + Keys{CLICK_USER_OK}, {{'N'}}},
     SETTINGS_NOT_SAVED,
     NEW_KEY,
     "93-12-31",
     ""},
    {"NewKeyWithAWrongCheckCharacter",
     {key_fields(NEW_KEY, NEW_COMPLETION, WRONG_NEW_CHECK) + Keys{CLICK_USER_OK}, {{'x'}}, {ESC}},
     1,
     STORED_KEY,
     "93-12-31",
     BAD_CHECK},
    {"NewKeyTypedOverPartOfTheMask",
     {key_fields("9", NEW_COMPLETION, MASK_CHECK) + Keys{CLICK_USER_OK}, {{'x'}}, {ESC}},
     1,
     STORED_KEY,
     "93-12-31",
     BADLY_FILLED},
    {"MaskStartBlankedSwitchesSealingOff",
     {{KEY_FIELD, {INPUT_DELETE}, {INPUT_INSERT}, DATE_FIELD, END, CLICK_USER_OK}, {{'J'}}},
     CMD_SAVE_USER,
     NO_KEY.c_str(),
     "  -  -  ",
     ""},
    {"InvalidDateBlocksTheOkButton",
     {Keys{DATE_FIELD} + text("901301") + Keys{CLICK_USER_OK}, {{'x'}}, {ESC}},
     1,
     STORED_KEY,
     "93-12-31",
     BAD_DATE},
    {"InvalidDateBlocksTheButtonBar",
     {Keys{DATE_FIELD} + text("900229") + Keys{ENTER}, {{'x'}}, {CLICK_USER_CANCEL}},
     1,
     STORED_KEY,
     "93-12-31",
     BAD_DATE},
    {"ValidDateThroughTheButtonBar",
     {Keys{DATE_FIELD} + text("920229") + Keys{ENTER}, {ENTER}, {{'J'}}},
     CMD_SAVE_USER,
     STORED_KEY,
     "92-02-29",
     ""},
    {"CancelAfterTypingOverTheMask",
     {key_fields(NEW_KEY, NEW_COMPLETION, NEW_CHECK) + Keys{CLICK_USER_CANCEL}},
     1,
     STORED_KEY,
     "93-12-31",
     ""},
    {"FunctionKeyInTheButtonBarAfterTypingOverTheMask",
     {key_fields(NEW_KEY, NEW_COMPLETION, NEW_CHECK) + Keys{ENTER, ENTER}, {f(8)}},
     1,
     STORED_KEY,
     "93-12-31",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, UserFormCases, ::testing::ValuesIn(USER_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(SettingsForm, OtherFieldsOfTheUserFormAndTheirBackup) {
    run_script({Keys{PHONE_FIELD} + text("0701") + Keys{TAB} + text("X") + Keys{CLICK_USER_CANCEL},
                Keys{PHONE_FIELD} + text("0701") + Keys{click(4, 25), END, CLICK_USER_OK},
                {{'n'}}});
    EXPECT_EQ(settings_form(CMD_SAVE_USER), 1);
    EXPECT_STREQ(settings.telefonnummer, ("08-123 456" + blanks(16)).c_str());
    EXPECT_STREQ(settings.kundidentitet, "KUND01    ");
    EXPECT_EQ(settings_form(CMD_SAVE_USER), SETTINGS_NOT_SAVED);
    EXPECT_STREQ(settings.telefonnummer, ("070123 456" + blanks(16)).c_str());
    EXPECT_STREQ(settings.menyfiler[0], blanks(46).c_str());
    EXPECT_STREQ(settings.menyfiler[7], ("/data/sista.dat" + blanks(31)).c_str());
}

TEST_F(SettingsForm, FormThatCannotBeShownStopsTheProgram) {
    while (window_open(0, 0, 1, 1) > 0) {
    }
    EXPECT_DEATH(settings_form(CMD_SAVE_SYNC), "res == 0, module usrinst1");
    window_reset();
}

// --- The command loop saves the group of the confirmed form --------------------------------------

namespace {

class SettingsSave : public SettingsForm {
protected:
    void SetUp() override {
        SettingsForm::SetUp();
        home_.write("sandrova.cfg", read_installed());
        settings_init_blank(&settings);
        ASSERT_EQ(load_settings("sandrova.cfg", &settings), 0);
        installed_key_ = settings.sigillnyckel;
    }
    static std::string read_installed() {
        std::ifstream in(std::string(FIXTURES_DIR) + "/../../share/demo/sandrova.cfg",
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Chooses with function key `key`, works the form with `batches` and runs the command
    // the choice returned, as the command loop does.
    int choose_and_run(int key, std::vector<Keys> batches) {
        batches.insert(batches.begin(), Keys{f(key)});
        run_script(batches);
        const int code = choose_command();
        run_command(code, COMMAND_TABLE, COMMAND_TABLE_SIZE);
        return code;
    }
    // The Settings a new start of the program reads.
    static Settings reloaded() {
        Settings s;
        settings_init_blank(&s);
        load_settings("sandrova.cfg", &s);
        return s;
    }
    std::string installed_key_;
};

}  // namespace

TEST_F(SettingsSave, EachFormSavesItsOwnGroup) {
    const std::string installed = home_.read("sandrova.cfg");
    // Kommunikation: COM1 becomes COM2; and the other groups changed in memory only.
    std::strcpy(settings.telefonnummer, "000");
    std::strcpy(settings.synkron_kommandofil, "x.cmd");
    EXPECT_EQ(choose_and_run(7, {{SPACE, CLICK_COMM_OK}, {{'J'}}}), CMD_SAVE_COMMUNICATION);
    Settings s = reloaded();
    EXPECT_STREQ(s.kommunikationsport, "COM2 ");
    EXPECT_EQ(std::string(s.telefonnummer).substr(0, 10), "08-7654321");
    EXPECT_EQ(std::string(s.synkron_kommandofil), "fake3780.cmd");

    // Synkron kommunikation: the postseparator changes; the phone number stays the file's.
    EXPECT_EQ(choose_and_run(9, {{click(12, 41), SPACE, CLICK_SYNC_OK}, {{'J'}}}), CMD_SAVE_SYNC);
    s = reloaded();
    EXPECT_STREQ(s.synkron_postseparator, "NEJ");
    EXPECT_STREQ(s.synkron_kommandofil, "x.cmd       ");
    EXPECT_EQ(std::string(s.telefonnummer).substr(0, 10), "08-7654321");

    // Användare untouched: the stored key (shown masked) goes back to the file scrambled,
    // and reads back as the key, not as asterisks.
    EXPECT_EQ(choose_and_run(8, {{CLICK_USER_OK}, {{'J'}}}), CMD_SAVE_USER);
    s = reloaded();
    EXPECT_EQ(std::string(s.sigillnyckel), installed_key_);
    EXPECT_STREQ(s.telefonnummer, ("000" + blanks(23)).c_str());
    EXPECT_EQ(home_.read("sandrova.cfg").find("******"), std::string::npos);
    EXPECT_NE(home_.read("sandrova.cfg"), installed);
}

TEST_F(SettingsSave, NotSavedOrCancelledWritesNothing) {
    const std::string installed = home_.read("sandrova.cfg");
    EXPECT_EQ(choose_and_run(7, {{SPACE, CLICK_COMM_OK}, {{'N'}}}), SETTINGS_NOT_SAVED);
    EXPECT_STREQ(settings.kommunikationsport, "COM2 ");
    EXPECT_EQ(choose_and_run(8, {{PHONE_FIELD, {'9'}, ESC}}), 1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
    EXPECT_EQ(home_.read("sandrova.cfg"), installed);
    EXPECT_STREQ(reloaded().kommunikationsport, "COM1 ");
}

TEST_F(SettingsSave, ASaveOrATransferWhileAnotherProgramHoldsTheHomeIsRefusedNamingIt) {
    const std::string installed = home_.read("sandrova.cfg");
    OtherHolder other(home_.path);
    ASSERT_GT(other.pid, 0);
    EXPECT_EQ(choose_and_run(7, {{SPACE, CLICK_COMM_OK}, {{'J'}}}), CMD_SAVE_COMMUNICATION);
    EXPECT_EQ(error_code, 408);
    EXPECT_EQ(home_.read("sandrova.cfg"), installed);
    const std::string named = home_.path + ": the home directory is in use (held by process " +
                              std::to_string(other.pid) + " (";
    // A long line goes on in the next row at the window's full width.
    std::string window;
    for (const std::string& row : headless_text::output_window_rows()) {
        window += row + std::string(static_cast<std::size_t>(TTY_WIDTH) - row.size(), ' ');
    }
    EXPECT_NE(window.find(named), std::string::npos) << window;
    EXPECT_NE(window.find("Uppkoppling meddelar: Hemkatalogen är upptagen!"_cp), std::string::npos)
        << window;
    // A transfer of the screen is refused the same way, before it opens anything.
    EXPECT_NE(run_command(CMD_FETCH_MAIL, COMMAND_TABLE, COMMAND_TABLE_SIZE), 0);
    EXPECT_EQ(error_code, ERROR_HOME_BUSY);
    EXPECT_FALSE(home_.exists("journal.jsonl"));
    // Once the other program has ended, the same save goes through.
    other.let_go();
    EXPECT_EQ(choose_and_run(7, {{SPACE, CLICK_COMM_OK}, {{'J'}}}), CMD_SAVE_COMMUNICATION);
    EXPECT_NE(home_.read("sandrova.cfg"), installed);
}
