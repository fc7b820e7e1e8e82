// The whole program loop on the headless backend, driven through one session: the screens
// at its waits are what the terminal test compares the real program's screen with. With
// SANDROVA_RENDER_DIR set they are written there as wait0.txt, wait1.txt, ... (UTF-8).
#include <fstream>

#include "core/core.h"
#include "test_screen_support.h"

using namespace screen_test;

namespace {

const Key ESC{INPUT_ESC};
const Key DOWN{INPUT_DOWN};

}  // namespace

TEST(ScreenRender, SessionToQuit) {
    headless_reset();
    ASSERT_EQ(screen_start(&headless_backend), 0);
    settings_init_blank(&settings);
    screen_show_first();
    run_script({
        text("abc") + Keys{{INPUT_TAB}} + text("/tmp/åäö.txt"_cp),  // after wait 0: start
        {{INPUT_F1}},                                               // wait 1: typed
        {DOWN, DOWN, DOWN, DOWN, DOWN, {INPUT_ENTER}},              // wait 2: help menu
        {{'x'}},                                                    // wait 3: keys page
        {ESC},                                                      // wait 4: back
        {{'a'}},                                                    // wait 5: menu bar
    });
    EXPECT_EQ(command_loop(choose_command, COMMAND_TABLE, COMMAND_TABLE_SIZE), 0);
    headless_set_exhausted_handler(nullptr);
    screen_close();
    ASSERT_EQ(waits().size(), 6u);
    EXPECT_NE(waits()[1].find("***"), std::string::npos);
    EXPECT_NE(waits()[3].find(" Hjälp Tangenter "), std::string::npos);
    if (const char* dir = std::getenv("SANDROVA_RENDER_DIR")) {
        for (std::size_t i = 0; i < waits().size(); ++i) {
            std::ofstream(std::string(dir) + "/wait" + std::to_string(i) + ".txt") << waits()[i];
        }
    }
}
