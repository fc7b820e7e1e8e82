// The letter viewer: the mailbox menu, the file shown in the output window, and its
// deletion after two confirmations.
#include <cstring>
#include <string>

#include "core/transfer.h"
#include "test_forms_support.h"
#include "ui/letter_viewer.h"

using namespace screen_test;
using namespace forms_test;

namespace {

const Key UP{INPUT_UP};

std::string header(const std::string& name) {
    return "                          * * *   " + name + "   * * * \r\n";
}

class LetterViewer : public HomeScreenTest {
protected:
    // Two reports and three letters, the index pointing at the newest of each.
    void fill_mailbox() {
        home_.write("sandrova.ndx", "brev.003\navst.002\n");
        for (const char* name : {"avst.001", "avst.002", "brev.001", "brev.002", "brev.003"}) {
            home_.write(name, header(name) + "Rad ett i " + name + "\r\n");
        }
    }
};

const std::vector<std::string> MAILBOX_MENU = {
    "╔═ Brevlåda ═╗", "║avst.002    ║", "║avst.001    ║", "║            ║", "║            ║",
    "║            ║", "║            ║", "║            ║", "║            ║", "║            ║",
    "║            ║", "║            ║", "║            ║", "║            ║", "║brev.001    ║",
    "║brev.002    ║", "║brev.003    ║", "╚════════════╝",
};

}  // namespace

TEST_F(LetterViewer, MenuShowsReportsFromTheTopAndLettersFromTheBottom) {
    fill_mailbox();
    const std::string before = screen_text();
    run_script({{ENTER}});
    char name[MAILBOX_NAME_BUFFER] = "unchanged";
    EXPECT_EQ(choose_mailbox_file(name), 0);
    EXPECT_STREQ(name, "avst.002");
    ASSERT_EQ(waits().size(), 1u);
    EXPECT_EQ(rect(waits()[0], 5, 23, 22, 36), MAILBOX_MENU);
    EXPECT_EQ(rect(waits()[0], 9, 2, 9, 22)[0], "Välj med piltangent e");
    // The menu is gone before the file is shown.
    EXPECT_EQ(screen_diff(before, screen_text(), {MESSLINE_ROW}), "");
}

