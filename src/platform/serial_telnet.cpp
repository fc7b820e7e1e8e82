// The Telnet client's codec for the COM port option.
#include "serial_telnet.h"

namespace {

// Bytes past this limit are dropped while the parser goes on looking for the closing IAC SE, so an
// endless subnegotiation cannot grow the string.
constexpr size_t SUBNEGOTIATION_MAX = 64;

// COM port option notifications and flow control from the server (its codes are ours
// + 100).
enum : uint8_t {
    NOTIFY_LINESTATE = 106,
    NOTIFY_MODEMSTATE = 107,
    FLOWCONTROL_SUSPEND = 108,
    FLOWCONTROL_RESUME = 109,
};

// Our answer to the server's WILL, WONT, DO or DONT: binary and suppress-go-ahead both
// ways and the COM port option from our side, which we asked for ourselves (its
// agreement needs no answer); every other option refused.
void negotiate(TelnetClient* t, uint8_t verb, uint8_t option, std::string* answer) {
    // Only refusals are sent. Acknowledging an agreement could make both sides answer each other
    // without end.
    switch (verb) {
        case TELNET_DO:
            if (option == TELNET_COM_PORT) t->com_port = true;
            if (option == TELNET_BINARY) t->binary_out = true;
            if (option != TELNET_COM_PORT && option != TELNET_BINARY && option != TELNET_SGA) {
                telnet_option(TELNET_WONT, option, answer);
            }
            break;
        case TELNET_DONT:
            if (option == TELNET_COM_PORT) t->com_port_refused = true;
            // From here on telnet_client_data pads each CR with a NUL again.
            if (option == TELNET_BINARY) t->binary_out = false;
            break;
        case TELNET_WILL:
            if (option == TELNET_BINARY) t->binary_in = true;
            if (option != TELNET_BINARY && option != TELNET_SGA) {
                telnet_option(TELNET_DONT, option, answer);
            }
            break;
        case TELNET_WONT:
            if (option == TELNET_BINARY) t->binary_in = false;
            break;
        default:
            break;
    }
}

// What the server tells through the COM port option.
void take_subnegotiation(TelnetClient* t) {
    const std::string& s = t->subnegotiation;
    // The bytes are the option, the command and then its value; with fewer than two there is no
    // command to act on.
    if (s.size() < 2 || static_cast<uint8_t>(s[0]) != TELNET_COM_PORT) return;
    const uint8_t value = s.size() > 2 ? static_cast<uint8_t>(s[2]) : 0;
    switch (static_cast<uint8_t>(s[1])) {
        case NOTIFY_MODEMSTATE:
            // A notification without its value byte leaves the lines as they were; taking its
            // value as 0 would turn CTS, DSR and the carrier off.
            if (s.size() > 2)
                t->modem_lines = value & (MODEM_CTS | MODEM_DSR | MODEM_RI | MODEM_DCD);
            break;
        // Flags are ORed in, so an earlier error survives a later clean state. A value of 0x0A
        // (overrun and framing) adds 0x20 and 0x40, thus 0x60.
        case NOTIFY_LINESTATE:
            // Overrun, parity, framing and break, as the driver flags them.
            t->line_errors |= (value & 0x02 ? 0x20 : 0) | (value & 0x04 ? 0x10 : 0) |
                              (value & 0x08 ? 0x40 : 0) | (value & 0x10 ? 0x80 : 0);
            break;
        case FLOWCONTROL_SUSPEND:
            t->suspended = true;
            break;
        case FLOWCONTROL_RESUME:
            t->suspended = false;
            break;
        default:
            break;
    }
}

}  // namespace

// A state machine that takes one byte a step and keeps its state in *t, so a sequence cut off at
// the end of one call goes on in the next. Each input byte yields at most one output byte, which
// is why room for n is enough.
size_t telnet_client_take(TelnetClient* t, const uint8_t* raw, size_t n, uint8_t* out,
                          std::string* answer) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = raw[i];
        switch (t->state) {
            case TelnetClient::DATA:
                if (c == TELNET_IAC) {
                    t->state = TelnetClient::AFTER_IAC;
                } else if (!(c == 0 && t->after_cr && !t->binary_in)) {
                    // Skipped for a NUL right after a CR in text mode: 13 0 65 comes out as 13 65.
                    // In binary mode the NUL is data and is kept.
                    out[count++] = c;
                }
                t->after_cr = c == '\r';
                break;
            case TelnetClient::AFTER_IAC:
                t->state = TelnetClient::DATA;
                t->after_cr = false;
                if (c == TELNET_IAC) {
                    // A doubled IAC is one data byte 255.
                    out[count++] = c;
                } else if (c >= TELNET_WILL) {
                    // Since 255 was taken above, c is 251 to 254 here. The verb must be kept
                    // because its option may come only with the next call.
                    t->verb = c;
                    t->state = TelnetClient::AFTER_VERB;
                } else if (c == TELNET_SB) {
                    t->subnegotiation.clear();
                    t->state = TelnetClient::IN_SB;
                }
                // Any other command is dropped without a trace in the data.
                break;
            case TelnetClient::AFTER_VERB:
                negotiate(t, t->verb, c, answer);
                t->state = TelnetClient::DATA;
                break;
            case TelnetClient::IN_SB:
                if (c == TELNET_IAC) {
                    t->state = TelnetClient::IN_SB_IAC;
                } else if (t->subnegotiation.size() < SUBNEGOTIATION_MAX) {
                    t->subnegotiation += static_cast<char>(c);
                }
                break;
            case TelnetClient::IN_SB_IAC:
                if (c == TELNET_SE) {
                    take_subnegotiation(t);
                    t->state = TelnetClient::DATA;
                } else if (c == TELNET_IAC) {
                    if (t->subnegotiation.size() < SUBNEGOTIATION_MAX) {
                        t->subnegotiation += static_cast<char>(c);
                    }
                    // The doubled IAC was a value byte, so the subnegotiation goes on.
                    t->state = TelnetClient::IN_SB;
                } else {
                    // What was gathered is not acted on, and the next SB clears it.
                    t->state = TelnetClient::DATA;  // a broken subnegotiation ends here
                }
                break;
        }
    }
    return count;
}

void telnet_client_data(const TelnetClient& t, uint8_t byte, std::string* out) {
    *out += static_cast<char>(byte);
    if (byte == TELNET_IAC) *out += static_cast<char>(TELNET_IAC);
    // Both rules can be read off the bytes: 255 goes as 255 255, and in text mode 13 goes as 13 0.
    if (byte == '\r' && !t.binary_out) *out += '\0';
}

void telnet_option(uint8_t verb, uint8_t option, std::string* out) {
    *out += static_cast<char>(TELNET_IAC);
    *out += static_cast<char>(verb);
    *out += static_cast<char>(option);
}

void telnet_command(uint8_t command, const std::string& value, std::string* out) {
    // IAC SB 44 has the same three-byte shape as an option request, so that function writes it.
    telnet_option(TELNET_SB, TELNET_COM_PORT, out);
    *out += static_cast<char>(command);
    for (char c : value) {
        *out += c;
        // An undoubled 255 in the value would be read as the start of the closing IAC SE.
        if (static_cast<uint8_t>(c) == TELNET_IAC) *out += c;
    }
    *out += static_cast<char>(TELNET_IAC);
    *out += static_cast<char>(TELNET_SE);
}
