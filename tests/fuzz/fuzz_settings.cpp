// Any bytes as the settings file: the load and every save end with one of their results
// and leave every field terminated within its width.
#include "config/settings_file.h"
#include "fuzz_config_home.h"
#include "state/messages.h"

static void require_fields_fit(const Settings& s) {
    fuzz_require(
        std::strlen(s.kommunikationsport) <= 5 && std::strlen(s.hastighet) <= 5 &&
        std::strlen(s.modemtyp) <= 26 && std::strlen(s.telefonnummer) <= 26 &&
        std::strlen(s.sigilldatum) <= 8 && std::strlen(s.sigillnyckel) <= 30 &&
        std::strlen(s.synkron_programvara) <= 33 && std::strlen(s.synkron_kommandofil) <= 12 &&
        std::strlen(s.synkron_omdirigering) <= 2 && std::strlen(s.synkron_postseparator) <= 3 &&
        std::strlen(s.synkron_kom_hamta) <= 10 && std::strlen(s.synkron_kom_sanda) <= 10 &&
        std::strlen(s.synkron_kom_avsluta) <= 10 && std::strlen(s.kundidentitet) <= 10);
    for (const auto& row : s.menyfiler) fuzz_require(std::strlen(row) <= MENU_FILE_WIDTH);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write("sandrova.cfg", data, size);
    Settings s;
    settings_init_blank(&s);
    fuzz_require(load_settings("sandrova.cfg", &s) == 0);
    require_fields_fit(s);

    // A save reads the same bytes back (one save a run, each save being a synced file
    // replacement); the user save may refuse a key that would not stay one line once
    // scrambled, and then the file stays as it was.
    static constexpr int (*SAVES[])(const char*, Settings*) = {
        save_communication_settings, save_sync_settings, save_user_settings};
    error_code = ERROR_NONE;
    const int result = SAVES[size % 3]("sandrova.cfg", &s);
    fuzz_require(result == 0 || (result == -1 && error_code == ERROR_DISK_OPEN));
    Settings again;
    settings_init_blank(&again);
    fuzz_require(load_settings("sandrova.cfg", &again) == 0);
    require_fields_fit(again);
    return 0;
}
