// Wildcards, directory searches, path splits and the system queries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "scratch_dir.h"

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << c.pattern << " ~ " << c.name;
}

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesAsTheDirectorySearchDoes) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    ::testing::Values(
        WildcardCase{"brev.00?", "brev.001", true}, WildcardCase{"brev.00?", "BREV.009", true},
        WildcardCase{"brev.00?", "brev.010", false}, WildcardCase{"brev.00?", "brev.0012", false},
        WildcardCase{"brev.00?", "brev.00", false}, WildcardCase{"*.tmp", "sandr1.tmp", true},
        WildcardCase{"*.tmp", "KONVFIL.TMP", true}, WildcardCase{"*.tmp", "sandr1.tmp.bak", false},
        WildcardCase{"*.tmp", "tmp", false}, WildcardCase{"*.*", "sandrova", true},
        WildcardCase{"*.*", "sandrova.par", true},
        WildcardCase{"sandrova.par", "SANDROVA.PAR", true},
        WildcardCase{"sandrova.par", "sandrova.parx", false}, WildcardCase{"avst.*", "avst", true},
        WildcardCase{"a*b?c", "axxbyc", true}, WildcardCase{"a*b?c", "abc", false}));

std::vector<std::string> search(const std::string& pattern) {
    std::vector<std::string> names;
    DosFindData found;
    for (int more = dos_find_first(pattern.c_str(), DOS_ATTR_NORMAL, &found); more == 0;
         more = dos_find_next(&found)) {
        names.push_back(found.name);
    }
    return names;
}

TEST(DosFind, FindsNormalFilesOnlyInNameOrder) {
    ScratchDir dir;
    dir.write("brev.002", "22");
    dir.write("BREV.001", "1");
    dir.write("brev.010", "");
    dir.write(".brev.003", "hidden");
    mkdir(dir.file("brev.004").c_str(), 0755);
    dir.write("readonly.tmp", "");
    chmod(dir.file("readonly.tmp").c_str(), 0444);

    EXPECT_EQ(search(dir.file("brev.00?")), (std::vector<std::string>{"BREV.001", "brev.002"}));
    EXPECT_EQ(search(dir.file("*.tmp")), (std::vector<std::string>{"readonly.tmp"}));
    EXPECT_TRUE(search(dir.file("none.*")).empty());

    DosFindData found;
    ASSERT_EQ(dos_find_first(dir.file("brev.002").c_str(), DOS_ATTR_NORMAL, &found), 0);
    EXPECT_EQ(found.size, 2);
}

TEST(DosFind, DirectoryOfThePatternIsResolvedWithoutRegardToCase) {
    ScratchDir dir;
    mkdir(dir.file("Home").c_str(), 0755);
    dir.write("Home/sandrova.par", "");
    EXPECT_EQ(search(dir.file("HOME/SANDROVA.PAR")), (std::vector<std::string>{"sandrova.par"}));
    EXPECT_TRUE(search(dir.file("missing/sandrova.par")).empty());
}

struct SplitCase {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.path;
}

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesDirectoryNameAndExtension) {
    const SplitCase& c = GetParam();
    const DosPathParts parts = dos_split_path(c.path);
    EXPECT_EQ(parts.drive, "");
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPath,
    ::testing::Values(SplitCase{"/usr/bin/sandrova", "/usr/bin/", "sandrova", ""},
                      SplitCase{"/bank/data.dat", "/bank/", "data", ".dat"},
                      SplitCase{"data.tar.gz", "", "data.tar", ".gz"},
                      SplitCase{"/home/u/.profile", "/home/u/", ".profile", ""},
                      SplitCase{"/bank/", "/bank/", "", ""},
                      SplitCase{"/a.b/c", "/a.b/", "c", ""}));

TEST(DosSystem, QueriesAnswer) {
    int major = 0;
    int minor = -1;
    dos_get_version(&major, &minor);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 0);

    std::string path;
    ASSERT_EQ(dos_program_path(&path), 0);
    EXPECT_EQ(path.front(), '/');

    std::string current;
    ASSERT_EQ(dos_current_directory(&current), 0);
    EXPECT_EQ(current.front(), '/');

    unsigned long clusters = 0;
    EXPECT_EQ(dos_free_clusters("/tmp/", &clusters), 0);
    EXPECT_GT(clusters, 0u);
    EXPECT_EQ(dos_free_clusters("/no/such/directory/", &clusters), -1);
}

}  // namespace
