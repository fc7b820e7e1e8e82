// The whole jobs against banksim on a real pty: what the user sees in the output window,
// what lands in the local mailbox and in the fetched file, and what the bank received.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/conversion.h"
#include "job_faults.h"
#include "link/async_jobs.h"
#include "link/port.h"
#include "platform/cp437.h"
#include "test_async_jobs_harness.h"
#include "test_async_jobs_support.h"

namespace {

using jobs_test::mailbox_file;
using jobs_test::output_lines;
using jobs_test::read_whole;
using jobs_test::typed_keys;

std::string padded(std::string text, size_t width = 80) {
    text.resize(width, ' ');
    return text;
}

// Today as the bank dates its records.
std::string today() {
    const std::time_t now = std::time(nullptr);
    char text[8];
    std::strftime(text, sizeof text, "%y%m%d", std::localtime(&now));
    return text;
}

class JobsWithBank : public jobs_test::JobHome {
protected:
    ScratchDir bank_folder;
    jobs_test::Child bank;

    void SetUp() override {
        JobHome::SetUp();
        bank_folder.write("banksim.cfg", read_whole(jobs_test::fixture("banksim.cfg")));
        setenv("SANDROVA_COM1", bank_folder.file("com1").c_str(), 1);
    }
    void TearDown() override {
        jobs_test::stop(&bank);
        unsetenv("SANDROVA_COM1");
        JobHome::TearDown();
    }

    void start_bank(const std::vector<std::string>& options = {"--manual"}) {
        bank = jobs_test::start_banksim(bank_folder.path, bank_folder.file("com1"), options);
        ASSERT_GT(bank.pid, 0);
    }

    void put_bank_file(const std::string& where, const std::string& name,
                       const std::string& text) const {
        jobs_test::put_bank_file(bank_folder.path, where, name, text);
    }
    void expect_cleaned_up() const { jobs_test::expect_cleaned_up(home); }

