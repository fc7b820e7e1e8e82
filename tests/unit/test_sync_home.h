// A private home directory for the tests of the synchronous link, with the headless
// screen running so that the output window and the message line can be read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core.h"
#include "messages.h"
#include "platform/screen.h"
#include "scratch_dir.h"
#include "settings.h"
#include "usr_data.h"

class SyncHome : public ::testing::Test {
protected:
    void SetUp() override {
        saved_home_ = home_directory;
        std::strcpy(home_directory, home_.path.c_str());
        settings_init_blank(&settings);
        temp_cleanup_enabled = true;
        error_code = 0;
        headless_reset();
        ASSERT_EQ(screen_start(&headless_backend), 0);
        clear_output_window();
    }
    void TearDown() override {
        screen_stop();
        std::strcpy(home_directory, saved_home_.c_str());
    }

    // Copies text into a fixed-width settings field, padded with blanks to its width.
    template <std::size_t N>
    static void set_field(char (&field)[N], const char* text) {
        std::memset(field, ' ', N - 1);
        field[N - 1] = '\0';
        std::memcpy(field, text, std::min(std::strlen(text), N - 1));
    }

    // The output window's lines up to the last one written, trailing blanks removed.
    static std::vector<std::string> output_lines() {
        std::vector<std::string> rows;
        for (int r = TTY_ROW; r < TTY_ROW + TTY_HEIGHT; ++r) {
            char text[SCREEN_COLUMNS + 1];
            headless_row_text(r, text);
            std::string row(text + TTY_COLUMN, TTY_WIDTH);
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

    static std::string message_line() {
        char text[SCREEN_COLUMNS + 1];
        headless_row_text(MESSLINE_ROW, text);
        std::string row(text + MESSLINE_COLUMN, MESSLINE_WIDTH);
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }

    ScratchDir home_;
    std::string saved_home_;
};
