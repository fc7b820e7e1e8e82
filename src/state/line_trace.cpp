#include "line_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/private_file.h"
#include "platform/time_text.h"

namespace {

struct {
    std::FILE* file = nullptr;
    std::vector<std::string> secrets;
    std::vector<bool> on_line;  // of each secret: it may be split between frames
    // The last bytes traced in each direction ('>' and '<'), fewer than the longest
    // secret: a secret is found in the stream of a direction, however frames cut it.
    std::string tails[2];
} trace;

std::string& tail_of(char direction) {
    return trace.tails[direction == '<' ? 1 : 0];
}

void forget_tails() {
    for (std::string& tail : trace.tails) tail.clear();
}

// Marks in `hidden` every byte of `window` (the tail of a direction and the new bytes)
// that belongs to a secret: whole occurrences, and for a secret that travels on the line
// an end that begins it (it may go on in the next frame, and the line is written now).
void mark_secrets(const std::string& window, std::vector<bool>* hidden) {
    for (std::size_t s = 0; s < trace.secrets.size(); ++s) {
        const std::string& secret = trace.secrets[s];
        const std::size_t n = secret.size();
        for (std::size_t at = window.find(secret); at != std::string::npos;
             at = window.find(secret, at + 1)) {
            for (std::size_t i = 0; i < n; ++i) (*hidden)[at + i] = true;
        }
        for (std::size_t part = 1; trace.on_line[s] && part < n && part <= window.size(); ++part) {
            if (window.compare(window.size() - part, part, secret, 0, part) == 0) {
                for (std::size_t i = window.size() - part; i < window.size(); ++i) {
                    (*hidden)[i] = true;
                }
            }
        }
    }
}

// The time of day with milliseconds.
std::string time_of_day() {
    const int64_t now = bios_now_us();
    const std::string full = iso8601_local(now);  // yyyy-mm-ddThh:mm:ss+hh:mm
    char text[24];
    std::snprintf(text, sizeof text, "%s.%03d", full.substr(11, 8).c_str(),
                  static_cast<int>(now / 1000 % 1000));
    return text;
}

void write_line(const std::string& line) {
    if (!trace.file) return;
    std::fputs(line.c_str(), trace.file);
    std::fputc('\n', trace.file);
    std::fflush(trace.file);
}

std::string rendered(char direction, const uint8_t* bytes, int length) {
    std::string out(static_cast<std::size_t>(length) * 4 + 1, '\0');
    line_trace_render(direction, bytes, length, out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

int line_trace_open(const char* path) {
    line_trace_close();
    forget_tails();
    trace.file = private_file_open_stream(path);
    if (!trace.file) return -1;
    write_line("# line trace begun " + iso8601_local(bios_now_us()));
    return 0;
}

void line_trace_close() {
    // Every line was flushed as it was written: nothing is left to lose at the close.
    if (trace.file) (void)std::fclose(trace.file);
    trace.file = nullptr;
}

bool line_trace_on() {
    return trace.file != nullptr;
}

void line_trace_hide(const char* secret, bool travels_on_line) {
    std::size_t length = std::strlen(secret);
    while (length > 0 && secret[length - 1] == ' ') --length;
    if (length == 0) return;
    trace.secrets.emplace_back(secret, length);
    trace.on_line.push_back(travels_on_line);
}

void line_trace_forget_secrets() {
    for (std::string& secret : trace.secrets) {
        volatile char* bytes = secret.data();
        for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    }
    trace.secrets.clear();
    trace.on_line.clear();
    forget_tails();
}

void line_trace_render(char direction, const uint8_t* bytes, int length, char* out,
                       std::size_t out_size) {
    std::string& tail = tail_of(direction);
    const std::size_t start = tail.size();
    std::string window = tail;
    window.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    std::vector<bool> hidden(window.size(), false);
    mark_secrets(window, &hidden);
    std::size_t keep = 0;
    for (const std::string& secret : trace.secrets) keep = std::max(keep, secret.size() - 1);
    tail = window.substr(window.size() - std::min(keep, window.size()));
    // Room for the longest form of a byte (\xNN) and the final NUL.
    std::size_t used = 0;
    for (std::size_t i = start; i < window.size() && used + 4 < out_size; ++i) {
        const auto b = static_cast<uint8_t>(window[i]);
        if (hidden[i]) {
            out[used++] = '*';
        } else if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            out[used++] = static_cast<char>(b);
        } else {
            used += static_cast<std::size_t>(std::snprintf(out + used, 5, "\\x%02X", b));
        }
    }
    if (out_size > 0) out[used < out_size ? used : out_size - 1] = '\0';
}

void line_trace_frame(char direction, const char* what, int seq, const uint8_t* data, int length,
                      const char* verdict) {
    if (!trace.file) return;
    char number[8] = "none";
    if (seq >= 0) std::snprintf(number, sizeof number, "0x%02X", seq & 0xFF);
    char head[96];
    std::snprintf(head, sizeof head, " %c %-8s seq=%s len=%d", direction, what, number, length);
    std::string line = time_of_day() + head;
    if (verdict) line += std::string(" verdict=") + verdict;
    if (length > 0) line += " \"" + rendered(direction, data, length) + "\"";
    write_line(line);
}

void line_trace_modem(char direction, const char* text, int length) {
    if (!trace.file) return;
    write_line(time_of_day() + " " + direction + " modem    \"" +
               rendered(direction, reinterpret_cast<const uint8_t*>(text), length) + "\"");
}
