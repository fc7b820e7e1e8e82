// The files the external synchronous program leaves: message.tmp read line by line and
// evaluated, and rcvfile.tmp copied into a data file. The first input byte chooses the
// record length of the copy and the direction and kind of the transfer.
#include <cstdint>
#include <cstring>

#include "config/procinfo.h"
#include "data/record_files.h"
#include "fuzz_config_home.h"
#include "platform/dos.h"
#include "sync/sync_jobs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    processing_info_clear(&processing_info);
    processing_info.recordLength = static_cast<int16_t>(data[0]);  // 0 must be refused
    std::strcpy(processing_info.directionLetter, data[0] & 1 ? "S" : "R");
    std::strcpy(processing_info.kindLetter, data[0] & 2 ? "B" : "S");
    fuzz_write("message.tmp", data + 1, size - 1);

    DosFile* file = dos_fopen((fuzz_home() + "message.tmp").c_str(), "rb");
    fuzz_require(file != nullptr);
    char line[81];
    Transfer transfer;
    SyncJob job{transfer};
    while (read_record_line(file, line, sizeof line) != 0 || !dos_feof(file)) {
        fuzz_require(std::strlen(line) <= 80);
        if (evaluate_result_line(job, line) != 0) break;
    }
    dos_fclose(file);

    const int copied = copy_received_file(transfer, (fuzz_home() + "message.tmp").c_str(),
                                          (fuzz_home() + "data.dat").c_str());
    fuzz_require(copied == 0 || (data[0] == 0 && copied == -2));
    return 0;
}
