// The bank's seal check against files sealed by the program's own scanner: the two are
// written apart, so agreement here means the bank can vouch for the program's seals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../tools/banksim/banksim_seal.h"
#include "../../tools/banksim/banksim_seal_text.h"
#include "config/procinfo.h"
#include "config/sealparams.h"
#include "data/scanner.h"
#include "data/seal.h"
#include "data_test_support.h"
#include "state/settings.h"
#include "test_banksim_support.h"

namespace {

constexpr int L = 40;
const std::string KEY = "0123456789ABCDEF0123456789ABCDEF012";  // 35 characters

std::string rec(const std::string& text) {
    return text + std::string(L - text.size(), ' ');
}

// Opening record 10, payments 20 (payee at 3..10 sealed, amount at 11..20 sealed unless
// "C" at 21, text at 22..27 not sealed), total 90 in its own block after a 20.
std::string seal_file(const std::string& placement) {
    return "APPL BET\r\n"
           "\"SIGILLPOST\"[SIGILL 18][SIGKOD 2]" +
           placement +
           "\r\n"
           "TYP 1 1 2 10 20 20 20\r\n"
           "20 3 8 0 0 0 S\r\n"
           "20 11 10 C 21 0 X\r\n"
           "20 22 6 0 0 0 T\r\n"
           "TYP 2 1 2 20 90 99 99\r\n"
           "90 3 10 0 0 0 B\r\n";
}

// The program seals with its own reading of the seal parameter file, the bank checks with
// its own.
class BanksimSeal : public data_test::HomeDirectory {
protected:
    void SetUp() override {
        HomeDirectory::SetUp();
        set_scan_settings(KEY, &transfer.seal_key);
        use_seal_file("");
    }

    void use_seal_file(const std::string& placement) {
        write_file("sandrova.sig", seal_file(placement));
        processing_info = ProcessingInfo{};
        std::strcpy(processing_info.kindLetter, "X");
        std::strcpy(processing_info.serviceCode, "BET");
        ASSERT_EQ(load_seal_parameters(&processing_info), 0);
        ASSERT_EQ(seal_rules_load(dir_, "BET", &rules), 0);
    }

    // The file as the program sends it: scanned, sealed and in the 7-bit set.
    std::string scanned(const std::string& data) {
        write_file("data.dat", data);
        EXPECT_EQ(
            scan_outgoing_file(transfer, path("data.dat").c_str(), path("sandr1.tmp").c_str(), L),
            0);
        return read_file("sandr1.tmp");
    }

    SealVerdict check(const std::string& sent, std::string* detail = nullptr) {
        std::string ignored;
        return seal_check(rules, KEY, sent, L, detail ? detail : &ignored);
    }

