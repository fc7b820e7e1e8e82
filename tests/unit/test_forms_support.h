// Helpers for the tests of the forms: keys, the cells of a window's rectangle, and the
// message line, on the headless main screen of test_screen_support.h.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pnl/usr_data.h"
#include "scratch_dir.h"
#include "state/session.h"
#include "test_screen_support.h"

namespace forms_test {

using screen_test::Key;
using screen_test::Keys;

inline const Key ESC{INPUT_ESC};
inline const Key ENTER{INPUT_ENTER};
inline const Key TAB{INPUT_TAB};
inline const Key DOWN{INPUT_DOWN};
inline const Key RIGHT{INPUT_RIGHT};
inline const Key MOUSE_RIGHT{INPUT_MOUSE_RIGHT};
inline const Key SPACE{' '};

inline Key f(int n) {
    return {INPUT_F1 + n - 1};
}

// The code points of a UTF-8 text.
inline std::u32string decode(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// Rows top..bottom, columns left..right of a screen text (as screen_text gives it), one
// UTF-8 line per row.
inline std::vector<std::string> rect(const std::string& screen, int top, int left, int bottom,
                                     int right) {
    std::vector<std::string> rows;
    const std::u32string all = decode(screen);
    std::size_t start = 0;
    for (int row = 0; row <= bottom; ++row) {
        const std::size_t end = all.find(U'\n', start);
        if (row >= top) {
            std::string cut;
            for (int c = left; c <= right; ++c) cp437::append_utf8(cut, all[start + c]);
            rows.push_back(cut);
        }
        start = end + 1;
    }
    return rows;
}

// The current screen's rectangle.
inline std::vector<std::string> rect(int top, int left, int bottom, int right) {
    return rect(screen_test::screen_text(), top, left, bottom, right);
}

// The message line's text without trailing blanks, as the screen shows it.
inline std::string message_line(const std::string& screen) {
    std::string line = rect(screen, MESSLINE_ROW, MESSLINE_COLUMN, MESSLINE_ROW,
                            MESSLINE_COLUMN + MESSLINE_WIDTH - 1)[0];
    return line.erase(line.find_last_not_of(' ') + 1);
}

// The text of a Settings buffer, as UTF-8.
inline std::string utf8(const char* cp437_text) {
    std::string out;
    for (const char* p = cp437_text; *p; ++p) {
        cp437::append_utf8(out, cp437::unicode_of[static_cast<unsigned char>(*p)]);
    }
    return out;
}

// The main screen with a private home directory.
class HomeScreenTest : public screen_test::MainScreenTest {
protected:
    void SetUp() override {
        MainScreenTest::SetUp();
        saved_home_ = program_session.home_directory;
        std::strcpy(program_session.home_directory, home_.path.c_str());
    }
    void TearDown() override {
        std::strcpy(program_session.home_directory, saved_home_.c_str());
        MainScreenTest::TearDown();
    }
    ScratchDir home_;
    std::string saved_home_;
};

// The message line's text (what it holds, covered by a window or not) at each wait of
// the last run_form_script.
inline std::vector<std::string>& messages() {
    static std::vector<std::string> recorded;
    return recorded;
}

inline void record_message_and_go_on() {
    std::string text = utf8(usr_field(MESSLINE)->buffer);
    messages().push_back(text.erase(text.find_last_not_of(' ') + 1));
    screen_test::on_wait();
}

// screen_test::run_script, recording the message line at every wait as well.
inline void run_form_script(std::vector<Keys> batches) {
    screen_test::run_script(std::move(batches));
    messages().clear();
    headless_set_exhausted_handler(record_message_and_go_on);
}

}  // namespace forms_test
