// Loading a service's section of the seal parameter file and parsing seal templates.
#include <string>

#include "config/procinfo.h"
#include "config/sealparams.h"
#include "test_settings_home.h"

namespace {

bool all_zero(const SealParameters& p) {
    SealParameters zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&p, &zero, sizeof p) == 0;
}

class SealParameterFile : public ConfigHome {
protected:
    // Writes the file (line ends as CR LF) and loads the section of the service.
    int load(const std::string& text, const char* service_code) {
        std::string bytes;
        for (const char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write_file("sandrova.sig", bytes);
        processing_info_clear(&info);
        std::strcpy(info.serviceCode, service_code);
        return load_seal_parameters(&info);
    }

    const SealParameters& params() const { return info.sealParameters; }

    ProcessingInfo info;
};

TEST_F(SealParameterFile, HeaderMatchesOnTheFirstThreeCharactersOfItsSecondWord) {
    struct HeaderCase {
        const char* header;
        const char* code;
        bool found;
    };
    const HeaderCase cases[] = {
        {"APPL=LBI", "LBI", true},   {"APPL LBIX", "LBI", true}, {"appl=lbi", "LBI", true},
        {"X:LBI;more", "lbi", true}, {"APPL=LB", "LB", false},   {"APPL=LB;", "LB", true},
        {"APPL\tLB ", "LB", true},   {"APPL=LBA", "LBI", false}, {"LBI", "LBI", false},
        {"APPL=L", "LBI", false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string file = std::string("APPL=ZZZ\n\"Z\"\nTYP 9 1 1 a b c d\n\n") + c.header +
                                 "\n\"T\"\nTYP 1 1 2 a b c d\n";
        EXPECT_EQ(load(file, c.code), 0);
        EXPECT_EQ(params().recordTypes[0].block, c.found ? 1 : 0);
        if (!c.found) {
            EXPECT_TRUE(all_zero(params()));
        }
    }
}

TEST_F(SealParameterFile, SectionFillsRecordTypesAndTheirBlocks) {
    const char* const file =
        "APPL=LBI\n"
        "\"99\"[SIGILL 8]\n"
        "TYP=1,1,2,__,01,ABCDEF,AB\n"
        "01,3,10,0,0,0,S\n"
        "\n"
        "01;13;8;_;40;1;T\n"
        "20 25 30 K 80 0 X\n"
        "LONGTYPE 1 2 3 4 5 BX\n"
        "typ 2 1 2 01 20 20 20\n"
        "   \t\n"
        "TYP 3 1 2 20 09 01 09\n"
        "09 3 7 0 0 0 T\n"
        "09 10 1xyz 0 0 0 B\n"
        "APPL=LON\n"
        "\"LS\"\n"
        "TYP 4 1 2 a b c d\n";
    ASSERT_EQ(load(file, "LBI"), 0);
    const SealParameters& p = params();
    EXPECT_EQ(p.recordTypes[0].block, 1);
    EXPECT_EQ(p.recordTypes[0].keyOffset, 1);
    EXPECT_EQ(p.recordTypes[0].keyLength, 2);
    EXPECT_STREQ(p.recordTypes[0].keyValues[0], "  ");
    EXPECT_STREQ(p.recordTypes[0].keyValues[1], "01");
    EXPECT_STREQ(p.recordTypes[0].keyValues[2], "ABCD");
    EXPECT_STREQ(p.recordTypes[0].keyValues[3], "AB\n");  // the line end belongs to the word
    EXPECT_EQ(p.recordTypes[1].block, 2);
    EXPECT_EQ(p.recordTypes[2].block, 3);
    EXPECT_STREQ(p.recordTypes[2].keyValues[3], "09\n");
    EXPECT_EQ(p.recordTypes[3].block, 0);
    EXPECT_EQ(p.recordTypes[4].block, 0);

    const FieldDescription& f = p.fieldBlocks[0][1];
    EXPECT_STREQ(f.recordType, "01");
    EXPECT_EQ(f.offset, 13);
    EXPECT_EQ(f.length, 8);
    EXPECT_EQ(f.conditionChar, ' ');
    EXPECT_EQ(f.conditionPosition, 40);
    EXPECT_EQ(f.conditionSense, '1');
    EXPECT_EQ(f.kind, 'T');
    EXPECT_EQ(p.fieldBlocks[0][2].conditionChar, 'K');
    EXPECT_EQ(p.fieldBlocks[0][2].kind, 'X');
    EXPECT_STREQ(p.fieldBlocks[0][3].recordType, "LONGTY");
    EXPECT_EQ(p.fieldBlocks[0][3].kind, 'B');
    EXPECT_EQ(p.fieldBlocks[0][4].kind, 0);  // four field lines in block 1
    EXPECT_EQ(p.fieldBlocks[1][0].kind, 0);  // none in block 2
    EXPECT_EQ(p.fieldBlocks[2][0].kind, 'T');
    EXPECT_EQ(p.fieldBlocks[2][1].length, 1);  // a word that begins with digits
    EXPECT_EQ(p.fieldBlocks[2][1].kind, 'B');
    EXPECT_EQ(p.fieldBlocks[2][2].kind, 0);  // the next section is not read
    EXPECT_EQ(p.sealLength, 8);
}

std::string repeated(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line;
    return out;
}

TEST_F(SealParameterFile, MalformedSectionsAreRefused) {
    const std::string head = "APPL=LBI\n\"T\"\n";
    const std::string typ = "TYP 1 1 2 a b c d\n";
    const std::string field = "01 1 2 0 0 0 S\n";
    const std::string long_template = "\"A\"[SIGILL 8]" + std::string(85, ' ');  // 98
    struct SectionCase {
        const char* what;
        std::string file;
        int result;
    };
    const SectionCase cases[] = {
        {"no record type line", head + "FOO 1 1 2 a b c d\n", -1},
        {"end after the template", head, -1},
        {"end after the header", "APPL=LBI\n", -1},
        {"record type line without its key values", head + "TYP 1 1 2 a b c\n", -1},
        {"field line with missing words", head + typ + "01 1 2 0 0 0\n", -1},
        {"five record types of twenty fields", head + repeated(typ + repeated(field, 20), 5), 0},
        {"a sixth record type", head + repeated(typ, 6), -1},
        {"a twenty-first field line", head + typ + repeated(field, 21), -1},
        {"a template line of 99 characters", "APPL=LBI\n" + long_template + " \n" + typ, -1},
        {"a template line of 98 characters", "APPL=LBI\n" + long_template + "\n" + typ, 0},
        {"a template that refuses", "APPL=LBI\n[SIGILL 256]\n" + typ, -1},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.file, "LBI"), c.result);
    }
}