    const std::string dial_line = "Slå telefonnummer 08-7654321"_cp;
};

TEST_F(JobsWithBank, SendOverAHayesModemReportsCountsAndAmountAndStoresTheAnswer) {
    start_bank({"--dial-delay", "200"});
    set_field(settings.modemtyp, "Hayes_standard_AT");
    const std::string data = read_whole(jobs_test::fixture("FAKTURA.DAT"));
    home.write("FAKTURA.DAT", data);
    prepare(home.file("FAKTURA.DAT"));
    set_field(transfer.request.reporting_date, today().c_str());

    ASSERT_EQ(async_send(transfer, transfer.request.file_name), 0) << error_code;

    const std::string amount = "Totalt belopp i SEK som är överfört till Betalverk: 1234.50"_cp;
    EXPECT_EQ(output_lines(), (std::vector<std::string>{
                                  "3 poster har överförts till Betalverk !"_cp,
                                  "2 post(er) har överförts till Brevlådan !"_cp,
                                  amount,
                              }));
    const TransferOutcome& o = transfer.outcome;
    EXPECT_EQ(o.records_sent, 3u);
    EXPECT_TRUE(o.amount_shown);
    EXPECT_DOUBLE_EQ(o.amount, 1234.50);
    EXPECT_EQ(o.bank_count, 2);
    EXPECT_EQ(o.letters, 3u);  // the letter, the reconciliation line and the amount line
    EXPECT_TRUE(o.warnings.empty());
    // The bank got the records without their line ends, in the 7-bit set.
    std::string sent;
    for (size_t at = 0; at < data.size(); at += 82) sent += data.substr(at, 80);
    to_7bit_bytes(sent.data(), static_cast<int>(sent.size()));
    EXPECT_EQ(jobs_test::received_by_bank(bank_folder.path), sent);
    // Its receipt came back as a letter and a reconciliation line.
    EXPECT_EQ(home.read("brev.001"),
              mailbox_file("brev.001",
                           {padded("Betalverk har tagit emot 3 poster för tjänst BGI."_cp, 76)}));
    EXPECT_EQ(home.read("avst.001"),
              mailbox_file("avst.001",
                           {"Datum: "_cp + today() +
                                "   Tjänst: BGI   Sänt ant: 0000003   Mottaget ant: 0000003"_cp,
                            amount}));
    EXPECT_EQ(jobs_test::message_line(), "Hämtar brev från Betalverk, vg. vänta ....."_cp);
    expect_cleaned_up();
}

TEST_F(JobsWithBank, FetchWhoseClosingCountDiffersWarnsAndStillConverts) {
    start_bank();
    // The bank's third line stands where the closing record belongs and counts nine.
    put_bank_file("outbox", "LBR-260301a.txt", "Rad 1 Räksmörgås\nRad 2 {[|}\n%0220000009\n");
    prepare(home.file("RETUR.DAT"));
    typed_keys() = {INPUT_ENTER};

    ASSERT_EQ(async_fetch(transfer, transfer.request.file_name), 0) << error_code;

    EXPECT_EQ(output_lines(), (std::vector<std::string>{
                                  dial_line,
                                  "9 poster har överförts från Betalverk !"_cp,
                                  "Varning! Saknas eller felaktig avstämningsinformation."_cp,
                              }));
    EXPECT_EQ(
        transfer.outcome.warnings,
        std::vector<std::string>{"Varning! Saknas eller felaktig avstämningsinformation."_cp});
    EXPECT_EQ(transfer.outcome.bank_count, 9);
    EXPECT_EQ(transfer.outcome.records_received, 2u);
    EXPECT_EQ(home.read("RETUR.DAT"),
              padded("Rad 1 Räksmörgås"_cp) + "\r\n" + padded("Rad 2 äÄöå"_cp) + "\r\n");
    EXPECT_EQ(jobs_test::message_line(), "Konverterar hämtat data, vg. vänta ....."_cp);
    expect_cleaned_up();
}

TEST_F(JobsWithBank, FetchWithAnotherFileWaitingTellsSo) {
    start_bank();
    put_bank_file("outbox", "LBR-260301a.txt", "Första filen\nrad 2\n");
    put_bank_file("outbox", "LBR-260302a.txt", "Andra filen\n");
    prepare(home.file("RETUR.DAT"));
    typed_keys() = {INPUT_ENTER};

    ASSERT_EQ(async_fetch(transfer, transfer.request.file_name), 0) << error_code;

    EXPECT_EQ(output_lines(), (std::vector<std::string>{
                                  dial_line,
                                  "2 poster har överförts från Betalverk !"_cp,
                                  "Ytterligare fil finns att hämta."_cp,
                              }));
    EXPECT_EQ(home.read("RETUR.DAT"),
              padded("Första filen"_cp) + "\r\n" + padded("rad 2") + "\r\n");
    expect_cleaned_up();
}

TEST_F(JobsWithBank, MailboxLettersArriveInTheNationalLetters) {
    start_bank();
    put_bank_file("mailbox", "a.brev", "Hälsningar från Betalverk: ÄÖÅ äöå Éé Üü\n");
    put_bank_file("mailbox", "a.avst", "LBR 260301 12 11\n");
    typed_keys() = {INPUT_ENTER};

    ASSERT_EQ(async_mailbox(transfer), 0) << error_code;

    EXPECT_EQ(output_lines(), (std::vector<std::string>{
                                  dial_line,
                                  "2 post(er) har överförts till Brevlådan !"_cp,
                              }));
    EXPECT_EQ(
        home.read("brev.001"),
        mailbox_file("brev.001", {padded("Hälsningar från Betalverk: ÄÖÅ äöå Éé Üü"_cp, 76)}));
    EXPECT_EQ(home.read("avst.001"),
              mailbox_file("avst.001", {"Datum: 260301   Tjänst: LBR   Sänt ant: 0000012   "
                                        "Mottaget ant: 0000011"_cp}));
    expect_cleaned_up();
}

TEST_F(JobsWithBank, ExistingTargetFileIsReplacedOnlyWhenTheUserSaysSo) {
    start_bank();
    put_bank_file("outbox", "LBR-260301a.txt", "Ny rad\n");
    const std::string old_file(1000, 'x');
    home.write("RETUR.DAT", old_file);
    prepare(home.file("RETUR.DAT"));

    typed_keys() = {'n'};
    EXPECT_EQ(async_fetch(transfer, transfer.request.file_name), -1);
    EXPECT_EQ(error_code, ERROR_FILE_EXISTS);
    EXPECT_EQ(home.read("RETUR.DAT"), old_file);
    EXPECT_EQ(read_whole(bank_folder.file("banksim.log")).find("connect frame"), std::string::npos)
        << "nothing is dialled";
    expect_cleaned_up();

    typed_keys() = {'J', INPUT_ENTER};
    ASSERT_EQ(async_fetch(transfer, transfer.request.file_name), 0) << error_code;
    EXPECT_EQ(home.read("RETUR.DAT"), padded("Ny rad") + "\r\n");
    expect_cleaned_up();
}

// The file the user has from an earlier fetch.
const std::string EARLIER_FILE = std::string(3, 'x') + "\r\n" + std::string(240, 'y') + "\r\n";
const std::string NOTHING_FETCHED = "Ingen fil har hämtats från Betalverk."_cp;

TEST_F(JobsWithBank, FetchOfNothingLeavesTheEarlierFileAndSaysSo) {
    start_bank();
    home.write("RETUR.DAT", EARLIER_FILE);
    prepare(home.file("RETUR.DAT"));
    typed_keys() = {'J', INPUT_ENTER};

    ASSERT_EQ(async_fetch(transfer, transfer.request.file_name), 0) << error_code;

    EXPECT_EQ(home.read("RETUR.DAT"), EARLIER_FILE);
    EXPECT_EQ(output_lines(), (std::vector<std::string>{
                                  dial_line,
                                  "0 poster har överförts från Betalverk !"_cp,
                                  NOTHING_FETCHED,
                              }));
    expect_cleaned_up();
}

TEST_F(JobsWithBank, FetchBrokenOffPartWayLeavesTheEarlierFile) {
    start_bank();
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "Rad " + std::to_string(i) + "\n";
    put_bank_file("outbox", "LBR-260301a.txt", lines);
    home.write("RETUR.DAT", EARLIER_FILE);
    prepare(home.file("RETUR.DAT"));
    typed_keys() = {'J', INPUT_ENTER};
    job_faults::AtMessage cancel("Hämtar data från Betalverk, vg. vänta ....."_cp,
                                 job_faults::press_cancel);

    EXPECT_EQ(async_fetch(transfer, transfer.request.file_name), -1);

    EXPECT_EQ(error_code, ERROR_LINE_CANCELLED) << "cancelled";
    EXPECT_EQ(home.read("RETUR.DAT"), EARLIER_FILE);
    EXPECT_EQ(output_lines(), (std::vector<std::string>{dial_line, NOTHING_FETCHED}));
    EXPECT_EQ(transfer.outcome.records_received, 0u);
    expect_cleaned_up();
}

TEST_F(JobsWithBank, WholeFileThatCannotBeKeptIsReportedAsDelivered) {
    start_bank();
    put_bank_file("outbox", "LBR-260301a.txt", "Ny rad\n");
    home.write("RETUR.DAT", EARLIER_FILE);
    prepare(home.file("RETUR.DAT"));
    typed_keys() = {'J', INPUT_ENTER};
    job_faults::FullDisk disk;
    job_faults::AtMessage full("Konverterar hämtat data, vg. vänta ....."_cp,
                               job_faults::FullDisk::fill);

    EXPECT_EQ(async_fetch(transfer, transfer.request.file_name), -1);

    EXPECT_EQ(error_code, ERROR_DISK_WRITE);
    EXPECT_EQ(home.read("RETUR.DAT"), EARLIER_FILE);
    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{
                  dial_line,
                  "1 poster har överförts från Betalverk !"_cp,
                  "Betalverk har levererat filen men den kan ej sparas. Hämta om den!"_cp,
              }));
    expect_cleaned_up();
}

