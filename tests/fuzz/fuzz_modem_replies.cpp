// Any replies of a Hayes modem, judged by the dialler on the scripted device with the fake
// clock: the first byte chooses the modem type, whether carrier is on and how late the
// replies come; the rest is the replies, each a length byte and its bytes, one for each
// command the program sends, in turn. The dial ends with one of its own results (the port
// open only after a connection or for manual dialling) and the release that follows hangs
// up and closes the port, whatever the modem said.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_config_home.h"
#include "fuzz_scripted_line.h"
#include "link/dial1.h"
#include "link/port.h"

namespace {

constexpr const char* MODEM_TYPES[] = {"Hayes_minimal_AT", "Hayes_standard_AT", "Hayes_utökad_AT",
                                       "DATEX"};

constexpr int RESULTS[] = {DIAL_CONNECTED,    DIAL_MANUAL,      DIAL_BUSY,
                           DIAL_NO_ANSWER,    DIAL_NO_DIALTONE, DIAL_NO_CARRIER,
                           DIAL_MODEM_FAILED, DIAL_PORT_FAILED, DIAL_CANCELLED};

struct {
    std::vector<std::string> replies;
    std::size_t next = 0;
    long delay = 1;
} modem;

// A whole command (ended by CR, or the escape) gets the next reply.
void heard(int port, const std::string& piece) {
    const bool command = !piece.empty() && (piece.back() == '\r' || piece == "+++");
    if (!command || modem.next >= modem.replies.size()) return;
    scripted_serial_receive(port, modem.replies[modem.next++], modem.delay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    modem.replies.clear();
    modem.next = 0;
    modem.delay = 1 + (choice >> 4) * 4;  // up to 61 ticks late
    for (size_t i = 1; i < size;) {
        const size_t length = std::min<size_t>(data[i], size - i - 1);
        modem.replies.emplace_back(reinterpret_cast<const char*>(data + i + 1), length);
        i += 1 + length;
    }

    scripted_serial_reset();
    scripted_serial_on_write(heard);
    if (choice & 4) scripted_serial_set_modem_status(COM1, MODEM_DCD);
    DialState dial;
    const int result = dial_connect(dial, "COM1", MODEM_TYPES[choice & 3], "9600", "08-7654321");
    bool known = false;
    for (const int r : RESULTS) known = known || r == result;
    fuzz_require(known);
    const bool open = port_buffers(COM1) != nullptr;
    fuzz_require(open == (result == DIAL_CONNECTED || result == DIAL_MANUAL));

    release_line(dial, "COM1");
    fuzz_require(port_buffers(COM1) == nullptr);
    scripted_serial_on_write(nullptr);
    return 0;
}
