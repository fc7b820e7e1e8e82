// Any bytes as a data file to send, with the processing kind, record length, link and
// seal parameters taken from the bytes before it: the scan ends with 0 or -1 and one of
// its error codes, never reads or writes outside its buffers, and leaves the seal module
// closed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/procinfo.h"
#include "data/scanner.h"
#include "data/seal.h"
#include "fuzz_config_home.h"
#include "state/messages.h"
#include "state/settings.h"

namespace {

// The input: a header, bytes laid over the record types and first field descriptions, over
// the ID and seal placeholders, and over the first text; the rest is the data file.
constexpr std::size_t HEADER = 3;
constexpr std::size_t TYPES_AND_FIELDS = 200;
constexpr std::size_t PLACEHOLDERS =
    offsetof(SealParameters, sealTemplate) - offsetof(SealParameters, idKind);
constexpr std::size_t FIRST_TEXT = 8;
constexpr const char KINDS[] = "TBSXAtbsx";

// Copies up to n bytes from the input into `to` and moves the input on.
void take(const uint8_t** data, std::size_t* size, void* to, std::size_t n) {
    const std::size_t count = *size < n ? *size : n;
    std::memcpy(to, *data, count);
    *data += count;
    *size -= count;
}

// The loader always terminates the texts of the parameters; so does this target.
void terminate_texts(SealParameters* p) {
    for (auto& type : p->recordTypes)
        for (auto& value : type.keyValues) value[SEAL_KEY_VALUE_MAX] = '\0';
    for (auto& block : p->fieldBlocks)
        for (auto& field : block) field.recordType[SEAL_RECORD_TYPE_MAX] = '\0';
    p->idRecordType[SEAL_ID_RECORD_TYPE_MAX] = '\0';
    p->sealTemplate[SEAL_TEMPLATE_LENGTH] = '\0';
    p->firstText[SEAL_FIRST_TEXT_MAX] = '\0';
}

constexpr int CODES[] = {101, 102, 103, 104, 105, 115, 116, 117};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& home = fuzz_home();
    program_session.temp_cleanup_enabled = true;
    uint8_t header[HEADER] = {};
    take(&data, &size, header, HEADER);

    settings_init_blank(&settings);
    std::memcpy(settings.modemtyp, header[2] & 1 ? "Synkron_Uppringning" : "DATEX", 5);
    std::memcpy(settings.synkron_postseparator, header[2] & 2 ? "JA " : "NEJ", 3);
    std::memcpy(settings.sigillnyckel, "0123456789ABCDEF kund", 21);
    processing_info = ProcessingInfo{};
    processing_info.kindLetter[0] = KINDS[header[0] % (sizeof KINDS - 1)];
    const int record_length = header[1] + (header[2] & 4 ? 1 : 0);  // 0..256
    SealParameters& p = processing_info.sealParameters;
    std::memset(p.sealTemplate, ' ', SEAL_TEMPLATE_LENGTH);
    take(&data, &size, &p, TYPES_AND_FIELDS);
    take(&data, &size, reinterpret_cast<char*>(&p) + offsetof(SealParameters, idKind),
         PLACEHOLDERS);
    take(&data, &size, reinterpret_cast<char*>(&p) + offsetof(SealParameters, firstTextPosition),
         FIRST_TEXT);
    terminate_texts(&p);

    fuzz_write("data.dat", data, size);
    error_code = ERROR_NONE;
    Transfer transfer;
    const int result = scan_outgoing_file(transfer, (home + "data.dat").c_str(),
                                          (home + "sandr1.tmp").c_str(), record_length);
    fuzz_require(result == 0 || result == -1);
    if (result == -1) {
        bool known = false;
        for (const int code : CODES) known = known || error_code == code;
        fuzz_require(known);
    }
    std::remove((home + "sandr1.tmp").c_str());
    return 0;
}
