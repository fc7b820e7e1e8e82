// Record files of the synchronous link: record lines, joined files, answer lines and the
// copy of a received file without the bank's control records.
#include <gtest/gtest.h>

#include <string>

#include "config/procinfo.h"
#include "data/record_files.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "test_sync_home.h"

namespace {

using namespace sync_test;

const std::string WARNING = "Varning! Saknas eller felaktig avstämningsinformation."_cp;

class RecordFiles : public SyncHome {};

struct SeparatorCase {
    const char* separator;
    std::string written;
};

TEST_F(RecordFiles, RecordIsFollowedByCrLfOnlyWhenTheSeparatorBeginsWithJ) {
    const std::string logon = record80("%001KUND01    HEMLIG0ABC");
    const SeparatorCase cases[] = {
        {"Ja ", logon + "\r\n"}, {"JA ", logon + "\r\n"}, {"Nej", logon}, {"NEJ", logon}};
    for (const SeparatorCase& c : cases) {
        set_field(settings.synkron_postseparator, c.separator);
        ASSERT_EQ(
            write_record_file(logon.c_str(), program_session.home_directory, "logon.tmp", "wb"), 0);
        EXPECT_EQ(home_.read("logon.tmp"), c.written) << c.separator;
    }
}

TEST_F(RecordFiles, RecordIsWrittenUpToItsFirstZeroByte) {
    set_field(settings.synkron_postseparator, "Nej");
    // A two-letter service code leaves a zero byte in the logon record.
    std::string logon = record80("%001KUND01    HEMLIG0AB");
    logon[23] = '\0';
    ASSERT_EQ(write_record_file(logon.data(), program_session.home_directory, "logon.tmp", "wb"),
              0);
    EXPECT_EQ(home_.read("logon.tmp"), "%001KUND01    HEMLIG0AB");
}

TEST_F(RecordFiles, AddsToAFileAndIgnoresTrailingBlanksOfTheName) {
    set_field(settings.synkron_postseparator, "Ja ");
    ASSERT_EQ(write_record_file("T x\r\n", program_session.home_directory, "CMDP.IN     ", "wb"),
              0);
    ASSERT_EQ(write_record_file("X", program_session.home_directory, "CMDP.IN     ", "ab"), 0);
    EXPECT_EQ(home_.read("CMDP.IN"), "T x\r\n\r\nX\r\n");
    // "wb" starts the file anew.
    ASSERT_EQ(write_record_file("X", program_session.home_directory, "cmdp.in", "wb"), 0);
    EXPECT_EQ(home_.read("CMDP.IN"), "X\r\n");
}

TEST_F(RecordFiles, FileThatCannotBeOpenedGivesMinus3) {
    EXPECT_EQ(write_record_file("x", (home_.path + "missing/").c_str(), "a.tmp", "wb"), -3);
    EXPECT_EQ(append_file(program_session.home_directory, "missing.tmp",
                          home_.file("out.tmp").c_str(), "wb"),
              -3);
    home_.write("in.tmp", "data");
    EXPECT_EQ(append_file(program_session.home_directory, "in.tmp",
                          home_.file("no/out.tmp").c_str(), "wb"),
              -3);
}

TEST_F(RecordFiles, WriteThatFailsIsReported) {
    set_field(settings.synkron_postseparator, "Nej");
    EXPECT_EQ(write_record_file("x", "/dev/", "full", "ab"), -1);
    home_.write("in.tmp", "data");
    EXPECT_EQ(append_file(program_session.home_directory, "in.tmp", "/dev/full", "ab"), -1);
}

TEST_F(RecordFiles, AppendFileJoinsFilesByteForByte) {
    const std::string first("ab\r\n\x1A", 5);
    const std::string second("c\0d", 3);
    home_.write("one.tmp", first);
    home_.write("two.tmp", second);
    const std::string target = home_.file("sendfile.tmp");
    ASSERT_EQ(append_file(program_session.home_directory, "one.tmp", target.c_str(), "wb"), 0);
    ASSERT_EQ(append_file(program_session.home_directory, "two.tmp", target.c_str(), "ab"), 0);
    EXPECT_EQ(home_.read("sendfile.tmp"), first + second);
    ASSERT_EQ(append_file(program_session.home_directory, "two.tmp", target.c_str(), "wb"), 0);
    EXPECT_EQ(home_.read("sendfile.tmp"), second);
}

TEST_F(RecordFiles, ReadRecordLineSkipsLineEndsBeforeALine) {
    home_.write("message.tmp", "\r\n\r\nABC\r\n\x1A\r\nDEFGHIJ");
    DosFile* file = dos_fopen(home_.file("message.tmp").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char line[6];
    EXPECT_EQ(read_record_line(file, line, sizeof line), 'A');
    EXPECT_STREQ(line, "ABC\r\n");
    EXPECT_EQ(read_record_line(file, line, sizeof line), 'D');
    EXPECT_STREQ(line, "DEFGH");  // cut at size - 1; the rest is the next line
    EXPECT_EQ(read_record_line(file, line, sizeof line), 'I');
    EXPECT_STREQ(line, "IJ");
    EXPECT_EQ(read_record_line(file, line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(dos_feof(file));
    dos_fclose(file);
}

class CopyReceived : public RecordFiles {
protected:
    void SetUp() override {
        RecordFiles::SetUp();
        processing_info_clear(&processing_info);
        processing_info.recordLength = 80;
    }

    // Copies rcvfile.tmp holding `received` into data.txt; returns the result.
    int copy(const std::string& received) {
        home_.write("rcvfile.tmp", received);
        return copy_received_file(transfer_, home_.file("rcvfile.tmp").c_str(),
                                  home_.file("data.txt").c_str());
    }

    std::string data_lines() const {
        return record80("RAD 1") + "\r\n" + record80("RAD 2") + "\r\n" + record80("RAD 3") + "\r\n";
    }
};

struct AnnouncedCase {
    const char* file_end;  // the "%022" record, or "" for none
    bool warns;
};

TEST_F(CopyReceived, CountsDataRecordsAndWarnsWhenTheAnnouncedCountDiffers) {
    const AnnouncedCase cases[] = {{"%0220000003", false}, {"%0220000004", true}, {"", true}};
    for (const AnnouncedCase& c : cases) {
        clear_output_window();
        const std::string file_end = *c.file_end ? record80(c.file_end) + "\r\n" : "";
        ASSERT_EQ(copy(data_lines() + file_end), 0) << c.file_end;
        EXPECT_EQ(transfer_.outcome.records_received, 3) << c.file_end;
        EXPECT_EQ(home_.read("data.txt"), data_lines()) << c.file_end;
        const auto lines = output_lines();
        EXPECT_EQ(lines, c.warns ? std::vector<std::string>{WARNING} : std::vector<std::string>{})
            << c.file_end;
    }
}

TEST_F(CopyReceived, ControlRecordsAndTheirLineEndsAreLeftOut) {
    const std::string received = record80("%0011234567890") + "\r\n" + record80("%020") + "\r\n" +
                                 data_lines() + record80("%0220000003") + "\r\n" +
                                 record80("%1 ABC") + "\r\n\x1A";
    ASSERT_EQ(copy(received), 0);
    EXPECT_EQ(home_.read("data.txt"), data_lines() + "\x1A");
    EXPECT_EQ(transfer_.outcome.records_received, 3);
    EXPECT_TRUE(output_lines().empty());
}

TEST_F(CopyReceived, ShortLinesKeepTheirLineEndsAndNothingIsLostAtZeroBytes) {
    processing_info.recordLength = 120;
    const std::string with_zero("AB\0CD\r\n", 7);
    const std::string received = "%0220000002\r\n" + with_zero + "\r\nEF";
    ASSERT_EQ(copy(received), 0);
    EXPECT_EQ(home_.read("data.txt"), with_zero + "\r\nEF");
    EXPECT_EQ(transfer_.outcome.records_received, 2);
    EXPECT_TRUE(output_lines().empty());
}

TEST_F(CopyReceived, CountsBeyondSixteenBits) {
    processing_info.recordLength = 11;
    std::string received;
    for (int i = 0; i < 70000; ++i) received += "DATA RECORD";
    ASSERT_EQ(copy(received + "%0220070000"), 0);
    EXPECT_EQ(transfer_.outcome.records_received, 70000u);
    EXPECT_TRUE(output_lines().empty());
}

TEST_F(CopyReceived, FileThatCannotBeOpenedGivesMinus3) {
    home_.write("rcvfile.tmp", data_lines());
    EXPECT_EQ(
        copy_received_file(transfer_, home_.file("missing.tmp").c_str(), home_.file("o").c_str()),
        -3);
    EXPECT_EQ(copy_received_file(transfer_, home_.file("rcvfile.tmp").c_str(),
                                 home_.file("no/o").c_str()),
              -3);
}

TEST_F(CopyReceived, RecordLengthOutsideOneTo256IsRefusedBeforeAnythingIsWritten) {
    for (int length : {0, -1, 257}) {
        processing_info.recordLength = static_cast<int16_t>(length);
        home_.write("data.txt", "old");
        EXPECT_EQ(copy(data_lines()), -2) << length;
        EXPECT_EQ(home_.read("data.txt"), "old") << length;
    }
}

}  // namespace
