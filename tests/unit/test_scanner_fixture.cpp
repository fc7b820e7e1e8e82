// A sealed payment file scanned the way a send prepares it: the processing information and
// seal parameters loaded from their files, then the scan; checked against the seal module
// fed with the fields the layout names.
#include <cstring>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "config/sealparams.h"
#include "data/scanner.h"
#include "data/seal.h"
#include "data_test_support.h"
#include "state/settings.h"

namespace {

class ScannerFixture : public data_test::HomeDirectory {
protected:
    void SetUp() override {
        HomeDirectory::SetUp();
        for (const char* name : {"sandrova.par", "sandrova.sig", "betal.dat"}) {
            std::filesystem::copy_file(std::string(FIXTURES_DIR) + "/data/" + name, path(name));
        }
        settings_init_blank(&settings);
        std::memcpy(settings.modemtyp, "Hayes_standard_AT", 17);
        std::memcpy(settings.sigilldatum, "99-12-31", 8);
        std::memcpy(settings.sigillnyckel, KEY.data(), 30);
        std::memcpy(transfer.seal_key.completion, KEY.data() + 30, 5);
    }
    const std::string KEY = "0123456789ABCDEF kundens nyckel 123";
};

TEST_F(ScannerFixture, SealedPaymentFile) {
    char name[48];
    std::snprintf(name, sizeof name, "%s", path("betal.dat").c_str());
    processing_info_clear(&processing_info);
    ASSERT_EQ(load_processing_info(path("sandrova.par").c_str(), name, &processing_info), 0);
    ASSERT_EQ(load_seal_parameters(&processing_info), 0);
    ASSERT_STREQ(processing_info.kindLetter, "X");

    ASSERT_EQ(scan_outgoing_file(transfer, name, path("sandr1.tmp").c_str(),
                                 processing_info.recordLength),
              0);
    EXPECT_EQ(transfer.scan.records, 5u);
    EXPECT_DOUBLE_EQ(transfer.scan.amount, 135.50);

    // The sealed fields: the opening record's account, then each payment's account and
    // amount.
    std::string key = KEY;
    SealSession session;
    ASSERT_EQ(seal_module(session, SEAL_OPEN, SEAL_KEY_LENGTH, key.data()), SEAL_OK);
    for (std::string field :
         {"5012345678", "1234567890", "000000012500", "2222222222", "000000001050"}) {
        seal_module(session, SEAL_DATA, static_cast<int>(field.size()), field.data());
    }
    char seal[SEAL_TEXT_LENGTH + 1] = "xxxxxxx";
    ASSERT_EQ(seal_module(session, SEAL_CLOSE, SEAL_MASK_LENGTH, seal), SEAL_OK);

    const std::string out = read_file("sandr1.tmp");
    ASSERT_EQ(out.size(), 5u * 80);
    EXPECT_EQ(out.substr(80, 80).substr(24, 16), "]kesson \\stra AB");  // in the 7-bit set
    const std::string expected_seal_record = "995012345678SIGILL" + std::string(seal, 12) + " " +
                                             std::string(seal + 12, 13) + std::string(36, ' ');
    EXPECT_EQ(out.substr(320), expected_seal_record);
}

}  // namespace
