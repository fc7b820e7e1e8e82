// Any bytes as the processing information file, the first line naming the transfer file:
// the lookup gives 0 or -4 and fills only terminated fields.
#include "config/procinfo.h"
#include "fuzz_config_home.h"
#include "state/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const char* line_end = static_cast<const char*>(std::memchr(text, '\n', size));
    const size_t name_length = line_end ? static_cast<size_t>(line_end - text) : 0;
    char name[47 + 1] = {};
    std::memcpy(name, text, name_length < 47 ? name_length : 47);
    fuzz_write("sandrova.par", data, size);

    std::strcpy(settings.sigilldatum, size % 2 ? "  -  -  " : "93-12-31");
    ProcessingInfo info;
    processing_info_clear(&info);
    const int result = load_processing_info((fuzz_home() + "sandrova.par").c_str(), name, &info);
    fuzz_require(result == 0 || result == -4);
    fuzz_require(std::strlen(info.serviceCode) <= 3 && info.directionLetter[1] == '\0' &&
                 info.kindLetter[1] == '\0' && std::strlen(info.serviceParameter) <= 10);
    fuzz_require(result == 0 || info.kindLetter[0] == '\0');
    return 0;
}
