// The environment the unit tests rely on, set before the first test whatever the caller's
// (a shell of a user who set SANDROVA_HOME, a machine with the package installed): PATH
// holds only the system's directories, and none of the variables the program reads is
// set. A test that needs one sets it and puts it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class UnitTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("PATH", "/usr/bin:/bin", 1);
        for (const char* name : {"SANDROVA_HOME", "SANDROVA_TRACE", "SANDROVA_FIXED_MODEM_WAITS",
                                 "COMSPEC", "FAKE3780_SCENARIO", "FAKE3780_LOG"}) {
            unsetenv(name);
        }
        for (int port = 1; port <= 8; ++port) {
            unsetenv(("SANDROVA_COM" + std::to_string(port)).c_str());
        }
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new UnitTestEnvironment);

}  // namespace
