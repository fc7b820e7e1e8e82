// Modem dialling over the serial port layer: reset, initialise and dial a Hayes modem,
// judge its answers by their text, and hang up at the end.
#include "dial1.h"

#include <cctype>
#include <cstring>

#include "platform/cp437.h"
#include "port.h"
#include "state/face.h"
#include "state/line_trace.h"
#include "state/messages.h"
#include "state/progress.h"
#include "state/settings.h"

namespace {

constexpr int REPLY_BUFFER = 40;
constexpr int RING_SIZE = 256;
constexpr int16_t BREAK_LENGTH = 255;
constexpr const char* ECHO_OFF = "E0 V1 L1";  // no echo, answers in words, quiet speaker
constexpr int QUIET_CHECK_TICKS = 2;          // about MODEM_QUIET_US

struct ModemType {
    const char* name;
    int code;
};
const ModemType modem_types[] = {
    {"manuell_uppringning", MANUAL},
    {"Hayes_minimal_AT", HAYES_MINIMAL},
    {"Hayes_standard_AT", HAYES_STANDARD},
    {"Hayes_utökad_AT"_cp, HAYES_EXTENDED},
    {"DATEX", DATEX},
};

// The initialisation string of each Hayes type and the command that undoes it.
struct ModemSetup {
    int modem;
    const char* init;
    const char* restore;
};
const ModemSetup modem_setups[] = {
    {HAYES_MINIMAL, "S0=0 S2=43 S6=3 S7=30 S12=50 Q0 X1", "E1"},
    {HAYES_STANDARD, "S0=0 S2=43 S6=3 S7=30 S8=2 S12=50BQX2", "E1"},
    {HAYES_EXTENDED, "S0=0S2=43S6=3S7=30S8=2S12=50BQX4&C1&D2", "Z"},
};

// What the modem answers to the dial command, judged by the first four characters
// after a leading 'N'.
struct NoAnswer {
    const char* text;
    int result;
};
const NoAnswer no_answers[] = {
    {"NO A", DIAL_NO_ANSWER},
    {"NO C", DIAL_NO_CARRIER},
    {"NO D", DIAL_NO_DIALTONE},
};

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The port number 1..4 from the fourth character of a port text, or 0.
int port_number(const char* text) {
    if (std::strlen(text) < 4 || text[3] < '1' || text[3] > '4') return 0;
    return text[3] - '0';
}

// A decimal number of at most five digits after optional blanks; 0 when there is none.
long parse_speed(const char* text) {
    while (*text == ' ') ++text;
    long value = 0;
    for (int i = 0; i < 5 && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool valid_speed(long speed) {
    return speed == 1200 || speed == 2400 || speed == 4800 || speed == 9600;
}

// The first word of `count` reply bytes: leading white space skipped, at most four
// characters up to the next white space.
void reply_word(const char* bytes, int count, char word[5]) {
    int i = 0;
    while (i < count && is_blank(bytes[i])) ++i;
    int n = 0;
    for (; n < 4 && i < count && !is_blank(bytes[i]); ++i) word[n++] = bytes[i];
    word[n] = '\0';
}

bool is_ok(const char* word) {
    return upper(word[0]) == 'O' && upper(word[1]) == 'K';
}

int send_command(const char* text) {
    progress_modem(text);
    int accepted = 0;
    return modem_cmd_send(text, &accepted);
}

// Collects up to `wanted` reply bytes into buffer (NUL-terminated); returns the count, or
// DIAL_CANCELLED when the cancel key ended the wait.
int collect_reply(char* buffer, int wanted) {
    int received = 0;
    const int status = modem_cmd_reply(buffer, wanted, &received);
    buffer[received] = '\0';
    return status == MODEM_REPLY_CANCELLED ? DIAL_CANCELLED : received;
}

// Gives the modem up to `ticks` to answer the command just sent (less when its answer
// comes sooner). 0, or DIAL_CANCELLED.
int await_answer(int ticks) {
    return modem_wait_reply(ticks) == 0 ? 0 : DIAL_CANCELLED;
}

// A fresh command context for the port, answers awaited 18 ticks at a time.
int start_conversation(DialState& dial, int port) {
    if (modem_cmd_init(&dial.context) != 0) return DIAL_BUSY;
    dial.context->port = static_cast<int16_t>(port);
    dial.context->reply_wait = 18;
    return 0;
}

// Resets the modem, switches echo off and verbal answers on, and initialises it for its
// type. Returns 0 or a DialResult.
int initialise_modem(DialState& dial, int port, int modem) {
    send_command("");
    if (await_answer(80) != 0) return DIAL_CANCELLED;
    port_discard_input(port);
    send_command("Z");
    if (await_answer(80) != 0) return DIAL_CANCELLED;
    char reply[REPLY_BUFFER + 1];
    int received = 0;
    for (int attempt = 0; attempt < 5 && received < 4; ++attempt) {
        port_discard_input(port);
        int sent = 0;
        progress_modem(ECHO_OFF);
        modem_cmd_send(ECHO_OFF, &sent);
        if (await_answer(40) != 0) return DIAL_CANCELLED;
        received = collect_reply(reply, sent + 6 < REPLY_BUFFER ? sent + 6 : REPLY_BUFFER);
        if (received < 0) return DIAL_CANCELLED;
    }
    if (received < 4) return DIAL_MODEM_FAILED;
    // An echoing modem puts the command before its OK: look at the last four bytes.
    char word[5];
    reply_word(reply + received - 4, 4, word);
    if (!is_ok(word)) return DIAL_MODEM_FAILED;

    port_discard_input(port);
    const ModemSetup* setup = nullptr;
    for (const ModemSetup& s : modem_setups) {
        if (s.modem == modem) setup = &s;
    }
    if (!setup) return DIAL_MODEM_FAILED;
    dial.modem_restore_cmd = setup->restore;
    send_command(setup->init);
    if (await_answer(20) != 0) return DIAL_CANCELLED;
    received = collect_reply(reply, 6);
    if (received < 0) return DIAL_CANCELLED;
    reply_word(reply, received, word);
    return is_ok(word) ? 0 : DIAL_MODEM_FAILED;
}

// Dials the first word of the telephone number and judges the modem's answer.
int dial_number(int port, const char* phone_text) {
    port_discard_input(port);
    char command[2 + REPLY_BUFFER] = "D";
    const char* number = phone_text;
    while (is_blank(*number)) ++number;
    size_t length = 0;
    while (number[length] && !is_blank(number[length])) ++length;
    if (length > sizeof command - 2) length = sizeof command - 2;
    std::memcpy(command + 1, number, length);
    command[1 + length] = '\0';
    if (send_command(command) != 0) return DIAL_MODEM_FAILED;
    progress_dialling(command + 1);

    const int waiting = wait_modem_reply(120, port);
    if (waiting == 0) return DIAL_MODEM_FAILED;
    if (waiting == DIAL_CANCELLED) return DIAL_CANCELLED;
    char reply[REPLY_BUFFER + 1];
    const int received = collect_reply(reply, waiting < REPLY_BUFFER ? waiting : REPLY_BUFFER);
    if (received < 0) return DIAL_CANCELLED;
    const char* answer = reply;
    while (answer < reply + received && is_blank(*answer)) ++answer;
    switch (*answer) {
        case 'B':
            return DIAL_BUSY;
        case 'C':
            return DIAL_CONNECTED;
        case 'N':
            for (const NoAnswer& a : no_answers) {
                if (std::strncmp(answer, a.text, 4) == 0) return a.result;
            }
            return DIAL_MODEM_FAILED;
        default:
            return DIAL_MODEM_FAILED;
    }
}

// Sends the restore command, gives the modem up to 10 ticks to answer it, and ends the
// conversation.
void end_conversation(DialState& dial) {
    send_command(dial.modem_restore_cmd);
    modem_wait_final(10);
    modem_cmd_free(&dial.context);
}

// Bytes in the receive ring and in the transmit ring.
void ring_counts(int port, int* input, int* output) {
    int errors = 0;
    *input = 0;
    *output = 0;
    port_input_status(port, input, &errors);
    port_output_pending(port, output);
}

bool carrier_on(int port) {
    int line = 0;
    int modem = 0;
    port_line_status(port, &line, &modem);
    return (modem & MODEM_DCD) != 0;
}

}  // namespace

ErrorCode dial_error_code(int result) {
    switch (result) {
        case DIAL_BUSY:
            return ERROR_DIAL_BUSY;
        case DIAL_NO_ANSWER:
            return ERROR_DIAL_NO_ANSWER;
        case DIAL_NO_DIALTONE:
            return ERROR_DIAL_NO_DIALTONE;
        case DIAL_NO_CARRIER:
            return ERROR_DIAL_NO_CARRIER;
        case DIAL_PORT_FAILED:
            return ERROR_DIAL_PORT;
        case DIAL_CANCELLED:
            return ERROR_DIAL_CANCELLED;
        case DIAL_MODEM_FAILED:
        default:
            return ERROR_DIAL_MODEM;
    }
}

int modem_type_code(const char* text) {
    while (*text == ' ') ++text;
    size_t length = 0;
    while (text[length] && text[length] != ' ') ++length;
    for (const ModemType& t : modem_types) {
        if (std::strlen(t.name) != length) continue;
        size_t i = 0;
        while (i < length && upper(text[i]) == upper(t.name[i])) ++i;
        if (i == length) return t.code;
    }
    return -1;
}

int dial_connect(DialState& dial, const char* port_text, const char* modem_text,
                 const char* speed_text, const char* phone_text) {
    dial.comport = port_number(port_text);
    dial.modem = modem_type_code(modem_text);
    dial.comspeed = parse_speed(speed_text);
    dial.datex = std::strncmp(modem_text, "DATEX", 5) == 0;
    if (dial.comport == 0 || !valid_speed(dial.comspeed)) return DIAL_PORT_FAILED;
    if (dial.modem < MANUAL) return DIAL_MODEM_FAILED;

    int result = DIAL_PORT_FAILED;
    const LineParameters line{
        .speed = static_cast<int16_t>(dial.comspeed),
        .parity = 0,
        .data_bits = 8,
        .stop_bits = 1,
        .honour_xon_xoff = 0,
        .send_xon_xoff = 0,
        .strip_bit7 = 0,
        .force_bit7 = 0,
        .cts_handshake = 0,
        .break_length = BREAK_LENGTH,
    };
    const bool opened = port_open(dial.comport, RING_SIZE, RING_SIZE, 0, 0) == 0 ||
                        port_open(dial.comport, RING_SIZE, RING_SIZE, 4, 0) == 0;
    // The device and the system's reason go before the message of the failure.
    if (!opened && *serial_port_failure(dial.comport)) {
        write_explanation_line(serial_port_failure(dial.comport));
    }
    if (opened && port_set_line(dial.comport, &line) == 0) {
        result = dial.modem == MANUAL ? DIAL_MANUAL
                                      : modem_dial(dial, dial.comport, dial.modem, phone_text);
    }
    if (result != DIAL_CONNECTED && result != DIAL_MANUAL) port_close(dial.comport);
    return result;
}

int modem_dial(DialState& dial, int port, int modem, const char* phone_text) {
    int result = start_conversation(dial, port);
    modem_attend(result == 0 ? &dial.watch : nullptr);
    if (result == 0 && !dial.datex) result = initialise_modem(dial, port, modem);
    if (result == 0) result = dial_number(port, phone_text);
    if (result != DIAL_CONNECTED) end_conversation(dial);
    modem_attend(nullptr);
    return result;
}

int wait_modem_reply(int polls, int port) {
    int previous = 0;
    for (int i = 0; i < polls; ++i) {
        if (await_answer(10) != 0 || cancel_requested()) return DIAL_CANCELLED;
        int waiting = 0;
        int errors = 0;
        port_input_status(port, &waiting, &errors);
        if (waiting > 3 && waiting == previous) return waiting;
        previous = waiting;
    }
    return 0;
}

int release_line(DialState& dial, const char* port_text) {
    const int port = port_number(port_text);
    // A port the failed dial has closed already has no modem to hang up.
    if (port == 0 || port_buffers(port) == nullptr) return 0;
    const bool modem = dial.modem != MANUAL;
    modem_attend(modem ? &dial.watch : nullptr);
    for (int check = 0; check < 10; ++check) {
        int input = 0;
        int output = 0;
        ring_counts(port, &input, &output);
        // While the waits end with the modem's answers, rings count as settled once they have
        // not changed for about the quiet time of an answer, empty rings at once: what comes
        // after the last answer is discarded by the hang-up anyway.
        if (input == 0 && output == 0 && modem_attentive()) break;
        wait_ticks(modem_attentive() ? QUIET_CHECK_TICKS : 9);
        int input_after = 0;
        int output_after = 0;
        ring_counts(port, &input_after, &output_after);
        if (input == input_after && output == output_after) break;
    }
    if (modem) modem_hangup(dial, port);
    modem_attend(nullptr);
    port_close(port);
    return 0;
}

void modem_hangup(DialState& dial, int port) {
    port_discard_input(port);
    port_discard_output(port);
    if (carrier_on(port)) drop_dtr(port);
    if (carrier_on(port)) {
        modem_escape(port);
        send_command("H0");
        modem_wait_final(10);
    }
    end_conversation(dial);
}

int modem_escape(int port, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        port_discard_input(port);
        wait_ticks(20);
        int accepted = 0;
        line_trace_modem('>', "+++", 3);
        port_write(port, 3, "+++", &accepted);
        wait_ticks(40);
        char reply[REPLY_BUFFER + 1];
        const int received = collect_reply(reply, REPLY_BUFFER - 1);
        if (received < 4) continue;
        char word[5];
        reply_word(reply + received - 4, 4, word);
        if (is_ok(word)) return 0;
    }
    return -1;
}

int drop_dtr(int port) {
    int mcr = 0;
    if (port < COM1 || port > COM4 || port_get_modem_control(port, &mcr) != 0) return -1;
    if (!(mcr & MCR_DTR)) return -1;
    port_set_modem_control(port, mcr & ~(MCR_DTR | MCR_RTS));
    wait_ticks(9);
    port_set_modem_control(port, mcr);
    wait_ticks(9);
    return 0;
}
