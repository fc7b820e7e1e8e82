// The exit statuses of the program, which a script can branch on.
#pragma once

constexpr int EXIT_USAGE = 2;      // a bad command line, secret file or missing terminal
constexpr int EXIT_STARTUP = 255;  // a start-up check failed
constexpr int EXIT_ERROR_BASE = 10;

// 10 + the group of an ErrorCode (10 operating system ... 16 synchronous link).
inline int exit_status_of(int code) {
    return EXIT_ERROR_BASE + code / 100;
}