namespace {

struct ChoiceCase {
    const char* name;
    std::vector<Keys> batches;
    int result;
    int error;
    const char* chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class MailboxChoice : public LetterViewer, public ::testing::WithParamInterface<ChoiceCase> {};

}  // namespace

TEST_P(MailboxChoice, ResultAndName) {
    fill_mailbox();
    run_script(GetParam().batches);
    char name[MAILBOX_NAME_BUFFER] = "unchanged";
    EXPECT_EQ(choose_mailbox_file(name), GetParam().result);
    EXPECT_EQ(error_code, GetParam().error);
    EXPECT_STREQ(name, GetParam().chosen);
}

const ChoiceCase CHOICE_CASES[] = {
    {"NewestLetterOnTheLastLine", {{UP, ENTER}}, 0, 0, "brev.003"},
    {"OldestLetter", {{UP, UP, UP, ENTER}}, 0, 0, "brev.001"},
    {"BlankLine", {{DOWN, DOWN, ENTER}}, -1, 204, "unchanged"},
    {"ClickOnABlankLine", {{click(13, 28)}}, -1, 204, "unchanged"},
    {"Esc", {{ESC}}, -1, 201, "unchanged"},
    {"ClickOutsideGivesTheNotice", {{click(3, 60)}, {{'x'}}, {DOWN, ENTER}}, 0, 0, "avst.001"},
    {"FunctionKeysAreIgnored", {{f(5)}, {ENTER}}, 0, 0, "avst.002"},
};

INSTANTIATE_TEST_SUITE_P(Keys, MailboxChoice, ::testing::ValuesIn(CHOICE_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(LetterViewer, EmptyOrUnreadableStore) {
    char name[MAILBOX_NAME_BUFFER] = "unchanged";
    EXPECT_EQ(choose_mailbox_file(name), -1);
    EXPECT_EQ(error_code, ERROR_DISK_MAILBOX_EMPTY);
    std::strcpy(program_session.home_directory, (home_.path + "missing/").c_str());
    EXPECT_EQ(choose_mailbox_file(name), -1);
    EXPECT_EQ(error_code, ERROR_DISK_OPEN);
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(LetterViewer, LongFileScrollsInPiecesOfSeventySevenCharacters) {
    std::string file = header("brev.001");
    for (int i = 1; i <= 12; ++i) file += "Rad " + std::to_string(i) + "\r\n";
    file += std::string(77, 'a') + std::string(3, 'b') + "\r\n";
    home_.write("brev.001", file);
    run_script({{{'n'}}});
    EXPECT_EQ(show_mailbox_file("brev.001"), 0);
    ASSERT_EQ(waits().size(), 1u);
    const std::vector<std::string> window = rect(waits()[0], TTY_ROW, 1, TTY_ROW + 11, 78);
    // The header, 12 lines and a line of two pieces, 15 in all: the last 12 remain.
    EXPECT_EQ(window[0], "Rad 3" + std::string(73, ' '));
    EXPECT_EQ(window[9], "Rad 12" + std::string(72, ' '));
    EXPECT_EQ(window[10], std::string(77, 'a') + " ");
    EXPECT_EQ(window[11], "bbb " + std::string(74, ' '));
    EXPECT_EQ(message_line(waits()[0]), "Skall brevet raderas från brevlådan ? (J/N)");
    // Blank again afterwards.
    EXPECT_EQ(rect(TTY_ROW, 1, TTY_ROW, 78)[0], std::string(78, ' '));
}

TEST_F(LetterViewer, DeletedOnlyAfterJTwice) {
    struct {
        std::vector<Keys> answers;
        bool kept;
    } const cases[] = {
        {{{{'n'}}}, true},
        {{{{'J'}}, {{'n'}}}, true},
        {{{{'j'}}, {ESC}}, true},
        {{{{'J'}}, {{'j'}}}, false},
    };
    for (const auto& c : cases) {
        fill_mailbox();
        run_script(c.answers);
        EXPECT_EQ(show_mailbox_file("brev.002"), 0);
        EXPECT_EQ(home_.exists("brev.002"), c.kept);
    }
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_EQ(message_line(waits()[1]), "Bekräfta radering med J ?");
    // No longer listed; the index is unchanged.
    run_script({{UP, UP, ENTER}});
    char name[MAILBOX_NAME_BUFFER];
    EXPECT_EQ(choose_mailbox_file(name), 0);
    EXPECT_STREQ(name, "brev.001");
    EXPECT_EQ(home_.read("sandrova.ndx"), "brev.003\navst.002\n");
}

TEST_F(LetterViewer, FileGoneBeforeItIsShownOrDeleted) {
    fill_mailbox();
    EXPECT_EQ(show_mailbox_file("brev.009"), -1);
    EXPECT_EQ(error_code, ERROR_DISK_NOT_FOUND);
    // Deleted by someone else while the second question waits: the failed deletion is
    // reported.
    run_script({{{'J'}}, {}});
    headless_set_exhausted_handler([] {
        static int waits_seen = 0;
        if (++waits_seen == 2)
            std::remove((std::string(program_session.home_directory) + "brev.001").c_str());
        headless_push_key('J');
    });
    EXPECT_EQ(show_mailbox_file("brev.001"), -1);
    EXPECT_EQ(error_code, ERROR_DISK_SYSTEM);
}

TEST_F(LetterViewer, ReadMailCommand) {
    fill_mailbox();
    std::strcpy(settings.modemtyp, "Synkron_Uppringning");
    run_script({{UP, ENTER}, {{'n'}}});
    EXPECT_EQ(run_read_mail(), 0);
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_NE(waits()[1].find("Rad ett i brev.003"), std::string::npos);
    run_script({{ESC}});
    EXPECT_EQ(run_read_mail(), -1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
}
