// The codes of the commands that the main screen chooses and the command loop runs.
#pragma once

// Command codes chosen on the main screen.
enum CommandCode {
    CMD_QUIT = 500,
    CMD_SEND = 501,
    CMD_FETCH = 502,
    CMD_FILE_MENU = 503,
    CMD_SAVE_COMMUNICATION = 504,
    CMD_SAVE_USER = 505,
    CMD_SAVE_SYNC = 506,
    CMD_FETCH_MAIL = 507,
    CMD_READ_MAIL = 508,
    CMD_NONE = 509,
};
