#include <cstring>

#include "platform/screen_window.h"
#include "pnl/usr_data.h"
#include "pnl/usr_help.h"
#include "test_screen_support.h"
#include "ui/help.h"

using namespace screen_test;

using HelpPages = MainScreenTest;

TEST_F(HelpPages, PageShowsOverTheScreenAndAnyKeyRestoresIt) {
    const std::string before = screen_text();
    const Key closing_keys[] = {{'x'}, {INPUT_ESC}, {INPUT_F1 + 4}, {INPUT_MOUSE_RIGHT}};
    for (const Key& key : closing_keys) {
        run_script({{key}, {{INPUT_ESC}}});
        EXPECT_EQ(show_help_page(HELP_KEYS), 0);
        ASSERT_EQ(waits().size(), 1u);
        // The frame runs from row 2, column 3 to row 22, column 76, the title centred.
        const std::string frame_top = "┌" + std::string() + "───────────────────────────" +
                                      " Hjälp Tangenter " + "────────────────────────────┐";
        EXPECT_EQ(waits()[0].find(frame_top), waits()[0].find("┌", 81 * 2));
        EXPECT_NE(waits()[0].find("└────"), std::string::npos);
        // Everything comes back; the message line keeps the prompt written under the page.
        EXPECT_EQ(screen_diff(screen_text(), before, {MESSLINE_ROW}), "");
        EXPECT_EQ(screen_next_input(), INPUT_ESC);  // the closing key was not passed on
    }
}

TEST_F(HelpPages, LinesArePlacedInTheWindow) {
    for (int page = 1; page <= HELP_PAGE_COUNT; ++page) {
        run_script({{{'x'}}});
        show_help_page(page);
        const std::string& shown = waits()[0];
        for (int line = 0; line < HELP_LINES; ++line) {
            // Rows 3 to 21, columns 4 to 75, between the sides of the frame.
            std::string text = help_line(page, line);
            text.resize(HELP_WIDTH, ' ');
            std::string expected = "│";
            for (char ch : text) {
                cp437::append_utf8(expected, cp437::unicode_of[static_cast<unsigned char>(ch)]);
            }
            expected += "│";
            std::size_t start = 0;
            for (int r = 0; r < 3 + line; ++r) start = shown.find('\n', start) + 1;
            const std::string row = shown.substr(start, shown.find('\n', start) - start);
            EXPECT_NE(row.find(expected), std::string::npos) << page << " " << line;
        }
    }
}

TEST_F(HelpPages, EveryLineFitsAndTheTitlesAreThePages) {
    const char* const titles[] = {" Hjälp Dataöverföring ",
                                  " Hjälp Brevlåda ",
                                  " Hjälp Inställningar Kommunikation ",
                                  " Hjälp Inställningar Användare ",
                                  " Hjälp Inställningar Synkron kommunikation ",
                                  " Hjälp Tangenter ",
                                  " Om Sandrova "};
    for (int page = 1; page <= HELP_PAGE_COUNT; ++page) {
        for (int line = 0; line < HELP_LINES; ++line) {
            EXPECT_LE(std::strlen(help_line(page, line)), std::size_t{HELP_WIDTH})
                << page << " " << line;
        }
        run_script({{{'x'}}});
        show_help_page(page);
        EXPECT_NE(waits()[0].find(titles[page - 1]), std::string::npos) << page;
    }
    EXPECT_STREQ(help_line(HELP_KEYS, 11),
                 "  \x18 \x19   : Byter f\x84lt. G\x84ller f\x84lt med en rad.");
    EXPECT_STREQ(help_line(HELP_ABOUT, 1), "");
}

TEST_F(HelpPages, NoRoomForTheWindow) {
    while (window_open(0, 0, 1, 1) > 0) {
    }
    const std::string before = screen_text();
    run_script({{{'x'}}, {{'y'}}});
    EXPECT_EQ(show_help_page(HELP_MAILBOX), -1);
    ASSERT_EQ(waits().size(), 2u);
    EXPECT_NE(waits()[0].find("För lite minne!! res = -1"), std::string::npos);
    EXPECT_EQ(waits()[0].find(" Hjälp Brevlåda "), std::string::npos);
    window_reset();
}
