// The simulated Hayes modem: command line scanning, the commands, result codes, the dial
// and the escape from on line to command mode.
#include "banksim_modem.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "banksim_log.h"

namespace {

enum ModemResult : uint8_t {
    RESULT_OK,
    RESULT_CONNECT,
    RESULT_RING,
    RESULT_NO_CARRIER,
    RESULT_ERROR,
    RESULT_NO_DIALTONE,
    RESULT_BUSY,
    RESULT_NO_ANSWER,
};

struct ResultCode {
    const char* text;
    int code;  // the numeric form (V0)
};

constexpr ResultCode RESULT_CODES[] = {
    {"OK", 0},    {"CONNECT", 1},     {"RING", 2}, {"NO CARRIER", 3},
    {"ERROR", 4}, {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO ANSWER", 8},
};

struct ConnectCode {
    long speed;
    int code;
};

constexpr ConnectCode CONNECT_CODES[] = {
    {1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}, {19200, 14},
};

struct OutcomeName {
    const char* name;
    DialOutcome outcome;
    ModemResult result;  // what the modem says (none for OUTCOME_SILENCE)
};

constexpr OutcomeName OUTCOMES[] = {
    {"connect", OUTCOME_CONNECT, RESULT_CONNECT},
    {"busy", OUTCOME_BUSY, RESULT_BUSY},
    {"no-answer", OUTCOME_NO_ANSWER, RESULT_NO_ANSWER},
    {"no-dialtone", OUTCOME_NO_DIALTONE, RESULT_NO_DIALTONE},
    {"no-carrier", OUTCOME_NO_CARRIER, RESULT_NO_CARRIER},
    {"silence", OUTCOME_SILENCE, RESULT_OK},
};

// Commands of one letter and a number that only set a register or are accepted and
// ignored (speaker, dial method, line options), with their largest value.
enum LetterSetting : uint8_t { SET_ECHO, SET_VERBOSE, SET_QUIET, SET_X, SET_NOTHING };

struct LetterCommand {
    char letter;
    int max;
    LetterSetting setting;
};

constexpr LetterCommand LETTER_COMMANDS[] = {
    {'E', 1, SET_ECHO},    {'V', 1, SET_VERBOSE}, {'Q', 1, SET_QUIET},
    {'X', 4, SET_X},       {'L', 3, SET_NOTHING}, {'M', 3, SET_NOTHING},
    {'B', 1, SET_NOTHING}, {'P', 0, SET_NOTHING}, {'T', 0, SET_NOTHING},
};

// The "&" commands accepted (all without effect but &F), with their largest value.
struct AmpersandCommand {
    char letter;
    int max;
};

constexpr AmpersandCommand AMPERSAND_COMMANDS[] = {
    {'C', 1}, {'D', 3}, {'F', 0}, {'K', 6}, {'Q', 6}, {'S', 1}, {'W', 1},
};

char upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
}

int64_t guard_us(const Modem* m) {
    return static_cast<int64_t>(m->reg.s[12]) * 20000;  // S12 counts fiftieths of a second
}

void add_event(Modem* m, ModemEventKind kind, const uint8_t* bytes = nullptr, size_t count = 0) {
    if (kind == MODEM_EVENT_DATA && !m->events.empty() &&
        m->events.back().kind == MODEM_EVENT_DATA) {
        m->events.back().data.append(reinterpret_cast<const char*>(bytes), count);
        return;
    }
    ModemEvent event{kind, {}};
    if (bytes) event.data.assign(reinterpret_cast<const char*>(bytes), count);
    m->events.push_back(std::move(event));
}

// Puts bytes of command mode on the line at `due`, never ahead of what waits already.
void emit(Modem* m, const std::string& bytes, int64_t due) {
    if (m->later.empty() && due <= m->now) {
        m->to_dte += bytes;
        return;
    }
    if (!m->later.empty()) due = std::max(due, m->later.back().due);
    m->later.push_back({due, bytes});
}

// When a result given now reaches the line: after a reset under way, and the reply delay.
int64_t result_due(const Modem* m) {
    return std::max(m->now, m->reset_until) + m->options.reply_delay_us;
}

long shown_speed(const Modem* m) {
    if (m->options.connect_speed > 0) return m->options.connect_speed;
    return m->port_speed > 0 ? m->port_speed : 9600;
}

// Puts a result code on the line in the form the registers ask for.
void send_result(Modem* m, ModemResult result) {
    std::string text = RESULT_CODES[result].text;
    int code = RESULT_CODES[result].code;
    if (result == RESULT_CONNECT && m->reg.x_level > 0) {
        const long speed = shown_speed(m);
        text += ' ';
        text += std::to_string(speed);
        for (const ConnectCode& c : CONNECT_CODES) {
            if (c.speed == speed) code = c.code;
        }
    }
    bank_log("modem", "-> %s", text.c_str());
    if (m->reg.quiet) return;
    const std::string cr(1, static_cast<char>(m->reg.s[3]));
    const std::string lf(1, static_cast<char>(m->reg.s[4]));
    emit(m, m->reg.verbose ? cr + lf + text + cr + lf : std::to_string(code) + cr, result_due(m));
}

void end_call(Modem* m, const char* why) {
    const bool had_call = modem_connected(m);
    m->mode = MODEM_COMMAND;
    m->escape_count = 0;
    if (had_call) {
        bank_log("modem", "call ended: %s", why);
        add_event(m, MODEM_EVENT_HANGUP);
    }
}

void go_online(Modem* m, int64_t now) {
    m->mode = MODEM_ONLINE;
    m->last_byte_at = now;  // the guard time before an escape counts from here
    m->escape_count = 0;
}

std::string digits_of(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') digits += c;
    }
    return digits;
}