TEST_F(SealParameterFile, OnlyALineEndAloneIsSkipped) {
    const std::string typ = "TYP 1 1 2 a b c d\n";
    // A template line of blanks is a template: all blanks, no placeholders.
    ASSERT_EQ(load("APPL=LBI\n\n    \n\n" + typ, "LBI"), 0);
    EXPECT_EQ(params().recordTypes[0].block, 1);
    EXPECT_EQ(std::string(params().sealTemplate), std::string(SEAL_TEMPLATE_LENGTH, ' '));
    EXPECT_EQ(params().firstTextLength, 0);
    // A line of blanks where the record type line belongs is not one.
    EXPECT_EQ(load("APPL=LBI\n\"T\"\n \t \n" + typ, "LBI"), -1);
    // Empty lines before the template and the record type line are passed over.
    ASSERT_EQ(load("APPL=LBI\n\n\"T\"\n\n" + typ, "LBI"), 0);
    EXPECT_EQ(params().sealTemplate[0], 'T');
}

TEST_F(SealParameterFile, MissingFileOrSectionLeavesTheParametersEmpty) {
    processing_info_clear(&info);
    std::strcpy(info.serviceCode, "LBI");
    EXPECT_EQ(load_seal_parameters(&info), -3);
    EXPECT_EQ(load("APPL=LON\n\"LS\"\nTYP 1 1 2 a b c d\n", "LBI"), 0);
    EXPECT_TRUE(all_zero(params()));
    EXPECT_EQ(load("", "LBI"), 0);
}

TEST_F(SealParameterFile, InstalledFileLoadsEveryDemoService) {
    copy_installed("sandrova.sig");
    for (const char* code : {"LBI", "LON", "BGI"}) {
        processing_info_clear(&info);
        std::strcpy(info.serviceCode, code);
        EXPECT_EQ(load_seal_parameters(&info), 0) << code;
        EXPECT_EQ(params().recordTypes[0].block, 1) << code;
    }
    const SealParameters& p = params();  // BGI: amounts only
    EXPECT_EQ(p.fieldBlocks[0][1].kind, 'B');
    EXPECT_EQ(p.sealLength, 0);

    processing_info_clear(&info);
    std::strcpy(info.serviceCode, "LBI");
    ASSERT_EQ(load_seal_parameters(&info), 0);
    EXPECT_EQ(std::string(p.sealTemplate, 18), std::string("99          SIGILL"));
    EXPECT_EQ(p.idPosition, 2);
    EXPECT_EQ(p.sealPosition, 18);
    EXPECT_EQ(p.sealLength + p.sealCodeLength, 25);
    EXPECT_EQ(p.recordTypes[2].block, 3);
    EXPECT_EQ(p.fieldBlocks[1][1].kind, 'X');

    processing_info_clear(&info);
    std::strcpy(info.serviceCode, "TXT");
    EXPECT_EQ(load_seal_parameters(&info), 0);
    EXPECT_TRUE(all_zero(params()));
}

struct TemplateCase {
    const char* what;
    const char* line;
    const char* layout;  // the template's first characters
    int seal_position, seal_length, code_position, code_length;
    int first_position, first_length;
    const char* first_text;
};

