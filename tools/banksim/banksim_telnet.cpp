// The modem server's Telnet and COM port option codec.
#include "banksim_telnet.h"

namespace {

constexpr uint8_t SE = 240;
constexpr uint8_t SB = 250;
constexpr uint8_t WILL = 251;
constexpr uint8_t WONT = 252;
constexpr uint8_t DO = 253;
constexpr uint8_t DONT = 254;
constexpr uint8_t IAC = 255;
constexpr uint8_t BINARY = 0;
constexpr uint8_t SGA = 3;
constexpr uint8_t COM_PORT = 44;
constexpr uint8_t SERVER = 100;  // added to a command in the server's answer
constexpr size_t SUBNEGOTIATION_MAX = 64;

void option(std::string* out, uint8_t verb, uint8_t what) {
    *out += static_cast<char>(IAC);
    *out += static_cast<char>(verb);
    *out += static_cast<char>(what);
}

void command(std::string* out, uint8_t code, const std::string& value) {
    option(out, SB, COM_PORT);
    *out += static_cast<char>(code);
    for (char c : value) {
        *out += c;
        if (static_cast<uint8_t>(c) == IAC) *out += c;
    }
    *out += static_cast<char>(IAC);
    *out += static_cast<char>(SE);
}

// The client asks us to do (DO) or offers to do (WILL) an option.
void negotiate(TelnetServer* t, uint8_t verb, uint8_t what, std::string* reply) {
    const bool ours = what == BINARY || what == SGA || what == COM_PORT;
    switch (verb) {
        case WILL:
            if (what == COM_PORT && !t->com_port) {
                t->com_port = true;
                option(reply, DO, COM_PORT);
            } else if (what == BINARY && !t->binary_in) {
                t->binary_in = true;
                option(reply, DO, BINARY);
            } else if (what == SGA) {
                option(reply, DO, SGA);
            } else if (!ours) {
                option(reply, DONT, what);
            }
            break;
        case DO:
            if (what == BINARY && !t->binary_out) {
                t->binary_out = true;
                option(reply, WILL, BINARY);
            } else if (what == SGA) {
                option(reply, WILL, SGA);
            } else if (what != BINARY) {
                option(reply, WONT, what);
            }
            break;
        case WONT:
            if (what == COM_PORT) t->com_port = false;
            if (what == BINARY) t->binary_in = false;
            break;
        case DONT:
            if (what == BINARY) t->binary_out = false;
            break;
        default:
            break;
    }
}

// A COM port option command of the client: its request, and the server's answer.
void take_command(TelnetServer* t, std::string* reply, std::vector<TelnetEvent>* events) {
    const std::string& s = t->subnegotiation;
    if (s.size() < 2 || static_cast<uint8_t>(s[0]) != COM_PORT) return;
    const uint8_t code = static_cast<uint8_t>(s[1]);
    const std::string value = s.substr(2);
    const long first = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
    switch (code) {
        case 1:
            if (value.size() == 4) {
                long speed = 0;
                for (char c : value) speed = speed << 8 | static_cast<uint8_t>(c);
                events->push_back({TELNET_SPEED, speed});
            }
            break;
        case 2:
            events->push_back({TELNET_DATA_BITS, first});
            break;
        case 3:
            events->push_back({TELNET_PARITY, first});
            break;
        case 4:
            events->push_back({TELNET_STOP_BITS, first});
            break;
        case 5:
            if (first == 8 || first == 9) events->push_back({TELNET_DTR, first == 8 ? 1 : 0});
            if (first == 11 || first == 12) events->push_back({TELNET_RTS, first == 11 ? 1 : 0});
            break;
        case 12:
            events->push_back({TELNET_PURGE, first});
            break;
        default:
            break;
    }
    command(reply, static_cast<uint8_t>(code + SERVER), value);
}

}  // namespace

void telnet_from_client(TelnetServer* t, const uint8_t* bytes, size_t count, std::string* data,
                        std::string* reply, std::vector<TelnetEvent>* events) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        switch (t->state) {
            case TelnetServer::DATA:
                if (c == IAC) {
                    t->state = TelnetServer::AFTER_IAC;
                } else if (!(c == 0 && t->after_cr && !t->binary_in)) {
                    *data += static_cast<char>(c);
                }
                t->after_cr = c == '\r';
                break;
            case TelnetServer::AFTER_IAC:
                t->state = TelnetServer::DATA;
                t->after_cr = false;
                if (c == IAC) {
                    *data += static_cast<char>(c);
                } else if (c >= WILL) {
                    t->verb = c;
                    t->state = TelnetServer::AFTER_VERB;
                } else if (c == SB) {
                    t->subnegotiation.clear();
                    t->state = TelnetServer::IN_SB;
                }
                break;
            case TelnetServer::AFTER_VERB:
                negotiate(t, t->verb, c, reply);
                t->state = TelnetServer::DATA;
                break;
            case TelnetServer::IN_SB:
                if (c == IAC) {
                    t->state = TelnetServer::IN_SB_IAC;
                } else if (t->subnegotiation.size() < SUBNEGOTIATION_MAX) {
                    t->subnegotiation += static_cast<char>(c);
                }
                break;
            case TelnetServer::IN_SB_IAC:
                if (c == SE) {
                    take_command(t, reply, events);
                    t->state = TelnetServer::DATA;
                } else if (c == IAC) {
                    if (t->subnegotiation.size() < SUBNEGOTIATION_MAX) {
                        t->subnegotiation += static_cast<char>(c);
                    }
                    t->state = TelnetServer::IN_SB;
                } else {
                    t->state = TelnetServer::DATA;  // a broken subnegotiation ends here
                }
                break;
        }
    }
}

void telnet_to_client(const TelnetServer& t, const std::string& data, std::string* out) {
    for (char c : data) {
        *out += c;
        if (static_cast<uint8_t>(c) == IAC) *out += c;
        if (c == '\r' && !t.binary_out) *out += '\0';
    }
}

void telnet_modem_state(int lines, int before, std::string* out) {
    const int changed = lines ^ before;
    const int deltas =
        (changed & 0x80 ? 0x08 : 0) | (changed & 0x20 ? 0x02 : 0) | (changed & 0x10 ? 0x01 : 0);
    command(out, 7 + SERVER, std::string(1, static_cast<char>((lines & 0xB0) | deltas)));
}
