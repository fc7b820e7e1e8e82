// Helpers for the tests of the data file modules: a private home directory per test, and
// whole files read and written as bytes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "state/session.h"
#include "state/transfer_record.h"

namespace data_test {

// A fresh directory that is the program's home directory while the fixture lives.
class HomeDirectory : public ::testing::Test {
protected:
    Transfer transfer;  // the transfer whose data file is scanned, as a command makes it

    void SetUp() override {
        char pattern[] = "/tmp/sandrova-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
        ASSERT_LT(dir_.size(), sizeof program_session.home_directory);
        std::strcpy(program_session.home_directory, dir_.c_str());
        program_session.temp_cleanup_enabled = true;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        program_session.home_directory[0] = '\0';
    }

    std::string path(const std::string& name) const { return dir_ + name; }

    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    std::string dir_;
};

}  // namespace data_test
