// Any bytes from a modem server as the Telnet client takes them, in two reads split where
// the first byte says: never more data than bytes, every answer a whole option refusal,
// the modem lines only ever the four the server may tell; and the same bytes sent as data
// (255 doubled, CR NUL without binary) read back as themselves.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/serial_telnet.h"

static void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_telnet_client: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TelnetClient client;
    std::vector<uint8_t> out(size + 1);
    std::string answer;
    const size_t split = size > 0 ? data[0] % (size + 1) : 0;
    size_t n = telnet_client_take(&client, data, split, out.data(), &answer);
    n += telnet_client_take(&client, data + split, size - split, out.data() + n, &answer);
    require(n <= size, "more data than bytes");
    require(answer.size() % 3 == 0, "an answer that is no option refusal");
    for (size_t i = 0; i < answer.size(); i += 3) {
        const uint8_t verb = static_cast<uint8_t>(answer[i + 1]);
        require(static_cast<uint8_t>(answer[i]) == TELNET_IAC &&
                    (verb == TELNET_WONT || verb == TELNET_DONT),
                "an answer that is no option refusal");
    }
    require((client.modem_lines & ~(MODEM_CTS | MODEM_DSR | MODEM_RI | MODEM_DCD)) == 0,
            "modem lines the server cannot tell");

    for (const bool binary : {false, true}) {
        TelnetClient sender;
        sender.binary_out = binary;
        std::string wire;
        for (size_t i = 0; i < size; ++i) telnet_client_data(sender, data[i], &wire);
        TelnetClient receiver;
        receiver.binary_in = binary;
        std::vector<uint8_t> back(wire.size() + 1);
        std::string ignored;
        const size_t got =
            telnet_client_take(&receiver, reinterpret_cast<const uint8_t*>(wire.data()),
                               wire.size(), back.data(), &ignored);
        require(got == size && std::equal(data, data + size, back.begin()),
                "data does not read back as itself");
    }
    return 0;
}
