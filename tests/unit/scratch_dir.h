// A fresh temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

struct ScratchDir {
    std::string path;  // ends in "/"

    ScratchDir() {
        char name[] = "/tmp/sandrova-test-XXXXXX";
        path = std::string(mkdtemp(name)) + "/";
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return path + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    mode_t mode(const std::string& name) const {
        struct stat info {};
        stat(file(name).c_str(), &info);
        return info.st_mode & 07777;
    }
};
