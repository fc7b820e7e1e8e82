#include <cstring>

#include "pnl/usr_data.h"
#include "state/transfer_record.h"
#include "test_screen_support.h"
#include "ui/usrmenu.h"

using namespace screen_test;

namespace {

class FileMenu : public MainScreenTest {
protected:
    void TearDown() override {
        field_hide(usr_field(FILEMENU));  // as the main screen does after the command
        MainScreenTest::TearDown();
    }
    // Puts `text` blank-padded into menyfiler entry k.
    void entry(int k, const char* text) {
        std::memset(settings.menyfiler[k], ' ', MENU_FILE_WIDTH);
        std::memcpy(settings.menyfiler[k], text, std::strlen(text));
    }
    std::string file_name() {
        return std::string(usr_field(FILENAME)->buffer, TRANSFER_FILE_NAME_LENGTH);
    }
};

const Key DOWN{INPUT_DOWN};
const Key ENTER{INPUT_ENTER};

}  // namespace

TEST_F(FileMenu, AllEntriesEmpty) {
    EXPECT_EQ(choose_menu_file(), 2);
    EXPECT_EQ(error_code, ERROR_MENU_EMPTY);
}

TEST_F(FileMenu, EscCancels) {
    entry(0, "/data/a.txt");
    run_script({{{INPUT_ESC}}});
    EXPECT_EQ(choose_menu_file(), 1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
    EXPECT_EQ(file_name(), std::string(47, ' '));
}

TEST_F(FileMenu, EmptyLineIsAChoiceAndGivesAnError) {
    entry(0, "  /data/first.txt  comment");
    entry(2, "/data/third.txt");
    run_script({{DOWN, ENTER}});
    EXPECT_EQ(choose_menu_file(), 4);
    EXPECT_EQ(error_code, ERROR_MENU_LINE_EMPTY);
    ASSERT_EQ(waits().size(), 1u);
    const std::string& shown = waits()[0];
    EXPECT_NE(shown.find("╔═══════════════════ Filmeny ═══════════════════╗"), std::string::npos);
    EXPECT_NE(shown.find("║/data/first.txt                                ║"), std::string::npos);
    EXPECT_NE(shown.find("║                                               ║"), std::string::npos);
    EXPECT_NE(shown.find("║/data/third.txt                                ║"), std::string::npos);
}

TEST_F(FileMenu, ThirdEntryIsCopied) {
    entry(0, "/data/first.txt");
    entry(2, "/data/third.txt old");
    run_script({{DOWN, DOWN, ENTER}});
    EXPECT_EQ(choose_menu_file(), 0);
    EXPECT_EQ(file_name(), "/data/third.txt" + std::string(32, ' '));
    // FILENAME lies under the menu's window; it shows once the menu is gone.
    field_hide(usr_field(FILEMENU));
    EXPECT_EQ(cells(7, 24, 16), "/data/third.txt ");
}

TEST_F(FileMenu, ClickOutsideAndFunctionKeysRunTheMenuAgain) {
    entry(1, "/b");
    run_script({{click(20, 5)}, {{'x'}}, {{INPUT_F1 + 1}, DOWN, ENTER}});
    EXPECT_EQ(choose_menu_file(), 0);
    EXPECT_EQ(file_name().substr(0, 3), "/b ");
    ASSERT_EQ(waits().size(), 3u);
    // The notice goes into the message line, which the menu's window partly covers.
    EXPECT_NE(waits()[1].find("│ Musens markör utanför║"), std::string::npos);
}

TEST_F(FileMenu, ClickOnALineChoosesIt) {
    entry(0, "/a");
    entry(7, "/h");
    run_script({{click(15, 30)}});
    EXPECT_EQ(choose_menu_file(), 0);
    EXPECT_EQ(file_name().substr(0, 3), "/h ");
}

TEST(FirstWord, Cases) {
    struct {
        const char* text;
        std::size_t size;
        const char* word;
    } const cases[] = {
        {"  /a/b  c", 20, "/a/b"},
        {"", 20, ""},
        {"     ", 20, ""},
        {"abcdef", 4, "abc"},
    };
    for (const auto& c : cases) {
        char out[20];
        EXPECT_EQ(first_word(c.text, out, c.size), std::strlen(c.word)) << c.text;
        EXPECT_STREQ(out, c.word);
    }
}
