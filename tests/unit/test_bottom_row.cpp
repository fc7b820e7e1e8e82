// The bottom row below the main frame: while a form or menu window covers the message
// line, every prompt, menu prompt and question stands there in full, and the row is blank
// again once the window has gone.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "test_forms_support.h"
#include "ui/forms.h"
#include "ui/letter_viewer.h"
#include "ui/main_screen.h"
#include "ui/usrinst1.h"
#include "ui/usrmenu.h"

using namespace screen_test;
using namespace forms_test;

namespace {

constexpr int BOTTOM_ROW = SCREEN_ROWS - 1;

// Cuts the trailing blanks off the one row that rect returns. On a blank row find_last_not_of
// gives npos, and npos + 1 wraps to 0, so the whole row is erased and the result is "".
std::string bottom_row(const std::string& screen) {
    std::string row = rect(screen, BOTTOM_ROW, 0, BOTTOM_ROW, SCREEN_COLUMNS - 1)[0];
    return row.erase(row.find_last_not_of(' ') + 1);
}

const std::string MENU =
    "  Välj med piltangent eller första bokstav och tryck ENTER. Esc avbryter!";
const std::string BUTTONS = "  Välj med piltangent och tryck ENTER. Esc åter inmatning!";

// One window and the script that works it. Row i is what stands there before batch i is taken, so
// rows and batches run in step: UserForm shows the data file prompt at wait 0, takes thirteen
// tabs, shows the seal date prompt at wait 1, and Esc ends it.
struct PromptCase {
    const char* name;
    std::function<void()> run;  // opens the window and works it with the batches
    std::vector<Keys> batches;
    std::vector<std::string> rows;  // the bottom row at each wait
};

Keys tabs(int count) {
    return Keys(static_cast<std::size_t>(count), TAB);
}

const PromptCase PROMPT_CASES[] = {
    {"FetchForm",
     [] { fetch_form(); },
     {{TAB}, {ENTER}, {ESC}, {ESC}},
     {"  Redovisningsdatum anges. Esc avbryter.", "  Välj inställning med blankslag. Esc avbryter.",
      BUTTONS, "  Redovisningsdatum anges. Esc avbryter."}},
    {"SealKeyWindow",
     [] {
         // The record is global, so it is cleared first and nothing from an earlier case remains
         // in it.
         processing_info_clear(&processing_info);
         std::strcpy(processing_info.kindLetter, "S");
         std::strcpy(settings.sigilldatum, "93-12-31");
         SealKeySource key;
         seal_prompt(key);
     },
     {{TAB}, {ESC}},
     {"  Ange din kompetteringsnyckel. Esc avbryter.",
      "  Ange kontrolltecknet i din sigillnyckel. Esc avbryter."}},
    {"CommunicationForm",
     [] { settings_form(504); },
     {{ENTER, ENTER, ENTER}, {ENTER}, {{'n'}}},
     {"   Bläddra framåt med mellanslag eller + . Bakåt med - . Esc avbryter.", BUTTONS,
      "  Spara Inställningar till disk ? (J/N)"}},
    {"UserForm",
     [] { settings_form(505); },
     {{tabs(13)}, {ESC}},
     {"   Datafiler. Skriv in komplett filspecifikation. Esc avbryter.",
      "  Ange sista giltighetsdatum för din sigillnyckel. Esc avbryter."}},
    {"SyncForm",
     [] { settings_form(506); },
     {{TAB}, {ESC}},
     {"  Ange fullständig filnamn på din synkrona programvara. Inkl. bibliotek.",
      "  Ange namn på synkrona programvarans kommandofil."}},
    {"FileMenu",
     [] {
         // Eleven bytes are the path without its terminating zero; what follows in the array stays
         // as it was.
         std::memcpy(settings.menyfiler[0], "/data/a.txt", 11);
         choose_menu_file();
         field_hide(usr_field(FILEMENU));  // as the next choose_command does
     },
     {{ESC}},
     {MENU}},
    {"MailboxMenu",
     [] {
         char name[MAILBOX_NAME_BUFFER];
         choose_mailbox_file(name);
         // The test reads the screen once more after this function returns, so the window has to
         // be hidden by then for the row to be blank.
         field_hide(usr_field(MBOXMENU));
     },
     {{ESC}},
     {MENU}},
};

class BottomRow : public HomeScreenTest, public ::testing::WithParamInterface<PromptCase> {};
class BottomRowOfTheMenus : public MainScreenTest {};

}  // namespace

TEST_P(BottomRow, ShowsTheCoveredMessageLineInFullAndIsBlankAfterwards) {
    home_.write("sandrova.ndx", "brev.001\navst.001\n");
    for (const char* name : {"avst.001", "brev.001"}) home_.write(name, "Rad ett\r\n");
    const PromptCase& c = GetParam();
    // The keys must be in place before the window opens, since the window takes them while it
    // runs.
    run_script(c.batches);
    c.run();
    // Stops the test on a mismatch, because the loop below indexes waits() by the number of
    // expected rows.
    ASSERT_EQ(waits().size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(bottom_row(waits()[i]), c.rows[i]) << "wait " << i;
    }
    EXPECT_EQ(bottom_row(screen_text()), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, BottomRow, ::testing::ValuesIn(PROMPT_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Six batches give six waits. Wait 1 comes after the first Esc, wait 2 after ENTER has opened the
// first pull-down, and wait 4 after 'h' has opened the help pull-down, the one place where the
// menu prompt is expected. The last check reads the screen after the final Esc.
TEST_F(BottomRowOfTheMenus, FollowsWhetherAPullDownCoversTheMessageLine) {
    // The menu bar and the first pull-down lie above the message line; the help pull-down
    // reaches down over it.
    run_script({{ESC}, {ENTER}, {ESC}, {{'h'}}, {ESC}, {ESC}});
    choose_command();
    ASSERT_EQ(waits().size(), 6u);
    EXPECT_EQ(bottom_row(waits()[1]), "");
    EXPECT_EQ(bottom_row(waits()[2]), "");
    EXPECT_EQ(bottom_row(waits()[4]), MENU);
    EXPECT_EQ(bottom_row(screen_text()), "");
}
