// A private home directory for the tests of the configuration files: created empty,
// made the program's program_session.home_directory, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "state/session.h"

class ConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sandrova-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        saved_home_ = program_session.home_directory;
        std::strcpy(program_session.home_directory, (dir_ + "/").c_str());
    }
    void TearDown() override {
        std::strcpy(program_session.home_directory, saved_home_.c_str());
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void copy_from(const std::string& source, const std::string& name) const {
        std::ifstream in(source, std::ios::binary);
        ASSERT_TRUE(in) << source;
        write_file(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }

    // A file of tests/fixtures/config.
    void copy_fixture(const std::string& fixture, const std::string& name) const {
        copy_from(std::string(FIXTURES_DIR) + "/config/" + fixture, name);
    }

    // A file of the demo customer (share/demo/), under its own name.
    void copy_installed(const std::string& name) const {
        copy_from(std::string(FIXTURES_DIR) + "/../../share/demo/" + name, name);
    }

    std::string dir_;
    std::string saved_home_;
};
