// Private files (the journal, the line trace, the temporary files): never opened through
// a symbolic link, only regular files, kept at mode 0600; and a line appended after a torn
// one starts a line of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/private_file.h"
#include "scratch_dir.h"

namespace {

// What stands in the place of the file before it is opened.
enum class Planted { link_to_file, dangling_link, directory, fifo };

// error is the errno value every refused open in the first test must leave, and problem is the
// text that private_file_problem must give for that same value.
struct PlantedCase {
    Planted planted;
    int error;
    const char* problem;
};

// Both kinds of link expect ELOOP: the refusal depends on the link itself and not on whether its
// target exists.
const PlantedCase PLANTED[] = {
    {Planted::link_to_file, ELOOP, "Symbolic link, not followed"},
    {Planted::dangling_link, ELOOP, "Symbolic link, not followed"},
    {Planted::directory, EISDIR, "Is a directory"},
    {Planted::fifo, EINVAL, "Not a regular file"},
};

void plant(const ScratchDir& dir, const std::string& name, Planted planted,
           const std::string& target) {
    switch (planted) {
        case Planted::link_to_file:
            std::filesystem::create_symlink(target, dir.file(name));
            break;
        case Planted::dangling_link:
            // The link points at a name that nothing creates, so a file turning up there would
            // mean that an open with O_CREAT or "w+b" had gone through the link.
            std::filesystem::create_symlink(target + ".missing", dir.file(name));
            break;
        case Planted::directory:
            std::filesystem::create_directory(dir.file(name));
            break;
        case Planted::fifo:
            // Nothing reads from this FIFO, so a blocking open for writing only would wait
            // forever; the test finishes only if the refusal comes without such a wait.
            mkfifo(dir.file(name).c_str(), 0600);
            break;
    }
}

TEST(PrivateFile, WhatIsNotARegularFileOfItsOwnIsRefusedAndLeftAlone) {
    for (const PlantedCase& c : PLANTED) {
        ScratchDir dir;
        // The target lies in a directory of its own, so the links lead out of the one where the
        // private files are opened.
        ScratchDir elsewhere;
        elsewhere.write("target", "untouched");
        const std::string target = elsewhere.file("target");
        // Each name goes with its own way of opening: the journal through the append, the trace
        // through the plain and the stream open, the temporary file through dos_fopen.
        for (const char* name : {"journal.jsonl", "trace", "sandr1.tmp"}) {
            plant(dir, name, c.planted, target);
        }
        errno = 0;
        EXPECT_EQ(private_file_open(dir.file("trace").c_str(), O_RDWR | O_APPEND | O_CREAT), -1);
        EXPECT_EQ(errno, c.error) << c.problem;
        EXPECT_EQ(private_file_problem(errno), c.problem);
        EXPECT_EQ(private_file_append_line(dir.file("journal.jsonl").c_str(), "{}\n", 3), -1);
        EXPECT_EQ(private_file_open_stream(dir.file("trace").c_str()), nullptr);
        // The calls above have failed with an error of their own, so without this reset a
        // dos_fopen that set no errno could still pass.
        errno = 0;
        EXPECT_EQ(dos_fopen(dir.file("sandr1.tmp").c_str(), "w+b"), nullptr) << c.problem;
        EXPECT_EQ(errno, c.error) << c.problem;
        EXPECT_EQ(elsewhere.read("target"), "untouched") << c.problem;
        EXPECT_FALSE(std::filesystem::exists(target + ".missing")) << c.problem;
    }
}

TEST(PrivateFile, AnExistingFileIsTightenedTo0600) {
    ScratchDir dir;
    for (const char* name : {"journal.jsonl", "trace", "sandr2.tmp"}) {
        dir.write(name, "old\n");
        // An explicit chmod gives the wider mode whatever the umask was when the file was written.
        chmod(dir.file(name).c_str(), 0644);
    }
    ASSERT_EQ(private_file_append_line(dir.file("journal.jsonl").c_str(), "{}\n", 3), 0);
    std::FILE* trace = private_file_open_stream(dir.file("trace").c_str());
    ASSERT_NE(trace, nullptr);
    std::fclose(trace);
    // "ab" opens the existing file without emptying it, so the mode must be tightened on a file
    // that is kept, not on one made anew.
    DosFile* appended = dos_fopen(dir.file("sandr2.tmp").c_str(), "ab");
    ASSERT_NE(appended, nullptr);
    dos_fclose(appended);
    for (const char* name : {"journal.jsonl", "trace", "sandr2.tmp"}) {
        EXPECT_EQ(dir.mode(name), 0600u) << name;
    }
    EXPECT_EQ(dir.read("journal.jsonl"), "old\n{}\n");
}

TEST(PrivateFile, ALineAfterATornOneStartsALineOfItsOwn) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "{\"b\":2}\n"},
        {"{\"a\":1}\n", "{\"a\":1}\n{\"b\":2}\n"},
        {"{\"a\":1}\n{\"a\":", "{\"a\":1}\n{\"a\":\n{\"b\":2}\n"},  // cut in the middle
        {"{\"a\":1}", "{\"a\":1}\n{\"b\":2}\n"},                    // only its line feed lost
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // With an empty text no file is written, so the first case also covers an append that has
        // to create the journal.
        if (*c.before) dir.write("journal.jsonl", c.before);
        // The 8 counts the line feed. In the third case the file ends in a colon, so a line feed
        // goes in before the new line and the torn piece stays as it was; after a complete line
        // none is added.
        ASSERT_EQ(private_file_append_line(dir.file("journal.jsonl").c_str(), "{\"b\":2}\n", 8), 0);
        EXPECT_EQ(dir.read("journal.jsonl"), c.after) << c.before;
    }
}

}  // namespace
