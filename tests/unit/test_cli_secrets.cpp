// Secrets of the command line: files that others may read refused, the password and the
// seal key taken into the command line's record and put through the checks the screen makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "core/cli_secrets.h"
#include "core/transfer_journal.h"
#include "data/seal_key_check.h"
#include "platform/private_file.h"
#include "scratch_dir.h"
#include "state/settings.h"
#include "ui/forms.h"

namespace {

class SecretFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    TransferRequest request;  // the password as the command line keeps it for its transfers
    SealKeySource key;        // the seal key as the command line keeps it for its transfers

    std::string secret(const std::string& name, const std::string& text, mode_t mode = 0600) {
        dir.write(name, text);
        chmod(dir.file(name).c_str(), mode);
        return dir.file(name);
    }
    void SetUp() override { settings_init_blank(&settings); }
    void TearDown() override {
        transfer_forget_secrets(&request, &key);
        processing_info_clear(&processing_info);
    }
};

TEST_F(SecretFiles, OnlyAPlainFileOfItsOwnerIsRead) {
    std::vector<std::string> lines;
    EXPECT_EQ(private_file_read_lines(secret("a", "one\r\ntwo\nthree").c_str(), 100, &lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    const struct {
        std::string path;
        int status;
    } refused[] = {
        {secret("b", "x\n", 0640), PRIVATE_FILE_OTHERS_READ},
        {secret("c", "x\n", 0604), PRIVATE_FILE_OTHERS_READ},
        {secret("d", std::string(200, 'x')), PRIVATE_FILE_TOO_LONG},
        {dir.path, PRIVATE_FILE_NOT_REGULAR},
        {dir.file("missing"), PRIVATE_FILE_CANNOT_OPEN},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(private_file_read_lines(r.path.c_str(), 100, &lines), r.status) << r.path;
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(SecretFiles, ThePasswordFillsItsFieldOrIsRefused) {
    EXPECT_EQ(cli_take_password(secret("p", "DEMO\n"), &request), 0);
    EXPECT_STREQ(request.password, "DEMO  ");
    EXPECT_EQ(cli_take_password(secret("q", "HEMLIG"), &request), 0);
    EXPECT_STREQ(request.password, "HEMLIG");
    transfer_forget_secrets(&request, &key);
    EXPECT_STREQ(request.password, "      ");
    for (const std::string& bad : {secret("r", "HEMLIG\n", 0644), secret("s", "SEVENCH\n"),
                                   secret("t", ""), dir.file("missing")}) {
        EXPECT_EQ(cli_take_password(bad, &request), -1) << bad;
        EXPECT_STREQ(request.password, "      ") << bad;
    }
}

// Every secret file is read and judged before the transfer, so that a send is refused
// alike whether its service is sealed or not.
TEST_F(SecretFiles, FilesThatHoldNoPrintableSecretAreRefused) {
    using namespace std::string_literals;
    const std::string bad[] = {
        "\nHEMLIG\n"s,             // a blank first line
        "  \n"s,                   // blanks only
        "HEM\0IG\n"s,              // a NUL
        "\xEF\xBB\xBFHEMLIG\n"s,   // a byte order mark
        "\xFF\xFEH\0E\0M\0\n\0"s,  // UTF-16
        "HEM\tIG\n"s,              // a control character
        "HEM\xC3IG\n"s,            // no UTF-8
    };
    for (const std::string& text : bad) {
        const std::string file = secret("bad", text);
        EXPECT_EQ(cli_take_password(file, &request), -1) << text;
        EXPECT_STREQ(request.password, "      ");
        EXPECT_EQ(cli_take_seal_file(secret("seal", text + "9\n"), &key), -1) << text;
        EXPECT_EQ(cli_take_seal_file(secret("check", "24680\n" + text), &key), -1) << text;
        EXPECT_STREQ(key.completion, "     ");
    }
    for (const std::string& open : {secret("o", "24680\n9\n", 0644), dir.file("missing"),
                                    secret("short", "24680\n"), secret("long", "246801\n9\n")}) {
        EXPECT_EQ(cli_take_seal_file(open, &key), -1) << open;
    }
    EXPECT_EQ(cli_take_password(secret("å", "HÅLLÅ\n"), &request), 0);  // letters of code page 437
}

TEST_F(SecretFiles, TheSealKeyGoesThroughTheScreensChecks) {
    constexpr const char* STORED = "0123456789ABCDEF13579246801357";
    std::strcpy(settings.sigillnyckel, STORED);
    std::strcpy(settings.sigilldatum, "99-12-31");
    std::strcpy(processing_info.kindLetter, "B");
    Transfer transfer;
    transfer.seal_key.from_file = true;
    ASSERT_EQ(cli_take_seal_file(secret("wrong", "24680\n8\n"), &transfer.seal_key), 0);
    EXPECT_EQ(cli_seal_key_step(transfer), 0);  // no seal: the key is not looked at

    std::strcpy(processing_info.kindLetter, "x");
    ASSERT_EQ(check_digit_ok((std::string(STORED) + "246809").c_str()), 0);
    EXPECT_EQ(cli_seal_key_step(transfer), SEAL_PROMPT_CANCELLED);
    ASSERT_EQ(cli_take_seal_file(secret("right", "24680\n9\n"), &transfer.seal_key), 0);
    EXPECT_EQ(cli_seal_key_step(transfer), 0);
    EXPECT_STREQ(transfer.seal_key.completion, "24680");
    EXPECT_STREQ(transfer.seal_key.check, "9");
    std::remove(dir.file("right").c_str());
    EXPECT_EQ(cli_seal_key_step(transfer), 0);  // a dial again asks no more

    std::strcpy(settings.sigilldatum, "00-01-01");
    EXPECT_EQ(cli_seal_key_step(transfer), SEAL_DATE_PASSED);
    std::strcpy(settings.sigilldatum, "  -  -  ");
    EXPECT_EQ(cli_seal_key_step(transfer), SEAL_DATE_PASSED);
}

}  // namespace
