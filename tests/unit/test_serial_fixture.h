// The setting of every test that talks to the scripted serial device: the fake clock at a
// fixed local time, the scripted backend with fresh devices, and every port closed again
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "link/port.h"
#include "platform/bios.h"
#include "platform/serial_scripted.h"

// A local time of the test day (2 March 2026) as the fake clock reads it.
inline std::time_t local_epoch(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 2;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class ScriptedSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        bios_fake_clock_set(local_epoch(10, 0, 0));
        serial_use_backend(&scripted_serial_backend);
        scripted_serial_reset();
    }
    void TearDown() override {
        for (int port = 1; port <= PORT_COUNT; ++port) port_close(port);
        serial_use_backend(&device_serial_backend);
        scripted_serial_reset();
        bios_real_clock();
    }
};

// The bytes of a string literal that may hold NULs or bytes above 0x7F.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}
