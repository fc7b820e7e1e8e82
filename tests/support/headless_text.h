// What the headless screen shows, read back as text: any run of cells, the output window
// and the message line, each without its trailing blanks.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"
#include "pnl/usr_data.h"

namespace headless_text {

// The text of `width` cells of `row` from `column`, trailing blanks removed.
inline std::string cells(int row, int column, int width) {
    char text[SCREEN_COLUMNS + 1];
    headless_row_text(row, text);
    std::string cut(text + column, static_cast<std::size_t>(width));
    cut.erase(cut.find_last_not_of(' ') + 1);
    return cut;
}

// Every row of the output window.
inline std::vector<std::string> output_window_rows() {
    std::vector<std::string> rows;
    for (int r = TTY_ROW; r < TTY_ROW + TTY_HEIGHT; ++r) {
        rows.push_back(cells(r, TTY_COLUMN, TTY_WIDTH));
    }
    return rows;
}

// The output window's rows up to the last one written (empty rows between kept).
inline std::vector<std::string> output_lines() {
    std::vector<std::string> rows = output_window_rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

inline std::string message_line() {
    return cells(MESSLINE_ROW, MESSLINE_COLUMN, MESSLINE_WIDTH);
}

}  // namespace headless_text
