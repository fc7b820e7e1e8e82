// The jobs' judgement of the bank's records: kind numbers and counts, the closing record of
// a fetched file, and what a mailbox record leaves in the local mailbox and the output
// window. No line is needed: the records are handed over as they would have come.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/record_files.h"
#include "data/scanner.h"
#include "link/async_jobs_steps.h"
#include "platform/cp437.h"
#include "test_async_jobs_support.h"

namespace {

using jobs_test::mailbox_file;

// An 80-byte record: `head` followed by blanks.
std::string record80(const std::string& head) {
    std::string r = head;
    r.resize(80, ' ');
    return r;
}

const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(JobRecords, KindNumbers) {
    struct Case {
        std::string record;
        int length;
        int kind;
    };
    const Case cases[] = {
        {"%001", 4, 1},   {"%002", 4, 2},  {"%003", 4, 3}, {"%004", 4, 4}, {"%005", 4, 5},
        {"%020", 4, 20},  {"%022", 4, 22}, {"%000", 4, 0}, {"%006", 4, 0}, {"%019", 4, 0},
        {"%021", 4, 0},   {"%023", 4, 0},  {"%999", 4, 0}, {"%ABC", 4, 0}, {"%", 1, 0},
        {"%1 x", 4, 1},    // digits up to the first other byte
        {"%0223", 5, 22},  // at most three digits
        {"%02", 3, 2},     // never beyond the bytes that came
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record_kind(bytes_of(c.record), c.length), c.kind) << c.record;
    }
}

TEST(JobRecords, Counts) {
    EXPECT_EQ(record_count(bytes_of(record80("%0220001234"))), 1234);
    EXPECT_EQ(record_count(bytes_of(record80("%022   12  "))), 12);
    EXPECT_EQ(record_count(bytes_of(record80("%0220000012345"))), 12);  // seven digits only
    EXPECT_EQ(record_count(bytes_of(record80("%022x"))), 0);
}

// A private home directory with the main screen's output window on the headless screen.
class JobRecordsHome : public jobs_test::JobHome {
protected:
    int store(const std::string& record) {
        std::string copy = record80(record);
        return store_mailbox_record(session, reinterpret_cast<uint8_t*>(copy.data()),
                                    record_kind(bytes_of(copy), 80));
    }
};

TEST_F(JobRecordsHome, LetterLinesAreStoredInTheNationalLetters) {
    const std::string text = "Betalverk h{lsar: [ { | \\ ] } @ ` ^ ~ ABC abc 123";
    ASSERT_EQ(store("%004" + text), 0);
    std::string stored = std::string("Betalverk hälsar: Ä ä ö Ö Å å É é Ü ü ABC abc 123"_cp);
    stored.resize(76, ' ');
    EXPECT_EQ(home.read("brev.001"), mailbox_file("brev.001", {stored}));
    EXPECT_EQ(jobs_test::output_lines(), std::vector<std::string>{});
}

TEST_F(JobRecordsHome, ReconciliationLineIsComposedFromTheRecord) {
    // Service at offset 4, date at 7, sent count at 14, received count at 21; offset 13
    // is no part of the line.
    ASSERT_EQ(store("%005LB[260302 0000012000001x"), 0);
    EXPECT_EQ(home.read("avst.001"),
              mailbox_file("avst.001", {"Datum: 260302   Tjänst: LBÄ   Sänt ant: 0000012   "
                                        "Mottaget ant: 000001x"_cp}));
}

TEST_F(JobRecordsHome, FileEndReportsItsCountAndAfterAnAmountSendTheTotal) {
    struct Case {
        const char* kind;
        const char* direction;
        bool amount;
    };
    const Case cases[] = {
        {"B", "S", true}, {"x", "s", true}, {"S", "S", false}, {"B", "R", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        std::strcpy(processing_info.kindLetter, c.kind);
        std::strcpy(processing_info.directionLetter, c.direction);
        transfer.scan.amount = 1234.5;
        clear_output_window();
        std::filesystem::remove(home.file("avst.001"));
        ASSERT_EQ(store("%0220000012"), 0);
        const std::string total =
            std::string("Totalt belopp i SEK som är överfört till Betalverk: 1234.50"_cp);
        std::vector<std::string> expected = {
            std::string("12 post(er) har överförts till Brevlådan !"_cp)};
        if (c.amount) expected.push_back(total);  // and an empty line
        EXPECT_EQ(jobs_test::output_lines(), expected) << c.kind << c.direction;
        EXPECT_EQ(home.exists("avst.001"), c.amount);
        if (c.amount) {
            EXPECT_EQ(home.read("avst.001"), mailbox_file("avst.001", {total}));
        }
    }
}

TEST_F(JobRecordsHome, OtherKindsArePassedOverOrRefused) {
    struct Case {
        const char* record;
        int result;
        int16_t code;
    };
    const Case cases[] = {
        {"%0010000001", 0, 0}, {"%0020000001", 0, 0}, {"%0200000001", 0, 0},
        {"%003", -1, 111},     {"%007", -1, 109},     {"%ABC", -1, 109},
    };
    for (const Case& c : cases) {
        error_code = ERROR_NONE;
        EXPECT_EQ(store(c.record), c.result) << c.record;
        EXPECT_EQ(error_code, c.code) << c.record;
    }
    EXPECT_EQ(jobs_test::output_lines(), std::vector<std::string>{});
    EXPECT_FALSE(home.exists("brev.001"));
    EXPECT_FALSE(home.exists("avst.001"));
}

TEST_F(JobRecordsHome, MailboxThatCannotStoreGivesItsDiskCode) {
    home.write("brev.001", mailbox_file("brev.001", {}));
    chmod(home.file("brev.001").c_str(), 0444);
    EXPECT_EQ(store("%004Hej"), -1);
    EXPECT_EQ(error_code, ERROR_DISK_OPEN);
}

TEST_F(JobRecordsHome, ClosingRecordOfAFetchedFile) {
    struct Case {
        std::string status;
        int result;
        int16_t code;
        bool count_line;
    };
    transfer.outcome.records_received = 7;
    const Case cases[] = {
        {"%0220000007", 0, 0, true},     {"%0220000008", -1, 108, true},
        {"X0220000007", -1, 105, false}, {"%0010000007", -1, 107, false},
        {"%0200000007", -1, 107, false}, {"%0080000007", -1, 109, false},
    };
    for (const Case& c : cases) {
        error_code = ERROR_NONE;
        clear_output_window();
        std::string status = c.status;
        status.resize(JOB_RECORD_MAX, ' ');
        EXPECT_EQ(check_closing(transfer, bytes_of(status)), c.result) << c.status;
        EXPECT_EQ(error_code, c.code) << c.status;
        const std::string count = c.status.substr(4, 7) == "0000007" ? "7" : "8";
        const std::vector<std::string> expected = {
            count + std::string(" poster har överförts från Betalverk !"_cp)};
        EXPECT_EQ(jobs_test::output_lines(), c.count_line ? expected : std::vector<std::string>{})
            << c.status;
    }
}

}  // namespace
