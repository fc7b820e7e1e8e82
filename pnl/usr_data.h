// The main screen (panel usr_data): the places of its areas.
#pragma once

// The message line, for wait texts, prompts and notices.
constexpr int MESSLINE_ROW = 9;
constexpr int MESSLINE_COLUMN = 2;
constexpr int MESSLINE_WIDTH = 76;

// The inside of the framed output window.
constexpr int TTY_ROW = 11;
constexpr int TTY_COLUMN = 1;
constexpr int TTY_WIDTH = 78;
constexpr int TTY_HEIGHT = 12;
