#include "console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int open_terminal() {
    return open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

void write_text(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// The terminal with echo off (and, for a single key, without line editing) until the
// end of the scope; the old settings come back on every path.
struct QuietTerminal {
    int fd;
    termios saved{};
    bool changed = false;

    QuietTerminal(int terminal, bool single_key) : fd(terminal) {
        if (tcgetattr(fd, &saved) != 0) return;
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        if (single_key) {
            quiet.c_lflag &= static_cast<tcflag_t>(~ICANON);
            quiet.c_cc[VMIN] = 1;
            quiet.c_cc[VTIME] = 0;
        }
        changed = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (changed) tcsetattr(fd, TCSAFLUSH, &saved);
    }
};

// One byte from fd: 0..255, or -1 at the end of input, on an error or a signal.
int read_byte(int fd) {
    unsigned char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : -1;
}

}  // namespace

bool console_is_terminal(int fd) {
    return isatty(fd) == 1;
}

bool console_has_terminal() {
    const int fd = open_terminal();
    if (fd < 0) return false;
    close(fd);
    return true;
}

int console_read_secret(const char* prompt, char* out, std::size_t size) {
    const int fd = open_terminal();
    if (fd < 0) return -1;
    std::size_t length = 0;
    int result = 0;
    {
        // Typed-ahead input is thrown away before the prompt shows, not after.
        const QuietTerminal quiet(fd, false);
        write_text(fd, prompt);
        for (;;) {
            const int byte = read_byte(fd);
            if (byte < 0) {
                result = -1;
                break;
            }
            if (byte == '\n' || byte == '\r') break;
            if (length + 1 < size) out[length++] = static_cast<char>(byte);
        }
    }
    write_text(fd, "\n");
    close(fd);
    if (size > 0) out[length] = '\0';
    return result < 0 ? -1 : static_cast<int>(length);
}

int console_read_key(const char* prompt) {
    const int fd = open_terminal();
    if (fd < 0) return -1;
    int byte = -1;
    {
        const QuietTerminal quiet(fd, true);
        write_text(fd, prompt);
        byte = read_byte(fd);
    }
    write_text(fd, "\n");
    close(fd);
    return byte;
}
