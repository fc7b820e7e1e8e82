// The logon and closing records, byte for byte.
#include "data/control_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/procinfo.h"
#include "data/scanner.h"
#include "state/settings.h"

namespace {

class ControlRecords : public ::testing::Test {
protected:
    void SetUp() override {
        settings_init_blank(&settings);
        std::memcpy(settings.kundidentitet, "KUND123", 7);
        std::memcpy(transfer.request.password, "ABC", 3);
        std::memcpy(transfer.request.reporting_date, "260315", 6);
        std::memcpy(transfer.request.refetch_choice, "Nej", 3);
        processing_info = ProcessingInfo{};
        std::strcpy(processing_info.serviceCode, "LB");
        std::strcpy(processing_info.directionLetter, "S");
        std::strcpy(processing_info.serviceParameter, "PARAM     ");
    }

    // The record of `kind` for a transfer whose scan wrote `records`, built over a buffer
    // full of "#" so that stray bytes show.
    std::string build(int kind, const char* name, int expected_result = 0,
                      std::uint32_t records = 12) {
        transfer.scan.records = records;
        char record[CONTROL_RECORD_LENGTH];
        std::memset(record, '#', sizeof record);
        EXPECT_EQ(build_control_record(record, kind, name, transfer), expected_result);
        return std::string(record, sizeof record);
    }

    Transfer transfer;
};

std::string blanks(int n) {
    return std::string(n, ' ');
}

TEST_F(ControlRecords, SendLogon) {
    const std::string expected =
        std::string("%001KUND123   ABC   0LB") + '\0' + "2603150" + "0" + blanks(48);
    EXPECT_EQ(build(RECORD_LOGON, "LB"), expected);
    std::memcpy(transfer.request.refetch_choice, "Ja ", 3);
    EXPECT_EQ(build(RECORD_LOGON, "LB")[31], '1');
}

TEST_F(ControlRecords, FetchLogonCarriesIdentityAndParameter) {
    std::strcpy(processing_info.directionLetter, "R");
    std::strcpy(processing_info.serviceCode, "LBI");
    std::memcpy(transfer.request.reporting_date, "      ", 6);
    std::memcpy(transfer.request.refetch_choice, "Ja ", 3);
    const std::string expected =
        "%001KUND123   ABC   1LBI      " + std::string(" 1") + "KUND123   PARAM     " + blanks(28);
    EXPECT_EQ(build(RECORD_LOGON, "LBI"), expected);
}

TEST_F(ControlRecords, DirectionLetterInEitherCase) {
    const struct {
        const char* direction;
        int result;
        char mark;         // position 21
        const char* tail;  // positions 33-42
    } cases[] = {
        {"S", 0, '0', "          "}, {"s", 0, '0', "          "}, {"R", 0, '1', "KUND123   "},
        {"r", 0, '1', "KUND123   "}, {"x", -1, ' ', ""},
    };
    for (const auto& c : cases) {
        std::strcpy(processing_info.directionLetter, c.direction);
        const std::string record = build(RECORD_LOGON, "LB", c.result);
        EXPECT_EQ(record[20], c.mark) << c.direction;
        if (c.result == 0) {
            EXPECT_EQ(record.substr(32, 10), c.tail) << c.direction;
        }
    }
}

TEST_F(ControlRecords, MailboxLogon) {
    std::strcpy(processing_info.directionLetter, "R");
    const std::string record = build(RECORD_LOGON, "dis");
    EXPECT_EQ(record.substr(0, 32), "%001KUND123   ABC   1DIS2603150" + std::string("0"));
    EXPECT_EQ(record.substr(32, 20), "KUND123   PARAM     ");
    // Another direction letter: the rest stays blank, and a one-letter service code is
    // followed by zero bytes.
    std::strcpy(processing_info.directionLetter, "X");
    EXPECT_EQ(build(RECORD_LOGON, "DIS").substr(20, 60),
              "1DIS2603150" + std::string("0") + blanks(48));
    std::strcpy(processing_info.serviceCode, "L");
    build(RECORD_LOGON, "L", -1);
    std::strcpy(processing_info.directionLetter, "S");
    EXPECT_EQ(build(RECORD_LOGON, "L").substr(21, 3), std::string("L\0\0", 3));
}

TEST_F(ControlRecords, ClosingRecords) {
    EXPECT_EQ(build(RECORD_END, ""), "%0020000012" + blanks(69));
    EXPECT_EQ(build(RECORD_FILE_END, ""), "%0220000012" + blanks(69));
    EXPECT_EQ(build(RECORD_LOGOFF, ""), "%003" + blanks(76));
    EXPECT_EQ(build(RECORD_ADDRESS, ""), "%020PARAM     " + blanks(17) + "0000012" + blanks(42));
    EXPECT_EQ(build(RECORD_ADDRESS, "", 0, 70000).substr(31, 7), "0070000");
    const std::string untouched(CONTROL_RECORD_LENGTH, '#');
    EXPECT_EQ(build(4, "", -1), untouched);
    EXPECT_EQ(build(21, "", -1), untouched);
}

}  // namespace
