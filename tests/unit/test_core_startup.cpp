// Start-up checks: the version number, the home directory, free space, and the
// removal of temporary files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/core.h"
#include "platform/dos.h"
#include "scratch_dir.h"

namespace {

TEST(Startup, VersionNumbers) {
    struct Case {
        int major, minor, number;
    };
    const Case cases[] = {{2, 0, 200},  {2, 11, 211}, {3, 30, 330}, {5, 0, 500},
                          {6, 22, 622}, {10, 0, 100}, {1, 10, 110}, {1, 9, 190}};
    for (const Case& c : cases) {
        EXPECT_EQ(os_version_number(c.major, c.minor), c.number) << c.major << "." << c.minor;
    }
    EXPECT_EQ(get_os_version(), 500);
}

// Three candidate directories and a current directory that the test can fill.
class HomeDirectory : public ::testing::Test {
protected:
    ScratchDir own, current, first_on_path, last_on_path;
    std::string saved_cwd;
    std::string saved_path;
    char result[HOME_DIRECTORY_MAX + 1] = "unchanged";

    void SetUp() override {
        dos_current_directory(&saved_cwd);
        if (const char* p = std::getenv("PATH")) saved_path = p;
        ASSERT_EQ(chdir(current.path.c_str()), 0);
        set_path(first_on_path.path + ":" +
                 last_on_path.path.substr(0, last_on_path.path.size() - 1));
    }
    void TearDown() override {
        chdir(saved_cwd.c_str());
        setenv("PATH", saved_path.c_str(), 1);
    }
    static void set_path(const std::string& value) { setenv("PATH", value.c_str(), 1); }
    int find() { return find_home_directory((own.path + "sandrova").c_str(), result); }
};

TEST_F(HomeDirectory, ProgramDirectoryComesFirst) {
    own.write("sandrova.par", "");
    current.write("sandrova.par", "");
    ASSERT_EQ(find(), 0);
    EXPECT_EQ(std::string(result), own.path);
}

TEST_F(HomeDirectory, ThenTheCurrentDirectoryWithASlashAppended) {
    current.write("SANDROVA.PAR", "");
    first_on_path.write("sandrova.par", "");
    ASSERT_EQ(find(), 0);
    std::string cwd;
    dos_current_directory(&cwd);
    EXPECT_EQ(std::string(result), cwd + "/");
}

TEST_F(HomeDirectory, ThenEveryPathElementTheLastOneWithoutSeparatorToo) {
    last_on_path.write("sandrova.par", "");
    ASSERT_EQ(find(), 0);
    EXPECT_EQ(std::string(result), last_on_path.path);

    first_on_path.write("sandrova.par", "");
    ASSERT_EQ(find(), 0);
    EXPECT_EQ(std::string(result), first_on_path.path);
}

TEST_F(HomeDirectory, DirectoriesAndHiddenFilesDoNotCount) {
    mkdir(own.file("sandrova.par").c_str(), 0755);
    current.write(".sandrova.par", "");
    setenv("PATH", "", 1);
    EXPECT_EQ(find(), -1);
    EXPECT_STREQ(result, "unchanged");
    unsetenv("PATH");
    EXPECT_EQ(find(), -1);
}

// A directory below `base` whose path, with its trailing "/", has `length` characters.
std::string directory_of_length(std::string base, std::size_t length) {
    while (base.size() < length) {
        const std::size_t part = std::min<std::size_t>(200, length - base.size() - 1);
        base += std::string(std::max<std::size_t>(part, 1), 'd') + "/";
        mkdir(base.c_str(), 0755);
    }
    return base;
}

TEST_F(HomeDirectory, CandidatesUpToTheLongestHomeAreFoundLongerOnesSkipped) {
    const std::string longest = directory_of_length(first_on_path.path, HOME_DIRECTORY_MAX);
    const std::string longer = directory_of_length(last_on_path.path, HOME_DIRECTORY_MAX + 1);
    ASSERT_EQ(longest.size(), HOME_DIRECTORY_MAX);
    ASSERT_EQ(longer.size(), HOME_DIRECTORY_MAX + 1);
    std::ofstream(longer + "sandrova.par");
    set_path(longer);
    EXPECT_EQ(find(), -1);
    std::ofstream(longest + "sandrova.par");
    set_path(longer + ":" + longest);
    EXPECT_EQ(find(), 0);
    EXPECT_EQ(std::string(result), longest);
}

unsigned long fake_free_clusters = 0;

int fake_disk_free(const char*, unsigned long* clusters) {
    *clusters = fake_free_clusters;
    return 0;
}

int failing_disk_free(const char*, unsigned long*) {
    return -1;
}

TEST(Startup, FreeSpaceNeedsTheMinimumOfClusters) {
    dos_set_disk_free_query(fake_disk_free);
    const struct {
        unsigned long free;
        int result;
    } cases[] = {{4, -1}, {5, 0}, {6, 0}, {0, -1}};
    for (const auto& c : cases) {
        fake_free_clusters = c.free;
        EXPECT_EQ(check_free_space("/tmp/", 5), c.result) << c.free;
    }
    dos_set_disk_free_query(failing_disk_free);
    EXPECT_EQ(check_free_space("/tmp/", 5), -1);
    dos_set_disk_free_query(nullptr);
    EXPECT_EQ(check_free_space("/tmp/", 5), 0);
}

class TempFiles : public ::testing::Test {
protected:
    ScratchDir home;
    std::string saved_home = program_session.home_directory;
    void SetUp() override {
        std::strcpy(program_session.home_directory, home.path.c_str());
        home.write("sandr1.tmp", "x");
        home.write("KONVFIL.TMP", "x");
        home.write("sandrova.cfg", "x");
        home.write("brev.001", "x");
    }
    void TearDown() override {
        program_session.temp_cleanup_enabled = true;
        std::strcpy(program_session.home_directory, saved_home.c_str());
    }
};

// The clean-up removes the transfer's files and closes nothing of the rest of the program.
TEST_F(TempFiles, RemovedAtTheEndOfATransferWhileOtherStreamsStayOpen) {
    DosFile* other = dos_fopen(home.file("brev.002").c_str(), "w");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(remove_temp_files(), 0);
    EXPECT_FALSE(home.exists("sandr1.tmp"));
    EXPECT_FALSE(home.exists("KONVFIL.TMP"));
    EXPECT_TRUE(home.exists("sandrova.cfg"));
    EXPECT_TRUE(home.exists("brev.001"));
    EXPECT_GE(dos_fputs("still open", other), 0);
    EXPECT_EQ(dos_fclose(other), 0);
    EXPECT_EQ(home.read("brev.002"), "still open");
    EXPECT_EQ(remove_temp_files(), 0);  // nothing left to remove
}

TEST_F(TempFiles, KeptInTestMode) {
    program_session.temp_cleanup_enabled = false;
    EXPECT_EQ(remove_temp_files(), 0);
    EXPECT_TRUE(home.exists("sandr1.tmp"));
    EXPECT_TRUE(home.exists("KONVFIL.TMP"));
}

}  // namespace