    SealRules rules;
};

// Payee at 3..10, amount at 11..20, its condition at 21, text at 22..27.
const std::string DATA = rec("10OPENING") + "\r\n" + rec("20\x8Fkesson 0000001000 Hyra") + "\r\n" +
                         rec("20payee2  0000000250Ctext") + "\r\n" + rec("9000000012") + "\r\n";

// The text with the byte at `at` changed to `to`, or to the next byte if it is `to`.
std::string changed_at(std::string text, size_t at, char to) {
    text[at] = text[at] == to ? static_cast<char>(to + 1) : to;
    return text;
}

TEST_F(BanksimSeal, AgreesWithTheProgramsSealAndFindsChangedSealedFields) {
    const std::string sent = scanned(DATA);
    ASSERT_EQ(sent.size(), 5u * L);
    EXPECT_EQ(sent.substr(L + 2, 1), "]");  // Å in the 7-bit set: sealed as a blank, as Å was
    std::string detail;
    EXPECT_EQ(check(sent, &detail), SEAL_VERDICT_RIGHT);
    EXPECT_NE(detail.find("seal 00"), std::string::npos);
    EXPECT_EQ(detail.find(KEY.substr(0, 8)), std::string::npos);

    struct Change {
        size_t at;
        char to;
        SealVerdict verdict;
    };
    const Change changes[] = {
        {L + 3, 'K', SEAL_VERDICT_RIGHT},       // a letter's case does not count
        {L + 4, 'x', SEAL_VERDICT_WRONG},       // payee
        {L + 15, '9', SEAL_VERDICT_WRONG},      // amount
        {L + 24, 'x', SEAL_VERDICT_RIGHT},      // text, not sealed
        {2 * L + 15, '9', SEAL_VERDICT_RIGHT},  // amount of a "C" payment, not sealed
        {2 * L + 20, 'D', SEAL_VERDICT_WRONG},  // its amount is sealed after all
        {4 * L + 12, '7', SEAL_VERDICT_WRONG},  // the seal itself
    };
    for (const Change& c : changes)
        EXPECT_EQ(check(changed_at(sent, c.at, c.to)), c.verdict) << c.at;
    EXPECT_EQ(check(sent.substr(0, 4 * L)), SEAL_VERDICT_MISSING);
    std::string key_changed = KEY;
    key_changed[3] = '4';
    EXPECT_EQ(seal_check(rules, key_changed, sent, L, &detail), SEAL_VERDICT_WRONG);
    EXPECT_EQ(seal_check(rules, "short", sent, L, &detail), SEAL_VERDICT_FAILED);
}

TEST_F(BanksimSeal, SealInTheDataRecordOfItsType) {
    use_seal_file("[ID=1,90,15,6]");
    const std::string sent = scanned(DATA);
    ASSERT_EQ(sent.size(), 4u * L);
    EXPECT_EQ(check(sent), SEAL_VERDICT_RIGHT);
    EXPECT_EQ(check(changed_at(sent, 3 * L + 16, '1')), SEAL_VERDICT_WRONG);
    EXPECT_EQ(check(sent.substr(0, 3 * L)), SEAL_VERDICT_MISSING);
}

TEST_F(BanksimSeal, RulesComeFromTheDataFolder) {
    EXPECT_EQ(rules.seal_length, 18);
    EXPECT_EQ(rules.blocks[0].at(0).kind, 'S');
    SealRules none;
    ASSERT_EQ(seal_rules_load(dir_, "LON", &none), 0);
    EXPECT_EQ(none.seal_length, 0);  // no section: nothing sealed
    EXPECT_TRUE(none.types.empty());
    EXPECT_EQ(seal_rules_load(dir_ + "missing/", "BET", &none), -1);
}

// The program's seal module over the fields, closed with the keep-mask.
std::string program_seal(const std::string& key, const std::vector<std::string>& fields) {
    SealSession seal;
    char text[SEAL_TEXT_LENGTH + 1] = "";
    char key_text[SEAL_KEY_LENGTH + 1] = {};
    key.copy(key_text, SEAL_KEY_LENGTH);
    EXPECT_EQ(seal_module(seal, SEAL_OPEN, SEAL_KEY_LENGTH, key_text), SEAL_OK);
    for (std::string field : fields) {
        EXPECT_EQ(seal_module(seal, SEAL_DATA, static_cast<int>(field.size()), field.data()),
                  SEAL_OK);
    }
    std::strcpy(text, "xxxxxxx");
    seal_module(seal, SEAL_CLOSE, SEAL_MASK_LENGTH, text);
    return std::string(text, SEAL_TEXT_LENGTH);
}

TEST(BanksimSealText, SameTextAsTheProgramsSealModule) {
    std::string long_field(3000, ' ');
    for (size_t i = 0; i < long_field.size(); ++i) long_field[i] = static_cast<char>(i * 7 + 1);
    struct Case {
        std::string key;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {KEY, {"payee", "0000001000"}},
        {KEY, {"PAYEE", "\x8F\x84\x94 #$@[]"}},          // capitals and blanks in the seal
        {"fedcba9876543210zyxwvutsrqponmlkjih", {"x"}},  // a key in small letters
        {KEY, {long_field, "", "end"}},                  // several blocks
        {KEY, {""}},                                     // sealed, but nothing in the field
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& f : c.fields) joined += f;
        const std::string bank = seal_text(c.key, joined, false);
        EXPECT_EQ(bank, program_seal(c.key, c.fields)) << c.key << " " << joined.size();
        EXPECT_EQ(bank.size(), SEAL_TEXT_CHARS);
    }
    // Nothing sealed at all: the fixed digits of the test seal.
    const std::string none = seal_text(KEY, "", true);
    EXPECT_EQ(none, program_seal(KEY, {}));
    EXPECT_EQ(none.substr(2, 4) + none.substr(8, 4), "12345678");
}

}  // namespace
