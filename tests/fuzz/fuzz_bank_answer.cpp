// The bank's answer records as the asynchronous jobs read them from the line: the bytes
// after the first are the plain data of the bank's turn, sent in whole frames, and the
// first byte chooses the job and its record length. A fetch receives the data file, checks
// the closing record and reads the rest of the turn; the mailbox answer is stored in the
// local mailbox. Every step ends with 0, or -1 and a code of its own, never reads or writes
// outside its buffers, and leaves the line in a state it has a name for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/procinfo.h"
#include "fuzz_config_home.h"
#include "fuzz_scripted_line.h"
#include "link/async_jobs_steps.h"
#include "link/iccuser.h"
#include "link/port.h"
#include "state/messages.h"

namespace {

constexpr int RECORD_LENGTHS[] = {80, 1, 11, 40, 81, 128, 256};

// The plain bytes as the bank's turn: frames of at most FRAME_DATA_MAX transparent bytes
// numbered on from `seq`, the last one ending the turn.
std::string frames_of(const uint8_t* data, size_t size, uint8_t seq) {
    std::string line;
    std::string body;
    auto flush = [&](bool eot) {
        seq = line_successor(seq);
        uint8_t frame[FRAME_BYTES_MAX];
        const int n = build_frame(seq, reinterpret_cast<const uint8_t*>(body.data()),
                                  static_cast<int>(body.size()), eot, frame);
        line.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
        body.clear();
    };
    for (size_t i = 0; i < size; ++i) {
        const bool escaped = line_needs_escape(data[i]);
        if (body.size() + (escaped ? 2 : 1) > static_cast<size_t>(FRAME_DATA_MAX)) flush(false);
        if (escaped) {
            body += static_cast<char>(LINE_DLE);
            body += static_cast<char>(data[i] ^ 0x40);
        } else {
            body += static_cast<char>(data[i]);
        }
    }
    flush(true);
    return line;
}

// A step's result: 0, or -1 with a code set.
void require_result(const LineModule& line, int result) {
    fuzz_require(result == 0 || (result == -1 && error_code != 0));
    fuzz_require(std::strchr("IRTxy", line.line_state) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    fuzz_clear_home();
    processing_info_clear(&processing_info);
    std::strcpy(processing_info.kindLetter, choice & 0x10 ? "T" : choice & 0x20 ? "B" : "S");
    std::strcpy(processing_info.directionLetter, choice & 0x40 ? "S" : "R");

    scripted_serial_reset();
    fuzz_require(port_open(COM1, 256, 256, 0, 0) == 0);
    Transfer transfer;
    LinkSession session{transfer};
    LineModule& line = session.line;
    line.open = true;
    line.g_comport = COM1;
    line.line_state = 'R';
    scripted_serial_receive(COM1, frames_of(data + 1, size - 1, line.line_seq), 1);
    error_code = ERROR_NONE;

    if (choice & 1) {
        require_result(line, receive_mailbox(session));
    } else {
        const int length = RECORD_LENGTHS[(choice >> 1) % std::size(RECORD_LENGTHS)];
        uint8_t status[JOB_RECORD_MAX + 1];
        status[length] = 0xA5;
        const int received =
            receive_data_file(session, (fuzz_home() + "data.dat").c_str(), length, status);
        require_result(line, received);
        fuzz_require(status[length] == 0xA5);
        if (received == 0) {
            error_code = ERROR_NONE;
            const int closing = check_closing(transfer, status);
            require_result(line, closing);
            if (closing == 0) {
                error_code = ERROR_NONE;
                require_result(line, check_more_files(session, length));
            }
        }
    }
    line_close(line);
    port_close(COM1);
    return 0;
}
