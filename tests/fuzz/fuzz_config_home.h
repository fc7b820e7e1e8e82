// A private home directory for the configuration file fuzz targets: made once, the
// program's program_session.home_directory for the whole run, removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "state/session.h"

inline const std::string& fuzz_home() {
    static const std::string home = [] {
        char pattern[] = "/tmp/sandrova-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        std::strcpy(program_session.home_directory, (std::string(pattern) + "/").c_str());
        std::atexit([] { std::filesystem::remove_all(program_session.home_directory); });
        return std::string(program_session.home_directory);
    }();
    return home;
}

// Writes bytes to name in the fuzz home directory.
inline void fuzz_write(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen((fuzz_home() + name).c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

// Removes everything an earlier input left in the fuzz home directory.
inline void fuzz_clear_home() {
    for (const auto& entry : std::filesystem::directory_iterator(fuzz_home())) {
        std::filesystem::remove_all(entry.path());
    }
}

// Stops the run when a loader broke its contract.
inline void fuzz_require(bool condition) {
    if (!condition) std::abort();
}
