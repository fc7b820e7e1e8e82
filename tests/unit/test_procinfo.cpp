// Finding the entry of a data file in the processing information file.
#include "config/procinfo.h"
#include "state/messages.h"
#include "state/settings.h"
#include "test_settings_home.h"

namespace {

struct LookupCase {
    const char* what;
    const char* file;
    const char* transfer_name;
    const char* seal_date;
    int result;
    const char* service_code;
    int record_length;
    const char* direction;
    const char* kind;
    const char* parameter;
};

const char* const NO_PARAMETER = "          ";

const LookupCase CASES[] = {
    {"exact entry wins over base-name entries before and after it",
     "BETAL LBA 80 S B\r\nbetal.dat LBI 120 S X\r\nBETAL LBC 90 S B\r\n", "/data/BETAL.DAT",
     "93-12-31", 0, "LBI", 120, "S", "X", NO_PARAMETER},
    {"exact entry ends the search", "BETAL.DAT LBI 120 S B BETAL.DAT LBC 90 R B", "/data/betal.dat",
     "93-12-31", 0, "LBI", 120, "S", "B", NO_PARAMETER},
    {"of two base-name entries the later wins", "BETAL LBA 80 S B\r\n\tbetal  LBC 90 R T\r\n",
     "BETAL.DAT", "93-12-31", 0, "LBC", 90, "R", "T", NO_PARAMETER},
    {"base name of eight characters", "LONGNAME GIR 100 S B", "LONGNAME.TXT", "93-12-31", 0, "GIR",
     100, "S", "B", NO_PARAMETER},
    {"name without extension", "KUND.DAT XXX 1 S B KUND KUN 80 R B", "KUND", "93-12-31", 0, "KUN",
     80, "R", "B", NO_PARAMETER},
    {"service code cut to three, parameter to ten", "LON.DAT LONX 80 S S 123456789012", "LON.DAT",
     "93-12-31", 0, "LON", 80, "S", "S", "1234567890"},
    {"parameter after a lower-case s", "LON.DAT LON 80 S s PAR", "LON.DAT", "93-12-31", 0, "LON",
     80, "S", "s", "PAR"},
    {"a word inside an entry taken for a name", "BETAL.DAT LBI 80 S B GIR 70 S B", "/x/LBI.DAT",
     "93-12-31", 0, "80", 0, "B", "G", NO_PARAMETER},
    {"record length that is no number", "BETAL.DAT LBI abc S B", "BETAL.DAT", "93-12-31", 0, "LBI",
     0, "S", "B", NO_PARAMETER},
    {"kind X without seal date becomes A", "BETAL.DAT LBI 80 S X", "BETAL.DAT", "  -  -  ", 0,
     "LBI", 80, "S", "A", NO_PARAMETER},
    {"kind s without seal date becomes A", "LON.DAT LON 80 S s P", "LON.DAT", "        ", 0, "LON",
     80, "S", "A", "P"},
    {"kind B without seal date stays", "BETAL.DAT LBI 80 S B", "BETAL.DAT", "  -  -  ", 0, "LBI",
     80, "S", "B", NO_PARAMETER},
    {"no entry", "OTHER.DAT LBI 80 S B", "BETAL.DAT", "93-12-31", -4, "", 0, "", "", ""},
    {"entry cut short by the end of the file", "BETAL.DAT LBI 80", "BETAL.DAT", "93-12-31", -4, "",
     0, "", "", ""},
    {"sealed entry cut short before its parameter", "LON.DAT LON 80 S S", "LON.DAT", "93-12-31", -4,
     "", 0, "", "", ""},
    {"a later entry cut short leaves the earlier one", "BETAL LBA 80 S B BETAL LBC", "BETAL.DAT",
     "93-12-31", 0, "LBA", 80, "S", "B", NO_PARAMETER},
    {"name longer than eight is no base-name match", "LONGNAME1 GIR 100 S B", "LONGNAME1.TXT",
     "93-12-31", -4, "", 0, "", "", ""},
};

class ProcessingInfoFile : public ConfigHome {};

TEST_F(ProcessingInfoFile, EntriesAreFoundByTheRulesOfTheSearch) {
    for (const LookupCase& c : CASES) {
        SCOPED_TRACE(c.what);
        write_file("sandrova.par", c.file);
        std::strcpy(settings.sigilldatum, c.seal_date);
        char name[48];
        std::strcpy(name, c.transfer_name);
        ProcessingInfo info;
        processing_info_clear(&info);
        error_code = ERROR_NONE;
        EXPECT_EQ(load_processing_info(path("sandrova.par").c_str(), name, &info), c.result);
        EXPECT_STREQ(info.serviceCode, c.service_code);
        EXPECT_EQ(info.recordLength, c.record_length);
        EXPECT_STREQ(info.directionLetter, c.direction);
        EXPECT_STREQ(info.kindLetter, c.kind);
        EXPECT_STREQ(info.serviceParameter, c.parameter);
        EXPECT_EQ(error_code, ERROR_NONE);
    }
}

TEST_F(ProcessingInfoFile, TransferNameIsCutAtItsFirstBlankInPlace) {
    write_file("sandrova.par", "BETAL.DAT LBI 80 S B\r\n");
    char name[48] = "BETAL.DAT                                      ";
    ProcessingInfo info;
    processing_info_clear(&info);
    EXPECT_EQ(load_processing_info(path("sandrova.par").c_str(), name, &info), 0);
    EXPECT_STREQ(name, "BETAL.DAT");
    char full[48] = "/data/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.DAT";
    EXPECT_EQ(load_processing_info(path("sandrova.par").c_str(), full, &info), -4);
    EXPECT_STREQ(full, "/data/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.DAT");
}

TEST_F(ProcessingInfoFile, MissingFileGivesMinusThree) {
    char name[48] = "BETAL.DAT";
    ProcessingInfo info;
    processing_info_clear(&info);
    EXPECT_EQ(load_processing_info(path("sandrova.par").c_str(), name, &info), -3);
}

TEST_F(ProcessingInfoFile, InstalledFileHoldsTheDemoServices) {
    copy_installed("sandrova.par");
    std::strcpy(settings.sigilldatum, "99-12-31");
    struct Demo {
        const char* name;
        const char* kind;
    };
    for (const Demo& demo : {Demo{"BETAL.DAT", "X"}, Demo{"LON.DAT", "S"}, Demo{"FAKTURA.DAT", "B"},
                             Demo{"TEXT.TXT", "T"}}) {
        char name[48];
        std::strcpy(name, demo.name);
        ProcessingInfo info;
        processing_info_clear(&info);
        EXPECT_EQ(load_processing_info(path("sandrova.par").c_str(), name, &info), 0) << demo.name;
        EXPECT_STREQ(info.kindLetter, demo.kind) << demo.name;
        EXPECT_STREQ(info.directionLetter, "S") << demo.name;
    }
}

}  // namespace
