// The line trace: the bytes it writes, with the secrets of the transfer masked however
// frames cut them, and its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "state/line_trace.h"

namespace {

std::string render(char direction, const std::string& bytes) {
    std::string out(bytes.size() * 4 + 1, '\0');
    line_trace_render(direction, reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int>(bytes.size()), out.data(), out.size());
    return out.c_str();
}

class LineTrace : public ::testing::Test {
protected:
    // A test of the jobs that ran before may have left the secrets of its transfer.
    void SetUp() override {
        line_trace_forget_secrets();
        hide();
    }
    void TearDown() override {
        line_trace_forget_secrets();
        line_trace_close();
    }
    static void hide() {
        line_trace_hide("HEMLIG", true);        // the password, in the logon records
        line_trace_hide("0123456789 ", false);  // a seal key part: trailing blank dropped
        line_trace_hide("     ", false);        // blank: nothing to hide
    }
    // The pieces of one direction rendered one after another, each case on fresh streams.
    static std::string rendered(const std::vector<std::string>& pieces, char direction = '>') {
        line_trace_forget_secrets();
        hide();
        std::string out;
        for (const std::string& piece : pieces) out += render(direction, piece);
        return out;
    }
};

TEST_F(LineTrace, SecretsAreMaskedWhereverTheyShow) {
    struct Case {
        std::vector<std::string> pieces;
        std::string shown;
    };
    const Case cases[] = {
        {{"%001DEMO000001HEMLIG0LBI"}, "%001DEMO000001******0LBI"},
        {{"HEMLIGxHEMLIG"}, "******x******"},
        {{"plain text"}, "plain text"},
        {{"abc\x01\"\\"}, "abc\\x01\\x22\\x5C"},
        {{"x"}, "x"},
        // The password split between two frames: both parts are masked.
        {{"%001DEMO000001HEM", "LIG0DIS"}, "%001DEMO000001******0DIS"},
        // An end that may begin the password is masked, as it cannot be told yet.
        {{"DATAHE", "X"}, "DATA**X"},
        // A secret that never goes on the line is masked whole, here across two pieces.
        {{"x0123456789y"}, "x**********y"},
        {{"x01234"}, "x01234"},
        {{"x01234", "56789y"}, "x01234*****y"},
    };
    for (const Case& c : cases) EXPECT_EQ(rendered(c.pieces), c.shown) << c.pieces[0];
    line_trace_forget_secrets();
    EXPECT_EQ(render('>', "HEMLIG"), "HEMLIG");
}

TEST_F(LineTrace, FramesOfAFewBytesLeaveNoByteOfThePasswordInEitherDirection) {
    // The bank's frames may carry the echo of the logon a byte or a few at a time, while
    // frames of the other direction come in between.
    const std::string logon = "%001DEMO000001HEMLIG0LBI  HEMLIG%002";
    const std::string masked = "%001DEMO000001******0LBI  ******%002";
    for (std::size_t size = 1; size <= 7; ++size) {
        line_trace_forget_secrets();
        hide();
        std::string received;
        for (std::size_t at = 0; at < logon.size(); at += size) {
            received += render('<', logon.substr(at, size));
            EXPECT_EQ(render('>', "\x06"), "\\x06");
        }
        EXPECT_EQ(received, masked) << "frames of " << size;
    }
}

TEST_F(LineTrace, WritesOneLineAFrameToAPrivateFileOnlyWhileOn) {
    ScratchDir dir;
    const uint8_t logon[] = "%001HEMLIG";
    line_trace_frame('>', "data", 0x21, logon, 10, nullptr);  // off: nothing anywhere
    dir.write("trace", "# an earlier trace\n");
    chmod(dir.file("trace").c_str(), 0644);
    ASSERT_EQ(line_trace_open(dir.file("trace").c_str()), 0);
    EXPECT_TRUE(line_trace_on());
    line_trace_frame('>', "data", 0x21, logon, 10, nullptr);
    line_trace_frame('<', "data", 0x22, reinterpret_cast<const uint8_t*>("Z"), 1, "success");
    line_trace_frame('<', "time-out", -1, nullptr, 0, "resend");
    line_trace_modem('>', "AT", 2);
    line_trace_modem('>', "ATD08-7654321", 13);
    line_trace_close();
    EXPECT_FALSE(line_trace_on());
    EXPECT_EQ(dir.mode("trace"), 0600u);  // an existing trace is made private
    const std::string text = dir.read("trace");
    EXPECT_EQ(text.rfind("# an earlier trace\n", 0), 0u) << text;
    EXPECT_NE(text.find(" > data     seq=0x21 len=10 \"%001******\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" < data     seq=0x22 len=1 verdict=success \"Z\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(" < time-out seq=none len=0 verdict=resend\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" > modem    \"AT\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" > modem    \"ATD08-7654321\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("HEMLIG"), std::string::npos);
    EXPECT_EQ(line_trace_open((dir.path + "missing/trace").c_str()), -1);
    EXPECT_FALSE(line_trace_on());
}

TEST_F(LineTrace, APlantedLinkIsNotFollowed) {
    ScratchDir dir;
    ScratchDir elsewhere;
    elsewhere.write("target", "untouched");
    std::filesystem::create_symlink(elsewhere.file("target"), dir.file("trace"));
    EXPECT_EQ(line_trace_open(dir.file("trace").c_str()), -1);
    EXPECT_FALSE(line_trace_on());
    EXPECT_EQ(elsewhere.read("target"), "untouched");
}

}  // namespace
