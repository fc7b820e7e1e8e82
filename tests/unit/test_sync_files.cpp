// The batch file and the command files handed to the external synchronous program, byte
// for byte, and the check of the synchronous settings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/record_files.h"
#include "platform/dos.h"
#include "sync/sync_files.h"
#include "test_sync_home.h"

namespace {

using namespace sync_test;

class SyncFiles : public SyncHome {
protected:
    void SetUp() override {
        SyncHome::SetUp();
        std::ofstream(set_sync_settings("CMDP.EXE")) << "program";
        ASSERT_EQ(dos_current_directory(&current_), 0);
    }
    // sync.bat as the synchronous job writes it.
    std::string written_batch() {
        char text[SYNC_BATCH_SIZE];
        EXPECT_EQ(build_sync_batch(text), 0);
        EXPECT_EQ(write_record_file(text, program_session.home_directory, "sync.bat", "wb"), 0);
        return home_.read("sync.bat");
    }

    std::string current_;
};

struct BatchCase {
    const char* redirection;
    const char* separator;
    bool redirected;
};

TEST_F(SyncFiles, BatchFileChangesToTheProgramAndBack) {
    const BatchCase cases[] = {{"<>", "JA ", true},
                               {"<>", "NEJ", true},
                               {"\xFF\xFF", "JA ", false},
                               {"\xFF\xFF", "NEJ", false}};
    const std::string home = program_session.home_directory;
    for (const BatchCase& c : cases) {
        set_field(settings.synkron_omdirigering, c.redirection);
        set_field(settings.synkron_postseparator, c.separator);
        const std::string program_line =
            c.redirected ? "CMDP.EXE <" + home + "CMDP.IN      >" + home + "synctran.log\r\n"
                         : "CMDP.EXE " + home + "CMDP.IN     \r\n";
        const std::string expected = "echo off\r\ncls\r\n\r\ncd " + program_dir_ + "\r\n" +
                                     program_line + "\r\ncd " + current_ + "\r\n" +
                                     (c.separator[0] == 'J' ? "\r\n" : "");
        EXPECT_EQ(written_batch(), expected) << c.separator << c.redirected;
    }
}

struct RelativeCase {
    const char* program;
    std::string current;    // the current directory
    std::string directory;  // of the "cd" line
};

TEST_F(SyncFiles, RelativeProgramPathIsTakenFromTheCurrentDirectory) {
    set_field(settings.synkron_postseparator, "NEJ");
    const std::string sub = program_dir_ + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    std::ofstream(sub + "/CMDP.EXE") << "program";
    const RelativeCase cases[] = {
        {"cmdp.exe", program_dir_, program_dir_},  // found where the program stands
        {"../CMDP.EXE", sub, program_dir_},
        {"sub/CMDP.EXE", program_dir_, sub},
        {"./sub/../CMDP.EXE", program_dir_, program_dir_},
    };
    const std::string home = program_session.home_directory;
    for (const RelativeCase& c : cases) {
        set_field(settings.synkron_programvara, c.program);
        ASSERT_EQ(chdir(c.current.c_str()), 0);
        char text[SYNC_BATCH_SIZE];
        const int result = build_sync_batch(text);
        ASSERT_EQ(chdir(current_.c_str()), 0);
        ASSERT_EQ(result, 0) << c.program;
        EXPECT_EQ(std::string(text), "echo off\r\ncls\r\n\r\ncd " + c.directory + "\r\n" +
                                         (c.program[0] == 'c' ? "cmdp.exe" : "CMDP.EXE") + " <" +
                                         home + "CMDP.IN      >" + home +
                                         "synctran.log\r\n\r\ncd " + c.current + "\r\n")
            << c.program;
    }
}

TEST_F(SyncFiles, MissingProgramGivesMinus7AndLeavesTheBufferAlone) {
    set_field(settings.synkron_programvara, (program_dir_ + "/NONE.EXE").c_str());
    char text[SYNC_BATCH_SIZE] = "untouched";
    EXPECT_EQ(build_sync_batch(text), -7);
    EXPECT_STREQ(text, "untouched");
}

struct CommandCase {
    int (*write)(const Settings&);
    const char* name;
    std::vector<std::string> lines;  // "T logon.tmp" stands for "T " + home + "logon.tmp"
};

TEST_F(SyncFiles, CommandFilesListOneCommandALine) {
    // A second word of a command setting is not used.
    set_field(settings.synkron_kom_sanda, "T  SECOND");
    const CommandCase cases[] = {
        {write_send_commands,
         "send",
         {"T logon.tmp", "T sendfile.tmp", "R message.tmp", "T logoff.tmp"}},
        {write_fetch_commands,
         "fetch",
         {"T logon.tmp", "R rcvfile.tmp", "T logondis.tmp", "R message.tmp", "T logoff.tmp"}},
        {write_mailbox_commands, "mailbox", {"T logondis.tmp", "R message.tmp", "T logoff.tmp"}},
    };
    for (const char* separator : {"JA ", "NEJ"}) {
        set_field(settings.synkron_postseparator, separator);
        const std::string extra = separator[0] == 'J' ? "\r\n" : "";
        for (const CommandCase& c : cases) {
            home_.write("CMDP.IN", "old contents that must go");
            std::string expected;
            for (const std::string& line : c.lines) {
                expected += line.substr(0, 2) + program_session.home_directory + line.substr(2) +
                            "\r\n" + extra;
            }
            expected += "X" + extra;
            ASSERT_EQ(c.write(settings), 0) << c.name;
            EXPECT_EQ(home_.read("CMDP.IN"), expected) << c.name << " " << separator;
        }
    }
}

TEST_F(SyncFiles, CommandFileThatCannotBeCreatedGivesMinus3) {
    std::filesystem::create_directory(home_.file("CMDP.IN"));
    EXPECT_EQ(write_send_commands(settings), -3);
}

TEST_F(SyncFiles, CheckRefusesBlankFieldsAndUnknownChoices) {
    EXPECT_EQ(check_sync_settings(settings), 0);
    struct Case {
        void (*change)(Settings*);
        int result;
    };
    const Case cases[] = {
        {[](Settings* s) { set_field(s->synkron_kommandofil, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_kom_avsluta, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_kom_sanda, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_kom_hamta, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_programvara, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_omdirigering, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_omdirigering, "<"); }, 1},
        {[](Settings* s) { set_field(s->synkron_omdirigering, "\xFF\xFF"); }, 0},
        {[](Settings* s) { set_field(s->synkron_postseparator, "ja "); }, 1},
        {[](Settings* s) { set_field(s->synkron_postseparator, ""); }, 1},
        {[](Settings* s) { set_field(s->synkron_postseparator, "Nej"); }, 0},
        {[](Settings* s) { set_field(s->synkron_kom_avsluta, "  X"); }, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Settings changed = settings;
        cases[i].change(&changed);
        EXPECT_EQ(check_sync_settings(changed), cases[i].result) << "case " << i;
    }
}

}  // namespace
