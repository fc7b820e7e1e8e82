#include "cli_secrets.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli_face.h"
#include "data/seal.h"
#include "data/seal_key_gate.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/private_file.h"
#include "transfer_journal.h"
#include "ui/forms.h"

namespace {

constexpr std::size_t SECRET_FILE_MAX = 4096;
constexpr int TERMINAL_ATTEMPTS = 3;

void wipe(std::string* text) {
    seal_wipe(text->data(), text->size());
    text->clear();
}

void wipe_lines(std::vector<std::string>* lines) {
    for (std::string& line : *lines) wipe(&line);
    lines->clear();
}

// `text` (UTF-8 in a UTF-8 locale, else taken byte for byte) in code page 437 into
// field, blank-padded to `width`. false when it is longer than the field or holds a
// character code page 437 lacks.
bool put_secret(const std::string& text, char* field, int width) {
    std::string bytes;
    for (std::size_t i = 0, length = 0; i < text.size(); i += length) {
        const long c = cp437::decode_utf8(text.data(), text.size(), i, &length);
        const int b = c < 0 ? -1 : cp437::from_unicode(static_cast<char32_t>(c));
        if (b <= 0) {
            wipe(&bytes);
            return false;
        }
        bytes += static_cast<char>(b);
    }
    const bool fits = bytes.size() <= static_cast<std::size_t>(width);
    if (fits) {
        std::memset(field, ' ', static_cast<std::size_t>(width));
        std::memcpy(field, bytes.data(), bytes.size());
        field[width] = '\0';
    }
    wipe(&bytes);
    return fits;
}

void refuse(const std::string& text) {
    cli_report(("sandrova: " + text).c_str());
}

// What keeps a line of a secret file from being a secret: "" when nothing does. A secret
// is printable text (UTF-8 in a UTF-8 locale, else bytes of the locale's set); the start
// of a UTF-16 file, a byte order mark, a NUL and every other control character are none,
// and neither is a blank line where the secret must be given.
std::string flaw_of(const std::string& line, bool blank_allowed) {
    if (!blank_allowed && line.find_first_not_of(" \t") == std::string::npos) return "is blank";
    const auto starts_with = [&line](const char* bytes) { return line.rfind(bytes, 0) == 0; };
    if (starts_with("\xFF\xFE") || starts_with("\xFE\xFF")) return "is UTF-16";
    if (starts_with("\xEF\xBB\xBF")) return "begins with a byte order mark";
    if (line.find('\0') != std::string::npos) return "holds a NUL byte";
    for (std::size_t i = 0, length = 0; i < line.size(); i += length) {
        const long c = cp437::decode_utf8(line.data(), line.size(), i, &length);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            return "holds a byte that is not a printable character";
        }
    }
    return "";
}

// cli_read_secret_file, with blank lines refused unless blank_allowed.
bool read_secret_lines(const std::string& file, std::size_t needed, bool blank_allowed,
                       std::vector<std::string>* lines) {
    const int status = private_file_read_lines(file.c_str(), SECRET_FILE_MAX, lines);
    switch (status) {
        case 0:
            if (lines->size() < needed) {
                refuse(file + ": holds fewer than " + std::to_string(needed) + " line(s)");
                break;
            }
            for (std::size_t i = 0; i < needed; ++i) {
                const std::string flaw = flaw_of((*lines)[i], blank_allowed);
                if (flaw.empty()) continue;
                refuse(file + ": refused, line " + std::to_string(i + 1) + " " + flaw);
                wipe_lines(lines);
                return false;
            }
            return true;
        case PRIVATE_FILE_OTHERS_READ:
            refuse(file + ": refused, group or others may read it (chmod 600 " + file + ")");
            break;
        case PRIVATE_FILE_NOT_REGULAR:
            refuse(file + ": not a regular file");
            break;
        case PRIVATE_FILE_TOO_LONG:
            refuse(file + ": too long for a secret file");
            break;
        default:
            refuse(file + ": " + std::strerror(errno));
            break;
    }
    wipe_lines(lines);
    return false;
}

}  // namespace

bool cli_read_secret_file(const std::string& file, std::size_t needed,
                          std::vector<std::string>* lines) {
    return read_secret_lines(file, needed, true, lines);
}

namespace {

// Asks for a secret on the terminal with a code page 437 prompt; false after telling why.
bool ask_secret(const char* prompt, std::string* out) {
    char buffer[128];
    const int length = console_read_secret(cp437::to_locale(prompt).c_str(), buffer, sizeof buffer);
    if (length < 0) {
        refuse(console_has_terminal() ? "no answer on the terminal"
                                      : "no terminal to ask on: give the secret in a file");
        return false;
    }
    out->assign(buffer, static_cast<std::size_t>(length));
    seal_wipe(buffer, sizeof buffer);
    return true;
}

// Today as the seal date is written: yy-mm-dd.
std::string today() {
    const BiosTime now = bios_local_time();
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.year % 100, now.month, now.day);
    return text;
}

// The completion and check character (lines[0] and lines[1]) into `key`; the lines are
// wiped. Returns 0, or -1 after telling why.
int put_seal_key(std::vector<std::string>* lines, SealKeySource* key) {
    const bool fits =
        put_secret((*lines)[0], key->completion, 5) && put_secret((*lines)[1], key->check, 1);
    wipe_lines(lines);
    if (!fits) {
        transfer_forget_seal_key(key);
        refuse("the seal key completion has at most 5 characters, the check character 1");
        return -1;
    }
    return 0;
}

// The completion and check character asked on the terminal into `key`. Returns 0, or -1
// after telling why.
int ask_seal_key(SealKeySource* key) {
    std::vector<std::string> lines(2);
    if (!ask_secret("Sigillnyckelns komplettering (5 tecken): ", &lines[0]) ||
        !ask_secret("Kontrollsiffra: ", &lines[1])) {
        wipe_lines(&lines);
        return -1;
    }
    return put_seal_key(&lines, key);
}

}  // namespace

int cli_take_password(const std::string& file, TransferRequest* request) {
    std::vector<std::string> lines;
    if (file.empty()) {
        lines.resize(1);
        if (!ask_secret("Lösenord: "_cp, &lines[0])) return -1;
    } else if (!read_secret_lines(file, 1, false, &lines)) {
        return -1;
    }
    const bool fits = put_secret(lines[0], request->password, sizeof request->password - 1);
    wipe_lines(&lines);
    if (!fits) {
        refuse("the password has at most 6 characters");
        return -1;
    }
    return 0;
}

int cli_take_seal_file(const std::string& file, SealKeySource* key) {
    if (file.empty()) return 0;
    std::vector<std::string> lines;
    if (!read_secret_lines(file, 2, false, &lines)) return -1;
    return put_seal_key(&lines, key);
}

int cli_seal_key_step(Transfer& t) {
    if (!seal_needed()) return 0;
    if (seal_date_passed(today().c_str())) return SEAL_DATE_PASSED;
    SealKeySource& key = t.seal_key;
    if (key.checked) return 0;  // taken and checked before a dial again
    if (!key.from_file && !key.ask) return 0;
    // A file gives the same key again: it has one try, the terminal three.
    const int attempts = key.from_file ? 1 : TERMINAL_ATTEMPTS;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!key.from_file && ask_seal_key(&key) != 0) return SEAL_PROMPT_CANCELLED;
        if (typed_seal_key_ok(key.completion, key.check) == 0) {
            key.checked = true;
            return 0;
        }
        cli_report("Felaktig checksiffra angiven för sigillnyckeln!"_cp);
    }
    return SEAL_PROMPT_CANCELLED;
}