void finish_dial(Modem* m, int64_t now) {
    if (!m->options.number.empty() && digits_of(m->options.number) != m->dialled) {
        bank_log("modem", "nobody answers at %s", m->dialled.c_str());
        m->mode = MODEM_COMMAND;
        send_result(m, RESULT_NO_CARRIER);
        return;
    }
    for (const OutcomeName& o : OUTCOMES) {
        if (o.outcome != m->options.dial) continue;
        send_result(m, o.result);
        if (o.outcome == OUTCOME_CONNECT) {
            go_online(m, now);
            add_event(m, MODEM_EVENT_CONNECT);
        } else {
            m->mode = MODEM_COMMAND;
        }
    }
}

// Reads the decimal number at line[*at], moving *at past it. Returns dflt when no digit
// stands there, -1 for a number above 255.
int take_number(const std::string& line, size_t* at, int dflt) {
    if (*at >= line.size() || line[*at] < '0' || line[*at] > '9') return dflt;
    int value = 0;
    while (*at < line.size() && line[*at] >= '0' && line[*at] <= '9') {
        value = value * 10 + (line[*at] - '0');
        if (value > 255) value = 256;  // keeps reading, stays out of range
        ++*at;
    }
    return value > 255 ? -1 : value;
}

// The result of one command of the line, and whether the line goes on after it.
struct CommandStep {
    bool ok;
    bool line_ends;  // the command takes the rest of the line or ends it (D, Z, A, O)
    bool answered;   // the command has put its own result on the line (or will)
};

CommandStep command_letter(Modem* m, char letter, const std::string& line, size_t* at) {
    for (const LetterCommand& c : LETTER_COMMANDS) {
        if (c.letter != letter) continue;
        const int value = take_number(line, at, 0);
        if (value < 0 || value > c.max) return {false, false, false};
        switch (c.setting) {
            case SET_ECHO:
                m->reg.echo = value == 1;
                break;
            case SET_VERBOSE:
                m->reg.verbose = value == 1;
                break;
            case SET_QUIET:
                m->reg.quiet = value == 1;
                break;
            case SET_X:
                m->reg.x_level = value;
                break;
            case SET_NOTHING:
                break;
        }
        return {true, false, false};
    }
    return {false, false, false};
}

CommandStep command_ampersand(Modem* m, const std::string& line, size_t* at) {
    if (*at >= line.size()) return {false, false, false};
    const char letter = upper(static_cast<uint8_t>(line[(*at)++]));
    for (const AmpersandCommand& c : AMPERSAND_COMMANDS) {
        if (c.letter != letter) continue;
        const int value = take_number(line, at, 0);
        if (value < 0 || value > c.max) return {false, false, false};
        if (letter == 'F') m->reg = ModemRegisters{};
        return {true, false, false};
    }
    return {false, false, false};
}

CommandStep command_register(Modem* m, const std::string& line, size_t* at) {
    const int index = take_number(line, at, -1);
    if (index < 0 || index >= static_cast<int>(sizeof m->reg.s) || *at >= line.size()) {
        return {false, false, false};
    }
    const char op = line[(*at)++];
    if (op == '=') {
        const int value = take_number(line, at, -1);
        if (value < 0) return {false, false, false};
        m->reg.s[index] = static_cast<uint8_t>(value);
        return {true, false, false};
    }
    if (op != '?') return {false, false, false};
    char text[16];
    std::snprintf(text, sizeof text, "\r\n%03d\r\n", m->reg.s[index]);
    emit(m, text, result_due(m));
    return {true, false, false};
}

