// The bank reads sandrova.sig with code of its own: for every file here it must come to
// the rules the program's loader comes to, or refuse where the program refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "../../tools/banksim/banksim_seal_rules.h"
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "data_test_support.h"

namespace {

// Puts the same sandrova.sig text through two separate readers, the program's and the bank's, and
// requires them to agree. A case is written to the test's folder, both readers load it for one
// service, and if both accept it their rules are compared value by value; if one refuses, the
// other must refuse too. The program keeps its rules in fixed arrays and the bank in growing lists
// and strings, so the comparison has to bridge unused slots, end marks and character arrays.
std::string c_text(const char* text, size_t room) {
    // The length stops at the zero byte or at `room`, whichever comes first, so an array filled to
    // its end is not read past.
    return std::string(text, strnlen(text, room));
}

void expect_same(const SealParameters& p, const SealRules& r) {
    for (int i = 0; i < SEAL_RECORD_TYPES; ++i) {
        SCOPED_TRACE(testing::Message() << "record type " << i);
        const RecordTypeEntry& e = p.recordTypes[i];
        // The bank lists just the types it read, while the program has a fixed number of slots. A
        // slot beyond the bank's list is compared with an empty rule, which shows that the program
        // filled nothing there.
        const SealTypeRule bank =
            i < static_cast<int>(r.types.size()) ? r.types[i] : SealTypeRule{};
        EXPECT_EQ(e.block, bank.block);
        EXPECT_EQ(e.keyOffset, bank.key_position);
        EXPECT_EQ(e.keyLength, bank.key_length);
        for (int v = 0; v < SEAL_KEY_VALUES; ++v)
            EXPECT_EQ(c_text(e.keyValues[v], SEAL_KEY_VALUE_MAX + 1), bank.keys[v]) << v;
    }
    for (int b = 0; b < SEAL_FIELD_BLOCKS; ++b) {
        // A zero kind marks the first unused field. A full block has no such mark, so the loop
        // also stops at the block's size.
        int count = 0;
        while (count < SEAL_BLOCK_FIELDS && p.fieldBlocks[b][count].kind != '\0') ++count;
        // The counts must match before the loop below indexes the bank's list. A mismatch ends
        // this function alone, not the test that called it.
        ASSERT_EQ(static_cast<size_t>(count), r.blocks[b].size()) << "block " << b;
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "block " << b << " field " << i);
            const FieldDescription& f = p.fieldBlocks[b][i];
            const SealFieldRule& bank = r.blocks[b][i];
            // The room here has no extra place for a closing zero, unlike the other texts compared
            // in this function.
            EXPECT_EQ(c_text(f.recordType, SEAL_RECORD_TYPE_MAX), bank.type);
            EXPECT_EQ(f.offset, bank.position);
            EXPECT_EQ(f.length, bank.length);
            EXPECT_EQ(f.conditionChar, bank.condition);
            EXPECT_EQ(f.conditionPosition, bank.condition_position);
            EXPECT_EQ(f.conditionSense, bank.sense);
            EXPECT_EQ(f.kind, bank.kind);
        }
    }
    EXPECT_EQ(p.sealPosition, r.seal_position);
    EXPECT_EQ(p.sealLength, r.seal_length);
    EXPECT_EQ(p.sealCodePosition, r.code_position);
    EXPECT_EQ(p.sealCodeLength, r.code_length);
    EXPECT_EQ(p.idKind, r.id_kind);
    EXPECT_EQ(c_text(p.idRecordType, SEAL_ID_RECORD_TYPE_MAX + 1), r.id_type);
    EXPECT_EQ(p.idOffset, r.id_offset);
    EXPECT_EQ(p.idLength, r.id_length);
    EXPECT_EQ(c_text(p.firstText, SEAL_FIRST_TEXT_MAX + 1), r.first_text);
    EXPECT_EQ(p.firstTextPosition, r.first_text_position);
}

