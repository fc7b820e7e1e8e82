// fake3780, the stand-in for the synchronous program: its own failures and its scenario.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/dos_batch.h"
#include "scratch_dir.h"
#include "test_sync_home.h"

namespace {

using namespace sync_test;

struct FakeCase {
    const char* scenario;
    const char* commands;  // "" for a command file that does not exist
    int status;
    const char* logged;
};

TEST(Fake3780, CarriesOutTheCommandsAndEndsWithTheStatusOfTheFirstFailure) {
    const std::string fake = fake3780_path();
    if (fake.empty()) FAIL() << "fake3780 is not built beside the tests";
    ScratchDir dir;
    unsetenv("COMSPEC");
    setenv("FAKE3780_SCENARIO", dir.file("scenario").c_str(), 1);
    setenv("FAKE3780_LOG", dir.file("log").c_str(), 1);
    const std::string out = dir.file("rcvfile.tmp");
    const FakeCase cases[] = {
        {"exit 4\nrcvfile A  \n", "T /dev/null\r\nR OUT\r\nX", 4,
         "receive OUT 5 bytes\nend\nexit 4"},
        {"", "", 2, ": cannot read\nexit 2"},
        {"", "T /no/such.tmp\r\nX", 3, "transmit /no/such.tmp: cannot read\nend\nexit 3"},
        {"", "R /no/dir/x.tmp\r\nX", 6, "cannot create\nend\nexit 6"},
        {"", "Q /dev/null\r\nX\r\n", 12, "unknown command: Q /dev/null\nend\nexit 12"},
        {"send S\n", "X", 12, "scenario:1: not understood: send S"},
        {"transmit S\nend Z\n", "s /dev/null\r\n\r\nz\r\nT after end\r\n", 0,
         "0 bytes\nend\nexit 0"},
    };
    for (const FakeCase& c : cases) {
        std::string commands = c.commands;
        std::size_t at = commands.find("OUT");
        if (at != std::string::npos) commands.replace(at, 3, out);
        dir.write("scenario", c.scenario);
        dir.write("log", "");
        std::string argument = dir.file("missing.in");
        if (*c.commands) {
            dir.write("CMDP.IN", commands);
            argument = dir.file("CMDP.IN");
        }
        dir.write("sync.bat", fake + " " + argument + " >" + dir.file("screen") + "\r\n");
        EXPECT_EQ(dos_run_batch(dir.file("sync.bat").c_str()), c.status) << c.scenario;
        std::string expected = c.logged;
        at = expected.find("OUT");
        if (at != std::string::npos) expected.replace(at, 3, out);
        EXPECT_NE(dir.read("log").find(expected), std::string::npos) << c.scenario << "\n"
                                                                     << dir.read("log");
    }
    EXPECT_EQ(dir.read("rcvfile.tmp"), "A  \r\n");
    unsetenv("FAKE3780_SCENARIO");
    unsetenv("FAKE3780_LOG");
}

}  // namespace