CommandStep command_dial(Modem* m, const std::string& rest, int64_t now) {
    if (m->mode == MODEM_ONLINE_COMMAND) return {false, true, false};
    m->dialled = digits_of(rest);
    bank_log("modem", "dialling %s", m->dialled.c_str());
    m->mode = MODEM_DIALLING;
    m->dial_due = now + m->options.dial_delay_us;
    return {true, true, true};
}

CommandStep command_hook(Modem* m, const std::string& line, size_t* at) {
    const int value = take_number(line, at, 0);
    if (value < 0 || value > 1) return {false, false, false};
    if (value == 0) end_call(m, "hung up by command");
    return {true, false, false};
}

CommandStep command_online(Modem* m, const std::string& line, size_t* at, int64_t now) {
    if (take_number(line, at, 0) != 0) return {false, true, false};
    if (m->mode != MODEM_ONLINE_COMMAND) {
        send_result(m, RESULT_NO_CARRIER);
        return {true, true, true};
    }
    send_result(m, RESULT_CONNECT);
    go_online(m, now);
    return {true, true, true};
}

void execute_line(Modem* m, const std::string& line, int64_t now) {
    bank_log("modem", "<- AT%s", line.c_str());
    size_t at = 0;
    CommandStep step{true, false, false};
    while (at < line.size() && step.ok && !step.line_ends) {
        const char letter = upper(static_cast<uint8_t>(line[at++]));
        switch (letter) {
            case ' ':
                break;
            case 'D':
                step = command_dial(m, line.substr(at), now);
                break;
            case 'A':
                send_result(m, RESULT_NO_CARRIER);  // no call is coming in
                step = {true, true, true};
                break;
            case 'O':
                step = command_online(m, line, &at, now);
                break;
            case 'H':
                step = command_hook(m, line, &at);
                break;
            case 'Z':
                take_number(line, &at, 0);
                end_call(m, "hung up by reset");
                m->reg = ModemRegisters{};
                m->reset_until = now + m->options.reset_us;
                step = {true, true, false};
                break;
            case 'I':
                step.ok = take_number(line, &at, 0) >= 0;
                if (step.ok) emit(m, "\r\nbanksim Hayes modem\r\n", result_due(m));
                break;
            case 'S':
                step = command_register(m, line, &at);
                break;
            case '&':
                step = command_ampersand(m, line, &at);
                break;
            default:
                step = command_letter(m, letter, line, &at);
                break;
        }
    }
    if (!step.ok) {
        send_result(m, RESULT_ERROR);
    } else if (!step.answered) {
        send_result(m, RESULT_OK);
    }
}

void command_byte(Modem* m, uint8_t byte, int64_t now) {
    if (now < m->reset_until) return;  // resetting: nothing is heard
    if (m->reg.echo) emit(m, std::string(1, static_cast<char>(byte)), now);
    switch (m->scan) {
        case 0:
            if (upper(byte) == 'A') m->scan = 1;
            break;
        case 1:
            if (upper(byte) == 'T') {
                m->scan = 2;
                m->line.clear();
                m->line_overflow = false;
            } else if (byte == '/') {
                m->scan = 0;
                execute_line(m, m->last_line, now);
            } else if (upper(byte) != 'A') {
                m->scan = 0;
            }
            break;
        default:
            if (byte == m->reg.s[3]) {
                m->scan = 0;
                if (m->line_overflow) {
                    bank_log("modem", "<- command line longer than %d characters", MODEM_LINE_MAX);
                    send_result(m, RESULT_ERROR);
                    break;
                }
                m->last_line = m->line;
                execute_line(m, m->line, now);
            } else if (byte == m->reg.s[5]) {
                if (!m->line.empty()) m->line.pop_back();
            } else if (byte >= 0x20) {
                if (m->line.size() < MODEM_LINE_MAX) {
                    m->line += static_cast<char>(byte);
                } else {
                    m->line_overflow = true;
                }
            }
            break;
    }
}

// Three escape characters have come; the guard time after them decides. Without a modem
// there is nothing to escape to.
bool escape_waiting(const Modem* m) {
    return m->mode == MODEM_ONLINE && m->escape_count == 3 && !m->options.manual;
}

