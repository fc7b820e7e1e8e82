// Running sync.bat: the built-in command interpreter and one named by COMSPEC.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/dos_batch.h"
#include "platform/stop_signals.h"
#include "scratch_dir.h"

namespace {

// A program for the batch to start: it notes where it ran, its arguments and its input
// in files of the directory it runs in, writes a line to its output, and ends with the
// status in its first line of input (0 when there is none).
constexpr char PROGRAM[] = R"(#!/bin/sh
pwd > ran_in
printf '%s\n' "$@" > arguments
cat > input
echo "program output"
status=$(head -n 1 input)
exit ${status:-0}
)";

class BatchRunner : public ::testing::Test {
protected:
    void SetUp() override {
        saved_comspec_ = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
        unsetenv("COMSPEC");
        ASSERT_EQ(dos_current_directory(&start_directory_), 0);
        ASSERT_EQ(mkdir(dir_.file("Program").c_str(), 0755), 0);
        install("Program/fake3780", PROGRAM);
    }
    void TearDown() override {
        if (!saved_comspec_.empty()) setenv("COMSPEC", saved_comspec_.c_str(), 1);
        std::string now;
        dos_current_directory(&now);
        EXPECT_EQ(now, start_directory_);  // the runner never moves the program itself
    }

    void install(const std::string& name, const char* script) const {
        dir_.write(name, script);
        chmod(dir_.file(name).c_str(), 0755);
    }

    // Writes sync.bat with `program_line` between the lines the program writes around it.
    int run(const std::string& program_line) const {
        const std::string program_dir = dir_.path + "Program";
        dir_.write("sync.bat", "echo off\r\ncls\r\n\r\ncd " + program_dir + "\r\n" + program_line +
                                   "\r\n\r\ncd /\r\n\r\n");
        return dos_run_batch(dir_.file("sync.bat").c_str());
    }

    ScratchDir dir_;
    std::string start_directory_;
    std::string saved_comspec_;
};

TEST_F(BatchRunner, RunsTheProgramInItsDirectoryWithRedirectionsAndGivesItsStatus) {
    dir_.write("CMDP.IN", "7\nT logon.tmp\n");
    const std::string home = dir_.path;
    // Trailing blanks of the command file name stand before the output sign.
    EXPECT_EQ(run("FAKE3780 <" + home + "CMDP.IN      >" + home + "synctran.log"), 7);
    EXPECT_EQ(dir_.read("Program/ran_in"), dir_.path + "Program\n");
    EXPECT_EQ(dir_.read("Program/input"), "7\nT logon.tmp\n");
    EXPECT_EQ(dir_.read("Program/arguments"), "\n");
    EXPECT_EQ(dir_.read("synctran.log"), "program output\n");
}

TEST_F(BatchRunner, WordsOfTheProgramLineReachTheProgramAsTheyStand) {
    dir_.write("Program/empty", "");
    const std::string words = "$(touch made) ;touch made `touch made` | & *";
    EXPECT_EQ(run("fake3780 " + dir_.path + "CMDP.IN " + words + " <empty"), 0);
    EXPECT_EQ(dir_.read("Program/arguments"),
              dir_.path + "CMDP.IN\n$(touch\nmade)\n;touch\nmade\n`touch\nmade`\n|\n&\n*\n");
    EXPECT_FALSE(dir_.exists("Program/made"));
    EXPECT_FALSE(dir_.exists("made"));
}

TEST_F(BatchRunner, BareNameIsFoundAlongPathWhenNotInTheDirectory) {
    const std::string saved_path = std::getenv("PATH");
    ASSERT_EQ(mkdir(dir_.file("bin").c_str(), 0755), 0);
    install("bin/elsewhere", "#!/bin/sh\nexit 3\n");
    setenv("PATH", (saved_path + ":" + dir_.path + "bin").c_str(), 1);
    const int status = run("elsewhere");
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(status, 3);
}

struct FaultCase {
    std::string program_line;
    DosBatchFaultKind kind;
    std::string name;  // of the fault
};

