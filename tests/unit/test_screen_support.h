// Helpers for screen tests on the headless backend: scripted input, the grid as UTF-8
// text, and a fixture with a fresh main screen on a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "pnl/usr_data.h"
#include "pnl/usr_data_forms.h"
#include "state/messages.h"
#include "state/settings.h"
#include "ui/main_screen.h"

namespace screen_test {

// One scripted input event: a key, or a click at row, column.
struct Key {
    int key;
    int row = 0;
    int column = 0;
};

using Keys = std::vector<Key>;

// Each character of a code page 437 text as a key.
inline Keys text(const char* cp437_text) {
    Keys keys;
    for (const char* p = cp437_text; *p; ++p) keys.push_back({static_cast<unsigned char>(*p)});
    return keys;
}

inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Key click(int row, int column) {
    return {INPUT_MOUSE_LEFT, row, column};
}

inline void push(const Keys& keys) {
    for (const Key& k : keys) headless_push_click(k.key, k.row, k.column);
}

// Row `row` of the grid as UTF-8.
inline std::string row_text(int row) {
    std::string out;
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
        cp437::append_utf8(out, cp437::unicode_of[screen_grid().cells[row][c].ch]);
    }
    return out;
}

// The whole grid as 25 UTF-8 lines, each ended by "\n".
inline std::string screen_text() {
    std::string out;
    for (int r = 0; r < SCREEN_ROWS; ++r) out += row_text(r) + "\n";
    return out;
}

// Columns c .. c + width - 1 of a row, as UTF-8.
inline std::string cells(int row, int column, int width) {
    std::string out;
    for (int c = column; c < column + width; ++c) {
        cp437::append_utf8(out, cp437::unicode_of[screen_grid().cells[row][c].ch]);
    }
    return out;
}

// The rows where two screens differ, each as "row N: a | b"; "" when they are equal.
// Rows listed in `ignored` are not compared.
inline std::string screen_diff(const std::string& a, const std::string& b,
                               std::vector<int> ignored = {}) {
    std::string out;
    std::size_t pa = 0;
    std::size_t pb = 0;
    for (int row = 0; pa < a.size() || pb < b.size(); ++row) {
        const std::size_t ea = std::min(a.find('\n', pa), a.size());
        const std::size_t eb = std::min(b.find('\n', pb), b.size());
        const std::string ra = a.substr(pa, ea - pa);
        const std::string rb = b.substr(pb, eb - pb);
        bool skip = false;
        for (int r : ignored) skip = skip || r == row;
        if (!skip && ra != rb) out += "row " + std::to_string(row) + ": " + ra + " | " + rb + "\n";
        pa = ea + 1;
        pb = eb + 1;
    }
    return out;
}

inline uint8_t attr_at(int row, int column) {
    return screen_grid().cells[row][column].attr;
}

// Input in batches: each time the program waits with nothing queued, the screen is
// recorded and the next batch is queued. Waiting once more than there are batches fails
// the test.
struct Script {
    std::vector<Keys> batches;
    std::size_t next = 0;
    std::vector<std::string> screens;  // the screen at each wait
};

inline Script& script() {
    static Script s;
    return s;
}

inline void on_wait() {
    Script& s = script();
    s.screens.push_back(screen_text());
    if (s.next >= s.batches.size()) {
        ADD_FAILURE() << "the program waits for more input than the test gave; screen:\n"
                      << s.screens.back();
        std::abort();
    }
    push(s.batches[s.next++]);
}

// Gives the batches to the waits to come, one a wait. (Input queued before the program
// starts would be lost where it empties the keyboard buffer.)
inline void run_script(std::vector<Keys> batches) {
    script() = Script{};
    script().batches = std::move(batches);
    headless_set_exhausted_handler(on_wait);
}

// The screens recorded at the waits.
inline const std::vector<std::string>& waits() {
    return script().screens;
}

// 1990-03-15 09:05:07 UTC.
constexpr std::time_t FIXED_TIME = 637491907;

// A fresh main screen on the headless backend, blank Settings, a fake clock in UTC.
class MainScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        bios_fake_clock_set(FIXED_TIME);
        headless_reset();
        headless_set_exhausted_handler(nullptr);
        script() = Script{};
        ASSERT_EQ(screen_start(&headless_backend), 0);
        settings_init_blank(&settings);
        // The main screen's input fields, the fetch form and the seal key window start as
        // after the program's start.
        field_set_text(usr_field(PASSWD), "");
        field_set_text(usr_field(FILENAME), "");
        std::strcpy(usr_form_field(REDDATE)->buffer, "  -  -  ");
        std::strcpy(usr_form_field(REGET)->buffer, "   ");
        std::strcpy(usr_form_field(SEAL_SIGKEYP2)->buffer, "     ");
        std::strcpy(usr_form_field(SEAL_SIGKEYCD)->buffer, " ");
        error_code = ERROR_NONE;
        screen_show_first();
    }
    void TearDown() override {
        headless_set_exhausted_handler(nullptr);
        screen_close();
        bios_real_clock();
    }
};

}  // namespace screen_test