class BanksimSealRules : public data_test::HomeDirectory {
protected:
    // Both readings of `file` (written with CR LF line ends) for the service.
    void expect_same_reading(const std::string& text, const char* service) {
        std::string bytes;
        // Only line feeds are changed, so a case can carry other control bytes, such as Ctrl-Z, to
        // the readers as they are.
        for (const char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
        write_file("sandrova.sig", bytes);
        ProcessingInfo info;
        // The structure is cleared first because clearing afterwards could wipe the service code
        // that the loader searches for.
        processing_info_clear(&info);
        std::strcpy(info.serviceCode, service);
        const int program = load_seal_parameters(&info);
        SealRules rules;
        const int bank = seal_rules_load(dir_, service, &rules);
        // Only success or refusal is compared, not the error numbers. If the readers disagree the
        // function stops here, so rules from a failed load are never compared.
        ASSERT_EQ(bank == 0, program == 0) << "program " << program << ", bank " << bank;
        if (program == 0) expect_same(info.sealParameters, rules);
    }
};

std::string repeated(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line;
    return out;
}

TEST_F(BanksimSealRules, SectionsReadAsTheProgramReadsThem) {
    const std::string typ = "TYP 1 1 2 a b c d\n";
    const std::string field = "01 1 2 0 0 0 S\n";
    // The visible part is 13 characters, and 85 blanks bring the line to 98. One case adds another
    // blank to reach 99, so the two lie next to each other.
    const std::string long_template = "\"A\"[SIGILL 8]" + std::string(85, ' ');  // 98
    struct Case {
        const char* what;
        std::string file;
        const char* service;
    };
    // The table does not say which files should load: the program's own result is the measure, and
    // a case passes when both accept with equal rules or both refuse. Several rows come in steps
    // around a size, such as five record types of twenty fields each, then a sixth type, then a
    // twenty-first field.
    const Case cases[] = {
        {"every kind of line",
         "APPL=LBI\n\"99\"[SIGILL 8]\nTYP=1,1,2,__,01,ABCDEF,AB\n01,3,10,0,0,0,S\n\n"
         "01;13;8;_;40;1;T\n20 25 30 K 80 0 X\nLONGTYPE 1 2 3 4 5 BX\ntyp 2 1 2 01 20 20 20\n"
         "   \t\nTYP 3 1 2 20 09 01 09\n09 3 7 0 0 0 T\n09 10 1xyz 0 0 0 B\nAPPL=LON\n\"LS\"\n"
         "TYP 4 1 2 a b c d\n",
         "LBI"},
        {"the second section", "APPL=LBI\n\"A\"\n" + typ + "APPL=LON\n\"LS\"\nTYP 4 1 2 a b c d\n",
         "LON"},
        {"a longer header word", "APPL LBIX\n\"T\"\n" + typ, "LBI"},
        {"a header in small letters", "appl=lbi\n\"T\"\n" + typ, "LBI"},
        {"a short code ending its line", "APPL=LB\n\"T\"\n" + typ, "LB"},
        {"a short code before a separator", "APPL=LB;\n\"T\"\n" + typ, "LB"},
        {"no section", "APPL=LON\n\"LS\"\n" + typ, "LBI"},
        {"an empty file", "", "LBI"},
        {"no record type line", "APPL=LBI\n\"T\"\nFOO 1 1 2 a b c d\n", "LBI"},
        {"end after the header", "APPL=LBI\n", "LBI"},
        {"key values missing", "APPL=LBI\n\"T\"\nTYP 1 1 2 a b c\n", "LBI"},
        {"field words missing", "APPL=LBI\n\"T\"\n" + typ + "01 1 2 0 0 0\n", "LBI"},
        {"five record types of twenty fields",
         "APPL=LBI\n\"T\"\n" + repeated(typ + repeated(field, 20), 5), "LBI"},
        {"a sixth record type", "APPL=LBI\n\"T\"\n" + repeated(typ, 6), "LBI"},
        {"a twenty-first field", "APPL=LBI\n\"T\"\n" + typ + repeated(field, 21), "LBI"},
        {"a template of 99 characters", "APPL=LBI\n" + long_template + " \n" + typ, "LBI"},
        {"a template of 98 characters", "APPL=LBI\n" + long_template + "\n" + typ, "LBI"},
        {"a template of blanks", "APPL=LBI\n\n    \n\n" + typ, "LBI"},
        {"blanks for the record type line", "APPL=LBI\n\"T\"\n \t \n" + typ, "LBI"},
        {"a file ended by Ctrl-Z", "APPL=LBI\n\"T\"\n" + typ + field + "\x1A" + "junk\n", "LBI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_reading(c.file, c.service);
    }
}

TEST_F(BanksimSealRules, TemplatesReadAsTheProgramReadsThem) {
    // Several templates differ by one character to probe a limit: literals of 39 and 40
    // characters, ID types of five and six letters, and a seal of 250 followed by five or six
    // letters, which makes 255 or 256 in all. Others vary the case, the separators and missing
    // closing marks.
    for (const char* line :
         {"\"ABC\"[SIGILL 8]\"_X\"[SIGKOD 2]", "\"AB\" , \"C_D\"", "[SIGILL 8 SIGKOD 2]\"Z\"",
          "\"A[SIGILL=3]B\"", "[sigill 8]\"A\"", "[SIGILL(len=12)]\"A\"", "[SIGKOD 4]", "\"AB",
          "\"A\"[SIGILL 8", "\"123456789012345678901234567890123456789\"",
          "\"99\"[ID=0,01,3,10]\"X\"", "[ID =1;A_B;5;4 SIGILL 8]", "[ID=1,ABCDE,5,4]",
          "[SIGILL 250]\"ABCDE\"", "[SIGILL 250]\"ABCDEF\"", "\"A\"[SIGKOD 255]", "[SIGILL 99999]",
          "[ID=1,ABCDEF,5,4]", "\"1234567890123456789012345678901234567890\""}) {
        SCOPED_TRACE(line);
        // The record type line is valid and stays the same, so a difference between the readers
        // comes from the template.
        expect_same_reading(std::string("APPL=LBI\n") + line + "\nTYP 1 1 2 a b c d\n", "LBI");
    }
}

TEST_F(BanksimSealRules, InstalledDemoFileReadsAsTheProgramReadsIt) {
    std::ifstream in(std::string(FIXTURES_DIR) + "/../../share/demo/sandrova.sig",
                     std::ios::binary);
    const std::string demo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that could not be opened reads as empty, and this stops the test before both readers
    // could agree on nothing.
    ASSERT_FALSE(demo.empty());
    for (const char* service : {"LBI", "LON", "BGI", "TXT"}) {
        SCOPED_TRACE(service);
        write_file("sandrova.sig", demo);
        ProcessingInfo info;
        processing_info_clear(&info);
        std::strcpy(info.serviceCode, service);
        // Agreeing is not enough here: both readers must accept the demo file for each of these
        // services.
        ASSERT_EQ(load_seal_parameters(&info), 0);
        SealRules rules;
        ASSERT_EQ(seal_rules_load(dir_, service, &rules), 0);
        expect_same(info.sealParameters, rules);
    }
}

}  // namespace
