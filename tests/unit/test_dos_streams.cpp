// Text and binary streams, name resolution and safe replacement of files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"
#include "scratch_dir.h"

namespace {

std::string read_all(DosFile* file) {
    std::string text;
    for (int c; (c = dos_getc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

struct TextReadCase {
    const char* bytes_on_disk;
    const char* text_read;
};

void PrintTo(const TextReadCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.bytes_on_disk);
}

class TextRead : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(TextRead, TranslatesLineEndsAndStopsAtCtrlZ) {
    ScratchDir dir;
    dir.write("f.txt", GetParam().bytes_on_disk);
    DosFile* file = dos_fopen(dir.file("f.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(file), GetParam().text_read);
    EXPECT_TRUE(dos_feof(file));
    EXPECT_EQ(dos_getc(file), EOF);  // stays at the end
    dos_fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRead,
                         ::testing::Values(TextReadCase{"ab\r\ncd\r\n", "ab\ncd\n"},
                                           TextReadCase{"ab\ncd", "ab\ncd"},
                                           TextReadCase{"a\rb\r", "a\rb\r"},
                                           TextReadCase{"a\r\r\nb", "a\r\nb"},
                                           TextReadCase{"one\r\n\x1Atwo\r\n", "one\n"},
                                           TextReadCase{"\x1A", ""}, TextReadCase{"", ""}));

TEST(DosStreams, BinaryReadKeepsEveryByte) {
    ScratchDir dir;
    const std::string bytes("a\r\nb\x1A\0c", 7);
    dir.write("f.bin", bytes);
    DosFile* file = dos_fopen(dir.file("f.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char buffer[16];
    EXPECT_EQ(dos_fread(buffer, sizeof buffer, file), bytes.size());
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
    dos_fclose(file);
}

TEST(DosStreams, TextWriteEndsLinesWithCrLf) {
    ScratchDir dir;
    DosFile* file = dos_fopen(dir.file("out.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    dos_fputs("key\n", file);
    dos_fprintf(file, "%s\n", "value");
    dos_putc('\n', file);
    EXPECT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(dir.read("out.txt"), "key\r\nvalue\r\n\r\n");

    file = dos_fopen(dir.file("out.bin").c_str(), "wb");
    dos_fputs("raw\n", file);
    dos_fclose(file);
    EXPECT_EQ(dir.read("out.bin"), "raw\n");
}

TEST(DosStreams, FgetsKeepsTheLineEndAndSplitsLongLines) {
    ScratchDir dir;
    dir.write("f.txt", "abcdef\r\ng");
    DosFile* file = dos_fopen(dir.file("f.txt").c_str(), "r");
    char line[5];
    ASSERT_NE(dos_fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "abcd");
    ASSERT_NE(dos_fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "ef\n");
    ASSERT_NE(dos_fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "g");
    EXPECT_EQ(dos_fgets(line, sizeof line, file), nullptr);
    dos_fclose(file);
}

TEST(DosStreams, ExistingNamesOpenWhateverTheirCase) {
    ScratchDir dir;
    dir.write("SANDROVA.CFG", "x");
    DosFile* file = dos_fopen(dir.file("sandrova.cfg").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos_getc(file), 'x');
    dos_fclose(file);

    // Writing replaces the existing file under its own name.
    file = dos_fopen(dir.file("Sandrova.Cfg").c_str(), "w");
    dos_fputs("y", file);
    ASSERT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(dir.read("SANDROVA.CFG"), "y");
    EXPECT_FALSE(dir.exists("Sandrova.Cfg"));

    // A new file takes the name as written.
    file = dos_fopen(dir.file("New.Txt").c_str(), "w");
    dos_fclose(file);
    EXPECT_TRUE(dir.exists("New.Txt"));
}

TEST(DosStreams, TrailingBlanksOfANameAreIgnored) {
    ScratchDir dir;
    dir.write("CMDP.IN", "commands");
    DosFile* file = dos_fopen(dir.file("cmdp.in     ").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dos_getc(file), 'c');
    dos_fclose(file);
    dos_fclose(dos_fopen(dir.file("new.txt   ").c_str(), "w"));
    EXPECT_TRUE(dir.exists("new.txt"));
    EXPECT_FALSE(dir.exists("new.txt   "));
    DosFindData found;
    EXPECT_EQ(dos_find_first(dir.file("*.in  ").c_str(), DOS_ATTR_NORMAL, &found), 0);
    EXPECT_EQ(found.name, "CMDP.IN");
    EXPECT_EQ(dos_remove(dir.file("new.txt ").c_str()), 0);
}

TEST(DosStreams, CaseInsensitiveDirectoriesToo) {
    ScratchDir dir;
    mkdir(dir.file("Bank").c_str(), 0755);
    dir.write("Bank/BREV.001", "letter");
    std::string resolved;
    ASSERT_EQ(dos_resolve_path(dir.file("BANK/brev.001").c_str(), &resolved), 0);
    EXPECT_EQ(resolved, dir.file("Bank/BREV.001"));
    EXPECT_EQ(dos_resolve_path(dir.file("bank/brev.002").c_str(), &resolved), -1);
    EXPECT_TRUE(dos_exists(dir.file("bank").c_str()));
}

TEST(DosStreams, MissingFileCannotBeRead) {
    ScratchDir dir;
    EXPECT_EQ(dos_fopen(dir.file("none").c_str(), "r"), nullptr);
    EXPECT_EQ(dos_fopen(dir.file("none").c_str(), "q"), nullptr);
    EXPECT_EQ(dos_fopen(dir.path.c_str(), "r"), nullptr);
}

TEST(DosReplacement, KeepsPermissionsAndLeavesNoSideFile) {
    ScratchDir dir;
    dir.write("sandrova.cfg", "old\r\n");
    chmod(dir.file("sandrova.cfg").c_str(), 0640);
    DosFile* file = dos_fopen(dir.file("sandrova.cfg").c_str(), "w");
    ASSERT_NE(file, nullptr);
    dos_fputs("new\n", file);
    EXPECT_EQ(dir.read("sandrova.cfg"), "old\r\n");  // untouched until the close
    ASSERT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(dir.read("sandrova.cfg"), "new\r\n");
    EXPECT_EQ(dir.mode("sandrova.cfg"), 0640u);
    DosFindData found;
    int count = 0;
    for (int more = dos_find_first(dir.file("*.*").c_str(), DOS_ATTR_NORMAL, &found); more == 0;
         more = dos_find_next(&found)) {
        ++count;
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(DosReplacement, ReadOnlyFileIsRefusedEvenForRoot) {
    ScratchDir dir;
    dir.write("sandrova.cfg", "keep");
    chmod(dir.file("sandrova.cfg").c_str(), 0444);
    EXPECT_EQ(dos_fopen(dir.file("sandrova.cfg").c_str(), "w"), nullptr);
    EXPECT_EQ(dos_fopen(dir.file("sandrova.cfg").c_str(), "a"), nullptr);
    EXPECT_EQ(dir.read("sandrova.cfg"), "keep");
    DosFile* file = dos_fopen(dir.file("sandrova.cfg").c_str(), "r");
    EXPECT_NE(file, nullptr);
    dos_fclose(file);
}

TEST(DosReplacement, FailedWriteLeavesTheOldFileByteForByte) {
    ScratchDir dir;
    const std::string old_contents(3000, 'o');
    dir.write("sandrova.cfg", old_contents);
    // In a child limited to 1000-byte files, a 100000-byte rewrite fails part way.
    const pid_t child = fork();
    if (child == 0) {
        dos_install_fail_handler();
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        DosFile* file = dos_fopen(dir.file("sandrova.cfg").c_str(), "w");
        if (!file) _exit(2);
        for (int i = 0; i < 10000; ++i) dos_fputs("new line\n", file);
        _exit(dos_fclose(file) == -1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the close must report the failed write";
    EXPECT_EQ(dir.read("sandrova.cfg"), old_contents);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(DosReplacement, PrivateRewriteTakesAwayTheAccessOfOthers) {
    ScratchDir dir;
    dir.write("sandrova.cfg", "old\r\n");
    chmod(dir.file("sandrova.cfg").c_str(), 0664);
    DosFile* file = dos_fopen(dir.file("sandrova.cfg").c_str(), "wp");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(dos_fclose(file), 0);
    EXPECT_EQ(dir.mode("sandrova.cfg"), 0600u);
}

// A received file put in the place of a destination: in the same directory, from another
// file system (copied beside it), and onto a file that may not be written.
TEST(DosReplacement, ReplaceFileTakesThePlaceWholeOrNotAtAll) {
    ScratchDir dir;
    const mode_t mask = umask(022);
    dir.write("received", "new");
    EXPECT_EQ(dos_replace_file(dir.file("received").c_str(), dir.file("FRESH.DAT").c_str()), 0);
    EXPECT_EQ(dir.read("FRESH.DAT"), "new");
    EXPECT_EQ(dir.mode("FRESH.DAT"), 0644u) << "as a new file";
    EXPECT_FALSE(dir.exists("received"));

    dir.write("RETUR.DAT", "old");
    chmod(dir.file("RETUR.DAT").c_str(), 0640);
    dir.write("received", "newer");
    EXPECT_EQ(dos_replace_file(dir.file("received").c_str(), dir.file("retur.dat").c_str()), 0);
    EXPECT_EQ(dir.read("RETUR.DAT"), "newer");
    EXPECT_EQ(dir.mode("RETUR.DAT"), 0640u);
    EXPECT_FALSE(dir.exists("retur.dat"));

    chmod(dir.file("RETUR.DAT").c_str(), 0444);
    dir.write("received", "refused");
    EXPECT_FALSE(dos_may_replace(dir.file("RETUR.DAT").c_str()));
    EXPECT_EQ(dos_replace_file(dir.file("received").c_str(), dir.file("RETUR.DAT").c_str()), -1);
    EXPECT_EQ(dir.read("RETUR.DAT"), "newer");
    EXPECT_EQ(dir.read("received"), "refused");
    EXPECT_TRUE(dos_may_replace(dir.file("NEW.DAT").c_str()));
    EXPECT_FALSE(dos_may_replace(dir.file("no/such/NEW.DAT").c_str()));

    struct stat here {};
    struct stat shm {};
    if (stat(dir.path.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev) {
        char name[] = "/dev/shm/sandrova-test-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "moved", 5), 5);
        close(fd);
        EXPECT_EQ(dos_replace_file(name, dir.file("FRESH.DAT").c_str()), 0);
        EXPECT_EQ(dir.read("FRESH.DAT"), "moved");
        EXPECT_EQ(dir.mode("FRESH.DAT"), 0644u);
        EXPECT_FALSE(std::filesystem::exists(name));
        unlink(name);
    }
    umask(mask);
}

TEST(DosStreams, TemporaryAndPrivateFilesAreCreatedForTheOwnerOnly) {
    ScratchDir dir;
    dos_fclose(dos_fopen(dir.file("logon.tmp").c_str(), "w"));
    dos_fclose(dos_fopen(dir.file("secret.dat").c_str(), "wp"));
    EXPECT_EQ(dir.mode("logon.tmp"), 0600u);
    EXPECT_EQ(dir.mode("secret.dat"), 0600u);
}

TEST(DosStreams, RenameNeverOverwrites) {
    ScratchDir dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    EXPECT_EQ(dos_rename(dir.file("a.txt").c_str(), dir.file("B.TXT").c_str()), -1);
    EXPECT_EQ(dir.read("b.txt"), "b");
    EXPECT_EQ(dos_rename(dir.file("A.TXT").c_str(), dir.file("c.txt").c_str()), 0);
    EXPECT_EQ(dir.read("c.txt"), "a");
    EXPECT_EQ(dos_remove(dir.file("C.TXT").c_str()), 0);
    EXPECT_FALSE(dir.exists("c.txt"));
    EXPECT_EQ(dos_remove(dir.file("c.txt").c_str()), -1);
}

}  // namespace