const TemplateCase TEMPLATES[] = {
    {"quoted texts with seal and seal code", "\"ABC\"[SIGILL 8]\"_X\"[SIGKOD 2]", "ABC         X  ",
     3, 8, 13, 2, 1, 3, "ABC"},
    {"no brackets", "\"AB\" , \"C_D\"\n", "ABC D ", 0, 0, 0, 0, 1, 2, "AB"},
    {"two placeholders in one group", "[SIGILL 8 SIGKOD 2]\"Z\"", "          Z", 0, 8, 8, 2, 11, 1,
     "Z"},
    {"group inside a quoted text", "\"A[SIGILL=3]B\"", "A   ]B", 1, 3, 0, 0, 1, 1, "A"},
    {"keywords only in capitals", "[sigill 8]\"A\"", "A", 0, 0, 0, 0, 1, 1, "A"},
    {"numbers after other characters", "[SIGILL(len=12)]\"A\"", "            A", 0, 12, 0, 0, 13, 1,
     "A"},
    {"no text at all", "[SIGKOD 4]", "    ", 0, 0, 0, 4, 0, 0, ""},
    {"unclosed quote", "\"AB", "AB", 0, 0, 0, 0, 1, 2, "AB"},
    {"unclosed group", "\"A\"[SIGILL 8", "A", 1, 8, 0, 0, 1, 1, "A"},
    {"first text of 39 characters", "\"123456789012345678901234567890123456789\"",
     "123456789012345678901234567890123456789", 0, 0, 0, 0, 1, 39,
     "123456789012345678901234567890123456789"},
};

TEST(SealTemplate, LaysOutQuotedTextsAndPlaceholders) {
    for (const TemplateCase& c : TEMPLATES) {
        SCOPED_TRACE(c.what);
        SealParameters p;
        std::memset(&p, 0, sizeof p);
        ASSERT_EQ(parse_seal_template(c.line, &p), 0);
        const std::string layout = c.layout;
        EXPECT_EQ(std::string(p.sealTemplate, layout.size()), layout);
        EXPECT_EQ(std::string(p.sealTemplate + layout.size()),
                  std::string(SEAL_TEMPLATE_LENGTH - layout.size(), ' '));
        EXPECT_EQ(p.sealPosition, c.seal_position);
        EXPECT_EQ(p.sealLength, c.seal_length);
        EXPECT_EQ(p.sealCodePosition, c.code_position);
        EXPECT_EQ(p.sealCodeLength, c.code_length);
        EXPECT_EQ(p.firstTextPosition, c.first_position);
        EXPECT_EQ(p.firstTextLength, c.first_length);
        EXPECT_STREQ(p.firstText, c.first_text);
        EXPECT_EQ(p.idKind, 0);
    }
}

TEST(SealTemplate, RefusesWhatDoesNotFitItsRoom) {
    SealParameters full;
    std::memset(&full, 0, sizeof full);
    ASSERT_EQ(parse_seal_template("[SIGILL 250]\"ABCDE\"", &full), 0);
    EXPECT_EQ(full.sealTemplate[SEAL_TEMPLATE_LENGTH - 1], 'E');
    EXPECT_EQ(full.sealTemplate[SEAL_TEMPLATE_LENGTH], '\0');
    for (const char* line : {"[SIGILL 250]\"ABCDEF\"", "\"A\"[SIGKOD 255]", "[SIGILL 99999]",
                             "[ID=1,ABCDEF,5,4]", "\"1234567890123456789012345678901234567890\""}) {
        SealParameters p;
        std::memset(&p, 0, sizeof p);
        EXPECT_EQ(parse_seal_template(line, &p), -1) << line;
    }
}

TEST(SealTemplate, IdPlaceholderTakesKindRecordTypeOffsetAndLength) {
    struct IdCase {
        const char* line;
        char kind;
        const char* record_type;
        int offset, length, position, seal_position;
    };
    const IdCase cases[] = {
        {"\"99\"[ID=0,01,3,10]\"X\"", '0', "01", 3, 10, 2, 0},
        {"[ID =1;A_B;5;4 SIGILL 8]", '1', "A B", 5, 4, 0, 4},
        {"[ID=1,ABCDE,5,4]", '1', "ABCDE", 5, 4, 0, 0},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.line);
        SealParameters p;
        std::memset(&p, 0, sizeof p);
        ASSERT_EQ(parse_seal_template(c.line, &p), 0);
        EXPECT_EQ(p.idKind, c.kind);
        EXPECT_STREQ(p.idRecordType, c.record_type);
        EXPECT_EQ(p.idOffset, c.offset);
        EXPECT_EQ(p.idLength, c.length);
        EXPECT_EQ(p.idPosition, c.position);
        EXPECT_EQ(p.sealPosition, c.seal_position);
    }
    SealParameters p;
    std::memset(&p, 0, sizeof p);
    ASSERT_EQ(parse_seal_template("\"99\"[ID=0,01,3,10]\"X\"", &p), 0);
    EXPECT_EQ(p.sealTemplate[12], 'X');  // the ID's room is kept
}

}  // namespace