// Watches one byte on line for the escape.
void online_byte(Modem* m, uint8_t byte, int64_t now) {
    const int64_t guard = guard_us(m);
    const bool escape_char = m->reg.s[2] <= 127 && byte == m->reg.s[2];
    if (!escape_char) {
        m->escape_count = 0;
    } else if (m->escape_count == 0) {
        if (now - m->last_byte_at >= guard) {
            m->escape_count = 1;
            m->escape_at = now;
        }
    } else if (m->escape_count < 3 && now - m->escape_at <= guard) {
        ++m->escape_count;
        m->escape_at = now;
    } else {
        m->escape_count = 0;
    }
    m->last_byte_at = now;
}

}  // namespace

int dial_outcome_from_text(const char* text, DialOutcome* outcome) {
    std::string name;
    for (const char* c = text; *c; ++c) {
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        name += lower == '_' || lower == ' ' ? '-' : lower;
    }
    for (const OutcomeName& o : OUTCOMES) {
        if (name == o.name) {
            *outcome = o.outcome;
            return 0;
        }
    }
    return -1;
}

void modem_init(Modem* modem, const ModemOptions& options) {
    *modem = Modem{};
    modem->options = options;
}

void modem_port_opened(Modem* m, int64_t now) {
    m->now = now;
    m->port_open = true;
    m->scan = 0;
    if (m->options.manual) {
        bank_log("modem", "port opened: the line is up (manual dialling)");
        go_online(m, now);
        add_event(m, MODEM_EVENT_CONNECT);
    }
}

void modem_port_closed(Modem* m, int64_t now) {
    m->now = now;
    m->port_open = false;
    m->scan = 0;
    m->line.clear();
    m->to_dte.clear();
    m->later.clear();
    m->reset_until = 0;
    end_call(m, "port closed (DTR dropped)");
}

void modem_set_port_speed(Modem* m, long speed) {
    m->port_speed = speed;
}

void modem_from_dte(Modem* m, const uint8_t* bytes, size_t count, int64_t now) {
    m->now = now;
    for (size_t i = 0; i < count; ++i) {
        switch (m->mode) {
            case MODEM_ONLINE: {
                // Bytes pass in runs; only the escape character needs a look of its own.
                size_t end = i;
                while (end < count) {
                    online_byte(m, bytes[end], now);
                    ++end;
                }
                add_event(m, MODEM_EVENT_DATA, bytes + i, end - i);
                i = end - 1;
                break;
            }
            case MODEM_DIALLING:
                bank_log("modem", "dial aborted by a key");
                m->mode = MODEM_COMMAND;
                send_result(m, RESULT_NO_CARRIER);
                break;
            case MODEM_COMMAND:
            case MODEM_ONLINE_COMMAND:
                if (!m->options.manual) command_byte(m, bytes[i], now);  // no modem, no commands
                break;
        }
    }
}

void modem_to_dte(Modem* m, const uint8_t* bytes, size_t count) {
    if (m->mode == MODEM_ONLINE) m->to_dte.append(reinterpret_cast<const char*>(bytes), count);
}

void modem_remote_hangup(Modem* m, int64_t now) {
    m->now = now;
    if (!modem_connected(m)) return;
    end_call(m, "the bank hung up");
    if (!m->options.manual) {
        send_result(m, RESULT_NO_CARRIER);
    } else if (m->port_open) {
        // The line itself stays: the next call can begin at once.
        go_online(m, now);
        add_event(m, MODEM_EVENT_CONNECT);
    }
}

void modem_tick(Modem* m, int64_t now) {
    m->now = now;
    size_t due = 0;
    for (; due < m->later.size() && m->later[due].due <= now; ++due)
        m->to_dte += m->later[due].bytes;
    m->later.erase(m->later.begin(), m->later.begin() + static_cast<long>(due));
    if (m->mode == MODEM_DIALLING && m->options.dial != OUTCOME_SILENCE && now >= m->dial_due) {
        finish_dial(m, now);
    }
    if (escape_waiting(m) && now - m->escape_at >= guard_us(m)) {
        bank_log("modem", "escape: command mode, call held");
        m->mode = MODEM_ONLINE_COMMAND;
        m->escape_count = 0;
        m->scan = 0;
        send_result(m, RESULT_OK);
    }
}

int64_t modem_deadline(const Modem* m) {
    int64_t deadline = m->later.empty() ? INT64_MAX : m->later.front().due;
    if (m->mode == MODEM_DIALLING && m->options.dial != OUTCOME_SILENCE) {
        deadline = std::min(deadline, m->dial_due);
    }
    if (escape_waiting(m)) deadline = std::min(deadline, m->escape_at + guard_us(m));
    return deadline;
}

bool modem_connected(const Modem* m) {
    return m->mode == MODEM_ONLINE || m->mode == MODEM_ONLINE_COMMAND;
}