const std::string REFUSAL = "Felaktig kundidentitet eller lösenord."_cp;

TEST_F(JobsWithBank, WrongPasswordIsRefusedByTheBank) {
    start_bank();
    set_field(transfer.request.password, "FEL123");
    typed_keys() = {INPUT_ENTER};

    EXPECT_EQ(async_mailbox(transfer), -1);

    // The bank tells why in a letter, then logs off; the reason is shown with the failure.
    EXPECT_EQ(error_code, ERROR_LOGOFF);
    EXPECT_EQ(output_lines(), (std::vector<std::string>{dial_line, REFUSAL}));
    EXPECT_EQ(home.read("brev.001"), mailbox_file("brev.001", {padded(REFUSAL, 76)}));
    expect_cleaned_up();
}

TEST_F(JobsWithBank, SendRefusedForAWrongPasswordShowsTheReasonAndNoCount) {
    start_bank();
    home.write("FAKTURA.DAT", read_whole(jobs_test::fixture("FAKTURA.DAT")));
    prepare(home.file("FAKTURA.DAT"));
    set_field(transfer.request.password, "FEL123");
    typed_keys() = {INPUT_ENTER};

    EXPECT_EQ(async_send(transfer, transfer.request.file_name), -1);

    EXPECT_EQ(error_code, ERROR_LOGOFF);
    EXPECT_EQ(output_lines(), (std::vector<std::string>{dial_line, REFUSAL}));
    EXPECT_EQ(jobs_test::received_by_bank(bank_folder.path), "");
    EXPECT_EQ(transfer.outcome.records_sent, 0u);
    expect_cleaned_up();
}

TEST_F(JobsWithBank, FetchRefusedForAWrongPasswordShowsTheReason) {
    start_bank();
    put_bank_file("outbox", "LBR-260301a.txt", "Ny rad\n");
    home.write("RETUR.DAT", EARLIER_FILE);
    prepare(home.file("RETUR.DAT"));
    set_field(transfer.request.password, "FEL123");
    typed_keys() = {'J', INPUT_ENTER};

    EXPECT_EQ(async_fetch(transfer, transfer.request.file_name), -1);

    EXPECT_EQ(error_code, ERROR_PROTOCOL);
    EXPECT_EQ(output_lines(), (std::vector<std::string>{dial_line, REFUSAL, NOTHING_FETCHED}));
    EXPECT_EQ(home.read("RETUR.DAT"), EARLIER_FILE);
    expect_cleaned_up();
}

}  // namespace
