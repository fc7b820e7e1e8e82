// Settings set from the command line: what the field of a form takes from a text, and a
// home directory set up by `sandrova settings` alone read back by the screen's forms, whose
// own saves then write the very same file.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "core/cli_exit.h"
#include "core/cli_settings.h"
#include "other_home_holder.h"
#include "platform/screen_panel.h"
#include "pnl/usr_inst.h"
#include "test_forms_support.h"
#include "ui/commands.h"
#include "ui/usrinst1.h"

using namespace screen_test;
using namespace forms_test;

namespace {

TEST(FieldTakeText, AsTheEditorWouldLeaveIt) {
    struct Case {
        int field;
        const char* text;
        int result;
        const char* buffer;  // what the field then holds
    };
    const Case cases[] = {
        {COMPORT, "COM3", 0, "COM3 "},
        {COMPORT, "com3", 0, "COM3 "},  // a list value in the list's own spelling
        {COMPORT, "COM5", FIELD_TEXT_NOT_IN_LIST, nullptr},
        {COMPORT, "COM1X", FIELD_TEXT_NOT_IN_LIST, nullptr},
        {COMPORT, "COM1XY", FIELD_TEXT_NOT_IN_LIST, nullptr},  // never cut to a value
        {COMPORT, "", FIELD_TEXT_NOT_IN_LIST, nullptr},
        {MODTYP, "Hayes_utökad_AT"_cp, 0, "Hayes_utökad_AT           "_cp},
        {MODTYP, "Hayes", FIELD_TEXT_NOT_IN_LIST, nullptr},
        {SYN_REDI, "", 0, "\xFF\xFF"},  // the form's "no", shown as blanks
        {SYN_REDI, "<>", 0, "<>"},
        {SYN_CRLF, "ja", 0, "JA "},
        {SIGDATE, "27-12-31", 0, "27-12-31"},
        {SIGDATE, "", 0, "  -  -  "},
        {SIGDATE, "27/12/31", FIELD_TEXT_PICTURE, nullptr},
        {SIGDATE, "271231", FIELD_TEXT_PICTURE, nullptr},
        {SIGDATE, "2x-12-31", FIELD_TEXT_CHARACTER, nullptr},
        {CUSTID, "DEMO000001", 0, "DEMO000001"},
        {CUSTID, "DEMO0000012", FIELD_TEXT_TOO_LONG, nullptr},
        {TELEPH, "08\t1", FIELD_TEXT_CHARACTER, nullptr},
        {SIGKEYCD, "\xFF", FIELD_TEXT_CHARACTER, nullptr},  // no seal key character
    };
    for (const Case& c : cases) {
        char buffer[64] = "untouched";
        EXPECT_EQ(field_take_text(usr_inst_field(c.field), c.text, buffer), c.result) << c.text;
        EXPECT_STREQ(buffer, c.buffer ? c.buffer : "untouched") << c.text;
    }
    EXPECT_EQ(field_list_values(usr_inst_field(SYN_REDI)), "<> \"\"");
}

// The installed template made a home directory, then set by the command line.
class SettingsFromTheCommandLine : public HomeScreenTest {
protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        home_.write("sandrova.cfg", template_file());
    }
    static std::string template_file() {
        std::ifstream in(std::string(FIXTURES_DIR) + "/../../share/sandrova/sandrova.cfg",
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int settings_command(std::vector<std::string> words, const std::string& file = "") {
        CliOptions options;
        options.command = CLI_SETTINGS;
        options.words = std::move(words);
        options.file = file;
        return cli_settings(options);
    }
    std::string key_file(const std::string& text) {
        keys_.write("key", text);
        chmod(keys_.file("key").c_str(), 0600);
        return keys_.file("key");
    }
    // Rows top..bottom from column `left` of the form of `code` as shown (left with Esc),
    // without trailing blanks.
    std::vector<std::string> form(int code, int top, int left, int bottom) {
        run_script({{ESC}});
        EXPECT_EQ(settings_form(code), 1);
        std::vector<std::string> rows = rect(waits()[0], top, left, bottom, 73);
        for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
        return rows;
    }
    ScratchDir keys_;
};

TEST_F(SettingsFromTheCommandLine, ReadBackByTheFormsAndSavedByThemUnchanged) {
    ASSERT_EQ(settings_command({"set", "kommunikationsport", "COM2", "hastighet", "9600",
                                "modemtyp", "hayes_standard_at", "telefonnummer", "08-7654321",
                                "kundidentitet", "DEMO000001", "menyfiler.1", "BETAL.DAT",
                                "synkron_kom_hamta", "RECEIVE"}),
              0);
    ASSERT_EQ(settings_command({"seal-key"},
                               key_file("0123456789ABCDEF13579246801357246809\n27-12-31\n")),
              0);
    const std::string written = home_.read("sandrova.cfg");
    EXPECT_EQ(written.find("0123456789"), std::string::npos);  // the key is stored scrambled

    settings_init_blank(&settings);
    ASSERT_EQ(load_settings("sandrova.cfg", &settings), 0);
    EXPECT_EQ(form(CMD_SAVE_COMMUNICATION, 7, 27, 9),
              (std::vector<std::string>{"Kommunikationsport  COM2", "Hastighet           9600",
                                        "Modemtyp            Hayes_standard_AT"}));
    const std::vector<std::string> user = form(CMD_SAVE_USER, 4, 9, 17);
    EXPECT_EQ(user[0], "Datafiler Meny  BETAL.DAT");
    EXPECT_EQ(user[9], "Telefonnummer   08-7654321");
    EXPECT_EQ(user[10], "Kundidentitet   DEMO000001");
    EXPECT_EQ(user[12], "Sigillnyckel    ******************************");
    EXPECT_EQ(user[13], "Sigilldatum     27-12-31");
    EXPECT_STREQ(settings.sigillnyckel, "0123456789ABCDEF13579246801357");
    // The blank list fields of the synchronous form got the form's defaults with the save.
    EXPECT_EQ(form(CMD_SAVE_SYNC, 8, 19, 12),
              (std::vector<std::string>{"Kommando för HÄMTA    RECEIVE", "             SÄNDA",
                                        "             AVSLUTA", "Omstyrningstecken     <>",
                                        "Postseparatortecken   JA"}));

    // Each form confirmed and saved as it stands writes the file the command line wrote.
    run_script({{click(14, 40)}, {{'J'}}});
    ASSERT_EQ(settings_form(CMD_SAVE_COMMUNICATION), CMD_SAVE_COMMUNICATION);
    ASSERT_EQ(save_communication_settings("sandrova.cfg", &settings), 0);
    run_script({{click(20, 29)}, {{'J'}}});
    ASSERT_EQ(settings_form(CMD_SAVE_USER), CMD_SAVE_USER);
    ASSERT_EQ(save_user_settings("sandrova.cfg", &settings), 0);
    run_script({{click(16, 35)}, {{'J'}}});
    ASSERT_EQ(settings_form(CMD_SAVE_SYNC), CMD_SAVE_SYNC);
    ASSERT_EQ(save_sync_settings("sandrova.cfg", &settings), 0);
    EXPECT_EQ(home_.read("sandrova.cfg"), written);
}

TEST_F(SettingsFromTheCommandLine, AStoredKeyOutlivesASetOfEveryForm) {
    ASSERT_EQ(settings_command({"seal-key"},
                               key_file("0123456789ABCDEF13579246801357246809\n27-12-31\n")),
              0);
    // Each form masks the stored key while it is open; none may save the mask.
    ASSERT_EQ(settings_command({"set", "kommunikationsport", "COM2", "synkron_kommandofil", "x",
                                "telefonnummer", "1"}),
              0);
    settings_init_blank(&settings);
    ASSERT_EQ(load_settings("sandrova.cfg", &settings), 0);
    EXPECT_STREQ(settings.sigillnyckel, "0123456789ABCDEF13579246801357");
    EXPECT_STREQ(settings.telefonnummer, "1                         ");
}

TEST_F(SettingsFromTheCommandLine, SealKeyErasedByBlankLines) {
    ASSERT_EQ(settings_command({"seal-key"},
                               key_file("0123456789ABCDEF13579246801357246809\n27-12-31\n")),
              0);
    ASSERT_EQ(settings_command({"seal-key"}, key_file("\n\n")), 0);
    EXPECT_EQ(home_.read("sandrova.cfg"), template_file());
}

}  // namespace

namespace {

TEST_F(SettingsFromTheCommandLine, ASetWhileAnotherProgramHoldsTheHomeIsRefused) {
    const std::string before = home_.read("sandrova.cfg");
    {
        OtherHolder other(home_.path);
        ASSERT_GT(other.pid, 0);
        EXPECT_EQ(settings_command({"set", "kundidentitet", "KUND99"}), 14);
        EXPECT_EQ(error_code, ERROR_HOME_BUSY);
        EXPECT_EQ(home_.read("sandrova.cfg"), before);
    }
    EXPECT_EQ(settings_command({"set", "kundidentitet", "KUND99"}), 0);
    EXPECT_NE(home_.read("sandrova.cfg"), before);
    // The lock went with the command: another program may take the home again.
    OtherHolder next(home_.path);
    EXPECT_GT(next.pid, 0);
}

}  // namespace
