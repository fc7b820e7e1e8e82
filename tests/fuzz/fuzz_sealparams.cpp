// Any bytes as the seal parameter file, its first three bytes naming the service, and as
// a template line: the loader gives 0 or -1, the template parser 0 or -1, and whatever
// they fill stays within its room.
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "fuzz_config_home.h"

static void require_template_fits(const SealParameters& p) {
    fuzz_require(p.sealTemplate[SEAL_TEMPLATE_LENGTH] == '\0');
    fuzz_require(p.sealPosition + p.sealLength <= SEAL_TEMPLATE_LENGTH);
    fuzz_require(p.sealCodePosition + p.sealCodeLength <= SEAL_TEMPLATE_LENGTH);
    fuzz_require(p.idPosition + p.idLength <= SEAL_TEMPLATE_LENGTH);
    fuzz_require(p.firstTextLength <= SEAL_FIRST_TEXT_MAX &&
                 std::strlen(p.firstText) <= SEAL_FIRST_TEXT_MAX);
    fuzz_require(p.idRecordType[SEAL_ID_RECORD_TYPE_MAX] == '\0');
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write("sandrova.sig", data, size);
    ProcessingInfo info;
    processing_info_clear(&info);
    std::memcpy(info.serviceCode, data, size < 3 ? size : 3);
    const int result = load_seal_parameters(&info);
    fuzz_require(result == 0 || result == -1);
    const SealParameters& p = info.sealParameters;
    if (result == 0) require_template_fits(p);
    for (const auto& type : p.recordTypes)
        for (const auto& value : type.keyValues) fuzz_require(value[SEAL_KEY_VALUE_MAX] == '\0');
    for (const auto& block : p.fieldBlocks)
        for (const auto& field : block)
            fuzz_require(field.recordType[SEAL_RECORD_TYPE_MAX] == '\0');

    const std::string line(reinterpret_cast<const char*>(data), size);
    SealParameters parsed;
    std::memset(&parsed, 0, sizeof parsed);
    const int parse_result = parse_seal_template(line.c_str(), &parsed);
    fuzz_require(parse_result == 0 || parse_result == -1);
    if (parse_result == 0) require_template_fits(parsed);
    return 0;
}
