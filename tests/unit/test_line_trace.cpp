// The line trace: the bytes it writes, with the secrets of the transfer masked, and its
// file.
#include <gtest/gtest.h>

#include <string>

#include "scratch_dir.h"
#include "state/line_trace.h"

namespace {

std::string render(const std::string& bytes) {
    char out[256];
    line_trace_render(reinterpret_cast<const uint8_t*>(bytes.data()),
                      static_cast<int>(bytes.size()), out, sizeof out);
    return out;
}

class LineTrace : public ::testing::Test {
protected:
    void SetUp() override {
        line_trace_hide("HEMLIG", true);        // the password, in the logon records
        line_trace_hide("0123456789 ", false);  // a seal key part: trailing blank dropped
        line_trace_hide("     ", false);        // blank: nothing to hide
    }
    void TearDown() override {
        line_trace_forget_secrets();
        line_trace_close();
    }
};

TEST_F(LineTrace, SecretsAreMaskedWhereverTheyShow) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"%001DEMO000001HEMLIG0LBI", "%001DEMO000001******0LBI"},
        {"HEMLIGxHEMLIG", "******x******"},
        {"plain text", "plain text"},
        {"abc\x01\"\\", "abc\\x01\\x22\\x5C"},
        // The password split between two frames: its part at either end is masked.
        {"%001DEMO000001HEM", "%001DEMO000001***"},
        {"LIG0DIS", "***0DIS"},
        // A secret that never goes on the line is masked only whole.
        {"x0123456789y", "x**********y"},
        {"x01234", "x01234"},
    };
    for (const Case& c : cases) EXPECT_EQ(render(c.bytes), c.shown) << c.bytes;
    line_trace_forget_secrets();
    EXPECT_EQ(render("HEMLIG"), "HEMLIG");
}

TEST_F(LineTrace, WritesOneLineAFrameToAPrivateFileOnlyWhileOn) {
    ScratchDir dir;
    const uint8_t logon[] = "%001HEMLIG";
    line_trace_frame('>', "data", 0x21, logon, 10, nullptr);  // off: nothing anywhere
    ASSERT_EQ(line_trace_open(dir.file("trace").c_str()), 0);
    EXPECT_TRUE(line_trace_on());
    line_trace_frame('>', "data", 0x21, logon, 10, nullptr);
    line_trace_frame('<', "time-out", -1, nullptr, 0, "resend");
    line_trace_modem('>', "D08-7654321", 11);
    line_trace_close();
    EXPECT_FALSE(line_trace_on());
    EXPECT_EQ(dir.mode("trace"), 0600u);
    const std::string text = dir.read("trace");
    EXPECT_NE(text.find(" > data     seq=0x21 len=10 \"%001******\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" < time-out seq=none len=0 verdict=resend\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" > modem    \"D08-7654321\"\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("HEMLIG"), std::string::npos);
    EXPECT_EQ(line_trace_open((dir.path + "missing/trace").c_str()), -1);
    EXPECT_FALSE(line_trace_on());
}

}  // namespace
