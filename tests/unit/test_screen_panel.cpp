#include <gtest/gtest.h>

#include "platform/screen_panel.h"

TEST(ScreenPanel, Placeholder) {
    EXPECT_EQ(input_code(INPUT_ESC), CODE_ESC);
}