TEST_F(BatchRunner, NothingStartedGivesANegativeStatusAndTellsWhy) {
    dir_.write("CMDP.IN", "5\n");
    dir_.write("Program/plain", "not a program");
    const FaultCase cases[] = {
        {"missing.exe <" + dir_.path + "CMDP.IN", DOS_BATCH_NO_PROGRAM, "missing.exe"},
        {"fake3780 <" + dir_.path + "NOINPUT.IN", DOS_BATCH_NO_FILE, dir_.path + "NOINPUT.IN"},
        {"plain", DOS_BATCH_NO_PROGRAM, "plain"},  // not executable: no program to start
    };
    for (const FaultCase& c : cases) {
        EXPECT_EQ(run(c.program_line), -1) << c.program_line;
        EXPECT_EQ(dos_batch_fault().kind, c.kind) << c.program_line;
        EXPECT_EQ(dos_batch_fault().name, c.name) << c.program_line;
    }
    EXPECT_FALSE(dir_.exists("Program/ran_in"));
    chmod(dir_.file("Program/plain").c_str(), 0755);  // executable, but no program
    EXPECT_EQ(run("plain"), -1);
    EXPECT_EQ(dos_batch_fault().kind, DOS_BATCH_NOT_STARTED);
    EXPECT_EQ(dos_batch_fault().name, dir_.path + "Program/plain");
    EXPECT_EQ(dos_batch_fault().error, ENOEXEC);
    EXPECT_EQ(dos_run_batch(dir_.file("none.bat").c_str()), -1);
    EXPECT_EQ(dos_batch_fault().kind, DOS_BATCH_NO_FAULT);
    EXPECT_EQ(run("fake3780 <" + dir_.path + "CMDP.IN"), 5);
    EXPECT_EQ(dos_batch_fault().kind, DOS_BATCH_NO_FAULT);
}

TEST_F(BatchRunner, ProgramEndedByASignalGivesAStatusAbove11) {
    install("Program/killed", "#!/bin/sh\nkill -9 $$\n");
    EXPECT_EQ(run("killed"), 128 + 9);
}

// A stop signal of ours ends the running program and what it started: SIGTERM to its
// process group, SIGKILL five seconds later to what ignored it; no later line of the batch
// runs. The program here sends the stop signal itself, once its helper runs.
TEST_F(BatchRunner, AStopSignalEndsTheProgramAndItsHelpersAndTheBatch) {
    ASSERT_EQ(stop_signals_install(false), 0);
    const struct {
        const char* name;
        const char* script;
        bool grace_used;
    } cases[] = {
        {"obeying", "#!/bin/sh\nsleep 30 &\necho $! > helper\nkill -TERM $PPID\nwait\n", false},
        {"stubborn",
         "#!/bin/sh\ntrap '' TERM\nsleep 30 &\necho $! > helper\nkill -TERM $PPID\nwait\n", true},
    };
    for (const auto& c : cases) {
        stop_signal_forget();
        install(std::string("Program/") + c.name, c.script);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run(std::string(c.name) + "\r\nfake3780"), -1) << c.name;
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(dos_batch_fault().kind, DOS_BATCH_STOPPED) << c.name;
        EXPECT_EQ(took >= std::chrono::seconds(5), c.grace_used) << c.name;
        const pid_t helper = std::stoi(dir_.read("Program/helper"));
        EXPECT_EQ(kill(helper, 0), -1) << c.name;  // ended and reaped
        EXPECT_FALSE(dir_.exists("Program/ran_in")) << c.name;
    }
    stop_signal_forget();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

TEST_F(BatchRunner, NoProgramRunsAfterADirectoryThatDoesNotExist) {
    // Where the batch meant to go, a program of the same name could be another one.
    dir_.write("empty", "");
    const std::string program_line = "fake3780 <" + dir_.path + "empty\r\n";
    dir_.write("sync.bat",
               "cd " + dir_.path + "Program\r\ncd /no/such/dir\r\n" + program_line + "cd /\r\n");
    EXPECT_EQ(dos_run_batch(dir_.file("sync.bat").c_str()), -1);
    EXPECT_EQ(dos_batch_fault().kind, DOS_BATCH_NO_DIRECTORY);
    EXPECT_EQ(dos_batch_fault().name, "/no/such/dir");
    EXPECT_FALSE(dir_.exists("Program/ran_in"));
    // A "cd" that succeeds after it lets the program lines run again.
    dir_.write("sync.bat", "cd /no/such/dir\r\ncd " + dir_.path + "Program\r\n" + program_line);
    EXPECT_EQ(dos_run_batch(dir_.file("sync.bat").c_str()), 0);
    EXPECT_EQ(dir_.read("Program/ran_in"), dir_.path + "Program\n");
}

TEST_F(BatchRunner, ComspecNamesTheInterpreter) {
    install("interpreter",
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/asked\"\nexit 9\n");
    setenv("COMSPEC", dir_.file("interpreter").c_str(), 1);
    EXPECT_EQ(dos_run_batch(dir_.file("sync.bat").c_str()), 9);
    EXPECT_EQ(dir_.read("asked"), "/C\n" + dir_.file("sync.bat") + "\n");
    setenv("COMSPEC", dir_.file("no-interpreter").c_str(), 1);
    EXPECT_EQ(dos_run_batch(dir_.file("sync.bat").c_str()), -1);
}

}  // namespace
