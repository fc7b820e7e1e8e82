// Loading the settings file and saving its three groups.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "config/settings_file.h"
#include "platform/cp437.h"
#include "state/messages.h"
#include "test_settings_home.h"

namespace {

const char* const FILE_NAME = "sandrova.cfg";

// The text with each line end written as the program writes it.
std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string padded(const char* text, std::size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

// The file as it stands after a save of one group, values spelt out in the order written.
std::string file_of(const std::vector<std::string>& values) {
    static const char* const keys[] = {
        "kommunikationsport",    "hastighet",           "modemtyp",
        "synkron_programvara",   "synkron_kommandofil", "synkron_kom_hämta"_cp,
        "synkron_kom_sända"_cp,  "synkron_kom_avsluta", "synkron_omdirigering",
        "synkron_postseparator", "telefonnummer",       "kundidentitet",
        "sigillnyckel",          "sigilldatum"};
    std::string out;
    for (std::size_t i = 0; i < 14; ++i) out += std::string(keys[i]) + "\n" + values[i] + "\n";
    out += "menyfiler\n";
    for (std::size_t row = 0; row < 8; ++row) out += values[14 + row] + "\n";
    return crlf(out);
}

class SettingsFile : public ConfigHome {
protected:
    void SetUp() override {
        ConfigHome::SetUp();
        settings_init_blank(&s);
        error_code = ERROR_NONE;
    }

    Settings s;
};

TEST_F(SettingsFile, LoadFillsEveryKeptFieldAndUnscramblesTheSealKey) {
    copy_fixture("saved.cfg", FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    EXPECT_STREQ(s.kommunikationsport, "COM2 ");
    EXPECT_STREQ(s.hastighet, "2400 ");
    EXPECT_EQ(s.modemtyp, padded("Hayes_utökad_AT"_cp, 26));
    EXPECT_EQ(s.synkron_programvara, padded("/opt/sync/cmdp", 33));
    EXPECT_STREQ(s.synkron_kommandofil, "CMDP.IN     ");
    EXPECT_STREQ(s.synkron_kom_hamta, "RECV      ");
    EXPECT_STREQ(s.synkron_kom_sanda, "SEND      ");
    EXPECT_STREQ(s.synkron_kom_avsluta, "STOP      ");
    EXPECT_STREQ(s.synkron_omdirigering, "\xff\xff");
    EXPECT_STREQ(s.synkron_postseparator, "NEJ");
    EXPECT_EQ(s.telefonnummer, padded("0812345", 26));
    EXPECT_STREQ(s.kundidentitet, "KUND000042");
    EXPECT_STREQ(s.sigillnyckel, "FEDCBA98765432100123456789ABCD");
    EXPECT_STREQ(s.sigilldatum, "93-12-31");
    EXPECT_EQ(s.menyfiler[0], padded("/data/BETAL.DAT", 46));
    EXPECT_EQ(s.menyfiler[1], padded("/data/LÖN.DAT"_cp, 46));
    EXPECT_EQ(s.menyfiler[7], padded("", 46));
}

TEST_F(SettingsFile, InstalledFileHoldsEveryKeyInTheProgramsOwnFormat) {
    copy_installed(FILE_NAME);
    const std::string original = read_file(FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    EXPECT_STREQ(s.sigillnyckel, "0123456789ABCDEF13579246801357");
    EXPECT_STREQ(s.sigilldatum, "99-12-31");
    EXPECT_STREQ(s.kommunikationsport, "COM1 ");
    EXPECT_STREQ(s.synkron_omdirigering, "<>");
    EXPECT_EQ(s.menyfiler[0], padded("/home/demo/sandrova/BETAL.DAT", 46));
    ASSERT_EQ(save_user_settings(FILE_NAME, &s), 0);
    EXPECT_EQ(read_file(FILE_NAME), original);  // as a save writes it: CR LF, padded values
}

TEST_F(SettingsFile, EachSaveOfUnchangedSettingsRewritesTheFileByteForByte) {
    copy_fixture("saved.cfg", FILE_NAME);
    const std::string original = read_file(FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    for (auto save : {save_communication_settings, save_user_settings, save_sync_settings}) {
        ASSERT_EQ(save(FILE_NAME, &s), 0);
        EXPECT_EQ(read_file(FILE_NAME), original);
    }
    EXPECT_STREQ(s.sigillnyckel, "FEDCBA98765432100123456789ABCD");  // plain in memory
}

TEST_F(SettingsFile, SaveWritesAllFifteenKeysInOrderWithEmptyValuesForMissingKeys) {
    write_file(FILE_NAME, crlf("not a key\n\nMODEMTYP\nDATEX\nsigillnyckel\nold\n"));
    std::strcpy(s.modemtyp, "Synkron_Uppringning");  // not saved by the user save
    std::strcpy(s.telefonnummer, "0812345678");
    std::strcpy(s.kundidentitet, "KUND1");
    std::strcpy(s.sigillnyckel, "_");
    std::strcpy(s.sigilldatum, "  -  -  ");
    std::strcpy(s.menyfiler[0], "/data/A.DAT");
    ASSERT_EQ(save_user_settings(FILE_NAME, &s), 0);
    EXPECT_EQ(read_file(FILE_NAME), file_of({"",
                                             "",
                                             "DATEX",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "0812345678",
                                             "KUND1",
                                             "_",
                                             "  -  -  ",
                                             "/data/A.DAT",
                                             padded("", 46),
                                             padded("", 46),
                                             padded("", 46),
                                             padded("", 46),
                                             padded("", 46),
                                             padded("", 46),
                                             padded("", 46)}));
}

TEST_F(SettingsFile, CommunicationSaveTakesTheOtherGroupsFromTheFileNotFromMemory) {
    copy_fixture("saved.cfg", FILE_NAME);
    std::string expected = read_file(FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    std::strcpy(s.modemtyp, padded("DATEX", 26).c_str());
    std::strcpy(s.sigilldatum, "99-01-01");  // edited but not saved: the file keeps its key
    std::strcpy(s.sigillnyckel, "000000000000000000000000000000");
    std::strcpy(s.synkron_kom_hamta, "OTHER     ");
    ASSERT_EQ(save_communication_settings(FILE_NAME, &s), 0);
    const std::string old_line = crlf(padded("Hayes_utökad_AT"_cp, 26) + "\n");
    expected.replace(expected.find(old_line), old_line.size(), crlf(padded("DATEX", 26) + "\n"));
    EXPECT_EQ(read_file(FILE_NAME), expected);
}

TEST_F(SettingsFile, UserSaveScramblesTheKeyInTheFileAndLoadGivesItBack) {
    copy_fixture("saved.cfg", FILE_NAME);
    const char* const key = "0123456789ABCDEF13579246801357";
    std::strcpy(s.sigillnyckel, key);
    std::strcpy(s.sigilldatum, "25-06-30");
    ASSERT_EQ(save_user_settings(FILE_NAME, &s), 0);
    EXPECT_STREQ(s.sigillnyckel, key);
    EXPECT_EQ(read_file(FILE_NAME).find(key), std::string::npos);

    Settings loaded;
    settings_init_blank(&loaded);
    ASSERT_EQ(load_settings(FILE_NAME, &loaded), 0);
    EXPECT_STREQ(loaded.sigillnyckel, key);
    EXPECT_STREQ(loaded.sigilldatum, "25-06-30");
}

TEST_F(SettingsFile, UnsetKeyIsWrittenAsItStandsAndReadBackUnchanged) {
    for (const char* key : {"                              ", " 12345", "_ABC"}) {
        copy_fixture("saved.cfg", FILE_NAME);
        std::strcpy(s.sigillnyckel, key);
        std::strcpy(s.sigilldatum, "99-12-31");
        ASSERT_EQ(save_user_settings(FILE_NAME, &s), 0);
        EXPECT_NE(read_file(FILE_NAME).find(crlf("sigillnyckel\n" + std::string(key) + "\n")),
                  std::string::npos)
            << key;
        Settings loaded;
        settings_init_blank(&loaded);
        ASSERT_EQ(load_settings(FILE_NAME, &loaded), 0);
        EXPECT_STREQ(loaded.sigillnyckel, key);
    }
}

TEST_F(SettingsFile, WithoutSealDateTheKeyStaysAsStored) {
    write_file(FILE_NAME, crlf("sigillnyckel\nABC\x90\x91XYZ\n"));
    std::strcpy(s.sigilldatum, "93-12-31");
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    EXPECT_STREQ(s.sigillnyckel, "ABC\x90\x91XYZ");
    EXPECT_STREQ(s.sigilldatum, "  -  -  ");
}

TEST_F(SettingsFile, MenuRowsCutOffByTheEndOfTheFileAreEmpty) {
    write_file(FILE_NAME, crlf("menyfiler\n/a/ONE.DAT\n/a/TWO.DAT\n/a/THREE.DAT"));
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    EXPECT_STREQ(s.menyfiler[0], "/a/ONE.DAT");
    EXPECT_STREQ(s.menyfiler[1], "/a/TWO.DAT");
    EXPECT_STREQ(s.menyfiler[2], "/a/THREE.DAT");
    for (int row = 3; row < MENU_FILE_ROWS; ++row) EXPECT_STREQ(s.menyfiler[row], "") << row;
}

struct LoadCase {
    const char* file;
    const char* (*field)(const Settings&);
    const char* expected;
};

// The field a case looks at.
#define FIELD(name) [](const Settings& read) -> const char* { return read.name; }

TEST_F(SettingsFile, KeysAndValuesAreRecognisedAsTheFileHoldsThem) {
    const std::string long_value(150, '7');
    const std::string long_file = "telefonnummer\n" + long_value + "\nkundidentitet\nK1\n";
    const LoadCase cases[] = {
        {"MODEMTYP\nDATEX\n", FIELD(modemtyp), "DATEX"},
        {"hastighetxyz\n2400\n", FIELD(hastighet), "2400"},
        {"Hastighet\n1200\nhastighet\n4800\n", FIELD(hastighet), "4800"},
        {"junk\n\n  kommunikationsport\nCOM4\nkommunikationsport\nCOM3\n",
         FIELD(kommunikationsport), "COM3"},
        {"SYNKRON_KOM_H\x8eMTA\nGET\n", FIELD(synkron_kom_hamta), "GET"},
        {"synkron_postseparator\nNEJ\n", FIELD(synkron_postseparator), "NEJ"},
        {"synkron_postseparator\nJA \n", FIELD(synkron_postseparator), "JA "},
        {"synkron_postseparator\nNEJNEJ\nhastighet\n9600\n", FIELD(synkron_postseparator), "NEJ"},
        {"synkron_postseparator\nNEJNEJ\nhastighet\n9600\n", FIELD(hastighet), "9600"},
        {"synkron_omdirigering\n<>\n", FIELD(synkron_omdirigering), "<>"},
        {"synkron_omdirigering\n\xff\xff\n", FIELD(synkron_omdirigering), "\xff\xff"},
        {"synkron_omdirigering\n<<>>\n", FIELD(synkron_omdirigering), "<<"},
        {long_file.c_str(), FIELD(telefonnummer), "77777777777777777777777777"},
        {long_file.c_str(), FIELD(kundidentitet), "K1"},
        {"modemtyp\nDATEX", FIELD(modemtyp), "DATEX"},
        {"modemtyp\n", FIELD(modemtyp), ""},
        {"modemtyp", FIELD(modemtyp), ""},
    };
    for (const LoadCase& c : cases) {
        write_file(FILE_NAME, crlf(c.file));
        settings_init_blank(&s);
        ASSERT_EQ(load_settings(FILE_NAME, &s), 0) << c.file;
        EXPECT_STREQ(c.field(s), c.expected) << c.file;
    }
}

#undef FIELD

TEST_F(SettingsFile, ReadSettingsLineStopsAtLineEndEndOfFileOrRoom) {
    write_file("lines.txt", crlf("abc\ndefghij\n\nxy"));
    DosFile* file = dos_fopen(path("lines.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    struct Step {
        int result;
        const char* text;
    };
    const Step steps[] = {{3, "abc"}, {4, "defg"}, {3, "hij"}, {0, ""}, {-1, "xy"}, {-1, ""}};
    for (const Step& step : steps) {
        char buf[5] = "????";
        EXPECT_EQ(read_settings_line(buf, sizeof buf, file), step.result);
        EXPECT_STREQ(buf, step.text);
    }
    dos_fclose(file);
}

TEST_F(SettingsFile, MissingFileFailsWith303AndCreatesNothing) {
    std::strcpy(s.sigilldatum, "93-12-31");
    std::strcpy(s.modemtyp, "DATEX");
    EXPECT_EQ(load_settings(FILE_NAME, &s), -1);
    EXPECT_EQ(error_code, ERROR_DISK_OPEN);
    EXPECT_STREQ(s.sigilldatum, "  -  -  ");
    EXPECT_STREQ(s.modemtyp, "DATEX");
    for (auto save : {save_communication_settings, save_user_settings, save_sync_settings}) {
        error_code = ERROR_NONE;
        EXPECT_EQ(save(FILE_NAME, &s), -1);
        EXPECT_EQ(error_code, ERROR_DISK_OPEN);
        EXPECT_FALSE(std::filesystem::exists(path(FILE_NAME)));
    }
}

TEST_F(SettingsFile, ReadOnlyFileFailsWith303AndKeepsItsContents) {
    copy_fixture("saved.cfg", FILE_NAME);
    const std::string original = read_file(FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    std::strcpy(s.modemtyp, "DATEX");
    chmod(path(FILE_NAME).c_str(), 0444);
    for (auto save : {save_communication_settings, save_user_settings, save_sync_settings}) {
        error_code = ERROR_NONE;
        EXPECT_EQ(save(FILE_NAME, &s), -1);
        EXPECT_EQ(error_code, ERROR_DISK_OPEN);
        EXPECT_EQ(read_file(FILE_NAME), original);
    }
}

TEST_F(SettingsFile, SaveKeepsTheFileToItsOwnerNeverLooseningItsMode) {
    // The file holds the scrambled seal key and what unscrambles it.
    const mode_t cases[][2] = {
        {0644, 0600}, {0666, 0600}, {0640, 0600}, {0600, 0600}, {0700, 0700}};
    for (const auto& c : cases) {
        copy_fixture("saved.cfg", FILE_NAME);
        chmod(path(FILE_NAME).c_str(), c[0]);
        ASSERT_EQ(save_user_settings(FILE_NAME, &s), 0);
        struct stat info {};
        ASSERT_EQ(stat(path(FILE_NAME).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c[1]) << std::oct << c[0];
    }
}

TEST_F(SettingsFile, SaveInterruptedByAFullDiskLeavesTheOldFileByteForByte) {
    copy_fixture("saved.cfg", FILE_NAME);
    const std::string original = read_file(FILE_NAME);
    ASSERT_EQ(load_settings(FILE_NAME, &s), 0);
    std::strcpy(s.telefonnummer, "0899999999");
    // A child whose files may not grow past 300 bytes: the new file fails part way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int result = save_user_settings(FILE_NAME, &s);
        _exit(result == -1 && error_code == ERROR_DISK_OPEN ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(FILE_NAME), original);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1u);  // no half-written file left beside it
}

TEST_F(SettingsFile, KeyThatWouldBreakItsLineOnceScrambledIsNotSaved) {
    copy_fixture("saved.cfg", FILE_NAME);
    const std::string original = read_file(FILE_NAME);
    // 0xEC at position 1 with the date character "9" scrambles to a zero byte.
    std::strcpy(s.sigillnyckel,
                "1\xec"
                "1111111111111111111111111111");
    std::strcpy(s.sigilldatum, "99-12-31");
    EXPECT_EQ(save_user_settings(FILE_NAME, &s), -1);
    EXPECT_EQ(error_code, ERROR_DISK_OPEN);
    EXPECT_EQ(read_file(FILE_NAME), original);
}

}  // namespace
