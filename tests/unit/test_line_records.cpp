// Line protocol: records and files over the byte stream of the turns.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dos.h"
#include "test_line_fixture.h"

namespace {

namespace fs = std::filesystem;

class LineRecords : public LineTest {
protected:
    void SetUp() override {
        LineTest::SetUp();
        char pattern[] = "/tmp/line_records_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        fs::remove_all(directory_);
        LineTest::TearDown();
    }

    std::string path(const char* name) const { return (directory_ / name).string(); }

    void put_file(const char* name, const std::string& contents) const {
        std::ofstream(path(name), std::ios::binary) << contents;
    }

    std::string file_contents(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Receives a file of records of `length` bytes into "got.dat"; the result, the file's
    // contents and the status record's first `length` bytes.
    int receive_file(int length, bool line_ends, std::string* contents, std::string* status) {
        DosFile* file = dos_fopen(path("got.dat").c_str(), "wb");
        EXPECT_NE(file, nullptr);
        uint8_t status_record[256];
        std::memset(status_record, '?', sizeof status_record);
        const int result = line_receive_file(line, file, length, status_record, line_ends);
        dos_fclose(file);
        *contents = file_contents("got.dat");
        *status = std::string(reinterpret_cast<char*>(status_record),
                              static_cast<size_t>(std::clamp(length, 0, 256)));
        return result;
    }

private:
    fs::path directory_;
};

const uint8_t* u8(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST_F(LineRecords, RecordsArePackedIntoFullFrames) {
    our_turn(0x21);
    answer({{ack(0x21)}, {ack(0x22)}});
    const std::string one(80, '1');
    const std::string two(80, '2');
    ASSERT_EQ(line_send_record(line, u8(one), 80), 0);
    ASSERT_EQ(line_send_record(line, u8(two), 80), 0);
    EXPECT_EQ(written(), data_frame(0x21, one + two.substr(0, 48)));
    ASSERT_EQ(line_end_send(line), 0);
    EXPECT_EQ(written(),
              data_frame(0x21, one + two.substr(0, 48)) + data_frame(0x22, two.substr(48), true));
}

TEST_F(LineRecords, RecordsAreReadAcrossFrameBoundaries) {
    peer_turn(0x50);
    const std::string one(80, 'a');
    const std::string two(80, 'b');
    arrive(data_frame(0x51, one + two.substr(0, 48)));
    answer({{data_frame(0x52, two.substr(48), true)}});
    uint8_t record[80];
    ASSERT_EQ(line_receive_record(line, record, 80), 80);
    EXPECT_EQ(as_string(record, 80), one);
    ASSERT_EQ(line_receive_record(line, record, 80), 80);
    EXPECT_EQ(as_string(record, 80), two);
    EXPECT_EQ(line_receive_record(line, record, 80), 0);  // the turn is over
    EXPECT_EQ(line.line_state, 'T');
}

TEST_F(LineRecords, ReceivesDataRecordsUntilTheStatusRecord) {
    for (bool line_ends : {true, false}) {
        SCOPED_TRACE(line_ends);
        fresh_line();
        peer_turn(0x50);
        arrive(data_frame(0x51, "AAAAAAAAAABBBBBBBBBB%022000002", true));
        std::string contents;
        std::string status;
        EXPECT_EQ(receive_file(10, line_ends, &contents, &status), 2);
        EXPECT_EQ(contents, line_ends ? "AAAAAAAAAA\r\nBBBBBBBBBB\r\n" : "AAAAAAAAAABBBBBBBBBB");
        EXPECT_EQ(status, "%022000002");
    }
}

TEST_F(LineRecords, StatusRecordCutShortByTheEndOfTheTurnIsTaken) {
    // Nothing of it can follow the peer's EOT: it is taken as it came, blank-padded.
    peer_turn(0x50);
    arrive(data_frame(0x51, "AAAAAAAAAAAAAAAAAAAA%022000001", true));
    std::string contents;
    std::string status;
    EXPECT_EQ(receive_file(20, true, &contents, &status), 1);
    EXPECT_EQ(contents, std::string(20, 'A') + "\r\n");
    EXPECT_EQ(status, "%022000001          ");
    EXPECT_EQ(line.line_state, 'T');
}

TEST_F(LineRecords, ReceiveFileFailures) {
    struct Case {
        const char* name;
        int length;
        std::string data;  // the peer's one-frame turn
        int16_t error;
    };
    const Case cases[] = {
        {"a data record cut short", 10, "AAAAAAAAAABBBB", 102},
        {"no status record at all", 10, "AAAAAAAAAA", 102},
        {"'%' without a digit", 10, "%X", 102},
        {"record length 257", 257, "", 112},
        {"record length 0", 0, "", 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_line();
        peer_turn(0x50);
        if (!c.data.empty()) arrive(data_frame(0x51, c.data, true));
        std::string contents;
        std::string status;
        EXPECT_EQ(receive_file(c.length, true, &contents, &status), -1);
        EXPECT_EQ(error_code, c.error);
    }
}

TEST_F(LineRecords, ReceiveFileReportsAFailedWrite) {
    peer_turn(0x50);
    arrive(data_frame(0x51, "AAAAAAAAAA%022000001", true));
    put_file("ro.dat", "");
    DosFile* file = dos_fopen(path("ro.dat").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    uint8_t status[256];
    EXPECT_EQ(line_receive_file(line, file, 10, status, true), -1);
    EXPECT_EQ(error_code, ERROR_WRITE_DATA);
    dos_fclose(file);
}

TEST_F(LineRecords, ReceiveFilePassesTheLineErrorOn) {
    peer_turn(0x50);  // and silence
    std::string contents;
    std::string status;
    EXPECT_EQ(receive_file(10, true, &contents, &status), -1);
    EXPECT_EQ(error_code, ERROR_LINE_READ);
}

TEST_F(LineRecords, SendsAFileInFrames) {
    struct Case {
        size_t size;
        int frames;  // full frames on the line before the end of the turn
    };
    for (const Case c : {Case{300, 2}, Case{128, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.size);
        fresh_line();
        our_turn(0x21);
        std::string contents;
        for (size_t i = 0; i < c.size; ++i) contents += static_cast<char>('a' + i % 26);
        put_file("send.dat", contents);
        answer({{ack(0x21)}, {ack(0x22)}, {ack(0x23)}});
        DosFile* file = dos_fopen(path("send.dat").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(line_send_file(line, file), 0);
        dos_fclose(file);
        std::string expected;
        for (int f = 0; f < c.frames; ++f)
            expected += data_frame(0x21 + f, contents.substr(128 * f, 128));
        EXPECT_EQ(written(), expected);
        EXPECT_EQ(line.send_length, static_cast<int>(c.size) - 128 * c.frames);
    }
}

TEST_F(LineRecords, SendFileReportsAFailedRead) {
    // A read error must not pass for the end of the file.
    our_turn(0x21);
    DosFile* file = dos_fopen(path("wo.dat").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(line_send_file(line, file), -1);
    EXPECT_EQ(error_code, ERROR_DISK_READ);
    EXPECT_EQ(line.send_length, 0);
    dos_fclose(file);
}

TEST_F(LineRecords, SendRecordPassesTheLineErrorOn) {
    line.line_state = 'R';
    EXPECT_EQ(line_send_record(line, u8(std::string("x")), 1), -1);
    EXPECT_EQ(error_code, ERROR_LINE_INTERNAL);
    uint8_t buffer[10];
    line.line_state = 'T';
    EXPECT_EQ(line_receive_record(line, buffer, 10), -1);
    EXPECT_EQ(error_code, ERROR_LINE_INTERNAL);
}

}  // namespace
