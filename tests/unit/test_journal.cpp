// The journal of transfers: the line of an entry, reading it back (a torn last line
// passed over), and the line every transfer command appends whatever its job's result,
// also when the journal cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "core/journal.h"
#include "core/journal_read.h"
#include "core/transfer.h"
#include "core/transfer_journal.h"
#include "data/amount_report.h"
#include "platform/cp437.h"
#include "platform/time_text.h"
#include "test_forms_support.h"
#include "ui/commands.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Every optional value is present here, so the round trip covers them all. The quotes and
// backslash in the file name and the tab ending the message need escaping, and the _cp texts must
// be converted to UTF-8.
JournalEntry sample_entry() {
    JournalEntry e{};
    e.time = "2026-03-01T22:05:09+01:00";
    e.duration_s = 12.34;
    e.via = "command";
    e.command = "send";
    e.file = "LÖN \"mars\"\\x.DAT"_cp;
    e.service = "LBI";
    e.kind = "X";
    e.attempt = 2;
    e.records_sent = 6;
    e.records_received = 0;
    e.amount_shown = true;
    e.amount = 2635.5;
    e.seal = "00259000590100000032D171 ";
    e.bank_count = 12;
    e.letters = 13;
    e.nothing_waiting = false;
    e.warnings = {"Varning! Rad 2 har 79 tecken, postlängden är 80."_cp, "Varning!"};
    e.result = 401;
    e.message = "Uppkoppling meddelar: Upptaget!\t"_cp;
    return e;
}

TEST(Journal, AnEntryIsOneJsonLineInUtf8ThatReadsBack) {
    const std::string line = journal_line(sample_entry());
    ASSERT_EQ(line.back(), '\n');
    // Entries are read back line by line, so a raw newline inside one, say between two warnings,
    // would split it in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    Fields fields;
    ASSERT_TRUE(journal_parse_line(line.substr(0, line.size() - 1), &fields)) << line;
    // The parser hands back each value as text, whatever its JSON type: false becomes "false", and
    // a list becomes its strings joined by newlines. The duration keeps one decimal (12.34 gives
    // 12.3) and the amount two (2635.5 gives 2635.50). These literals lack _cp because the line is
    // already UTF-8.
    const Fields expected = {
        {"time", "2026-03-01T22:05:09+01:00"},
        {"duration_s", "12.3"},
        {"via", "command"},
        {"command", "send"},
        {"file", "LÖN \"mars\"\\x.DAT"},
        {"service", "LBI"},
        {"kind", "X"},
        {"attempt", "2"},
        {"records_sent", "6"},
        {"records_received", "0"},
        {"amount", "2635.50"},
        {"seal", "00259000590100000032D171 "},
        {"bank_count", "12"},
        {"letters", "13"},
        {"nothing_waiting", "false"},
        {"warnings", "Varning! Rad 2 har 79 tecken, postlängden är 80.\nVarning!"},
        {"result", "401"},
        {"message", "Uppkoppling meddelar: Upptaget!\t"},
    };
    EXPECT_EQ(fields, expected);

    // Each of these settings means "no value". The amount itself is still 2635.5, so amount_shown
    // alone must decide. The raw line is searched because null reads back as an empty text and
    // could not be told from "".
    JournalEntry none = sample_entry();
    none.amount_shown = false;
    none.seal = "";
    none.bank_count = -1;
    none.warnings.clear();
    const std::string plain = journal_line(none);
    for (const char* field :
         {"\"amount\":null", "\"seal\":null", "\"bank_count\":null", "\"warnings\":[]"}) {
        EXPECT_NE(plain.find(field), std::string::npos) << field;
    }
}

TEST(Journal, TimesCarryTheirUtcOffset) {
    const char* saved = std::getenv("TZ");
    // Copied at once, since the setenv calls below may overwrite the text that getenv points to.
    const std::string saved_zone = saved ? saved : "";
    struct Case {
        const char* zone;
        const char* time;
    };
    // One instant in three zones. The sign in TZ is the reverse of the one in the offset: CET-1
    // lies an hour east of UTC, so 21:05 becomes 22:05+01:00, while 3:30 lies west and gives
    // 17:35-03:30. The last row also covers an offset that is not a whole hour.
    const Case cases[] = {
        {"UTC0", "2026-03-01T21:05:09+00:00"},
        {"CET-1", "2026-03-01T22:05:09+01:00"},
        {"<-0330>3:30", "2026-03-01T17:35:09-03:30"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        // A changed TZ is sure to take effect only once tzset has read it again.
        tzset();
        // The argument is in microseconds. The added 999999 shows that the fraction is cut off:
        // rounding would give second 10 instead of 09.
        EXPECT_EQ(iso8601_local(1772399109LL * 1000000 + 999999), c.time) << c.zone;
    }
    // The zone belongs to the whole process, so later tests would inherit the last case. A
    // variable that was not set is removed, because an empty TZ is a setting of its own.
    if (saved) {
        setenv("TZ", saved_zone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Journal, ReadingPassesOverATornLastLineAndCountsDamagedOnes) {
    const std::string a = journal_line(sample_entry());
    struct Case {
        std::string text;
        std::size_t entries;
        int skipped;
    };
    // The newline tells a torn line from a damaged one. The 40 characters of the second row have
    // none and are passed over without being counted, while a bad last line that does end in a
    // newline, as in the "trailing" row, counts as skipped.
    const Case cases[] = {
        {a + a, 2, 0},
        {a + a.substr(0, 40), 1, 0},     // a crash in the middle of the last write
        {a + "{\"time\":\n" + a, 2, 1},  // damaged inside: counted
        {a + "\n" + a, 2, 0},            // an empty line is nothing
        {a + "{\"a\":1} trailing\n", 1, 1},
        {a + "[1,2]\n{\"a\":\"\\q\"}\n", 1, 2},
        {a + "{\"a\":[\"x\",1]}\n{\"a\":[\"x\"\n", 1, 2},  // lists hold strings only
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no count can have, so a reader that never sets it fails the rows
        // expecting 0.
        int skipped = -1;
        EXPECT_EQ(journal_entries(c.text, &skipped).size(), c.entries) << c.text;
        EXPECT_EQ(skipped, c.skipped) << c.text;
    }
}

// Nothing was waiting when a fetch or mailbox fetch ended well and stored nothing; a send,
// a failure and a check never count as that.
TEST(Journal, NothingWaitingIsAFetchOrMailThatStoredNothing) {
    // The first fetch row and the first mail row are the true ones, and each false row of those
    // commands changes one value: something stored, or an error. Send and check have the same
    // zeros as a true row, so only the command can make them false.
    const struct {
        TransferCommand command;
        std::uint32_t received;
        std::uint32_t letters;
        ErrorCode error;
        bool nothing;
    } cases[] = {
        {TransferCommand::fetch, 0, 0, ERROR_NONE, true},
        {TransferCommand::fetch, 2, 0, ERROR_NONE, false},
        {TransferCommand::fetch, 0, 0, ERROR_DIAL_BUSY, false},
        {TransferCommand::mail, 0, 0, ERROR_NONE, true},
        {TransferCommand::mail, 0, 3, ERROR_NONE, false},
        {TransferCommand::mail, 0, 0, ERROR_LOGOFF, false},
        {TransferCommand::send, 0, 0, ERROR_NONE, false},
        {TransferCommand::check, 0, 0, ERROR_NONE, false},
    };
    for (const auto& c : cases) {
        Transfer t;
        t.command = c.command;
        t.outcome.records_received = c.received;
        t.outcome.letters = c.letters;
        t.outcome.error = c.error;
        EXPECT_EQ(transfer_found_nothing(t), c.nothing)
            << static_cast<int>(c.command) << " " << c.received << " " << c.letters;
    }
}

// The jobs stand in for the links: they report as the real ones would.
struct {
    // Read by reporting_send alone; the fetch and mailbox jobs succeed whatever stands here.
    int result = 0;
    ErrorCode error = ERROR_NONE;
} job;

// Passed to report_amount_total in place of a function that stores the report. It only counts a
// letter, which is where the "letters" value 1 of the first send comes from.
int store_nothing(Transfer& t, const char*, const char*, int, int) {
    ++t.outcome.letters;
    return 0;
}

int reporting_send(Transfer& t, const char*) {
    t.scan.amount = 1240.0;
    report_amount_total(t, store_nothing);
    t.outcome.records_sent = 4;
    t.outcome.bank_count = 2;
    // A job reports failure in two parts: the return value says that it failed and error_code says
    // why. The code is set only on failure, so a good send leaves error_code alone.
    if (job.result != 0) error_code = job.error;
    return job.result;
}

int reporting_fetch(Transfer& t, const char*) {
    t.outcome.records_received = 7;
    // Set here but not by reporting_mailbox, whose entry therefore has no bank_count, read back as
    // an empty text.
    t.outcome.bank_count = 7;
    transfer_warn(t, "Varning! Saknas eller felaktig avstämningsinformation."_cp);
    return 0;
}

int reporting_mailbox(Transfer& t, const char*) {
    t.outcome.letters = 3;
    return 0;
}

// Both columns hold the same job, so the entry does not depend on which of the two is picked for a
// transfer.
const TransferJobRow REPORTING_JOBS[TRANSFER_JOB_ROWS] = {
    {CMD_SEND, reporting_send, reporting_send},
    {CMD_FETCH, reporting_fetch, reporting_fetch},
    {CMD_FETCH_MAIL, reporting_mailbox, reporting_mailbox},
};

// Outside the fixture because the lambda that fills it captures nothing. It outlives each test, as
// job does, so SetUp has to reset both.
std::vector<std::string> reported;

class JournaledTransfers : public forms_test::HomeScreenTest {
protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        // One file to send and one to fetch. NONE.DAT is left out on purpose: the test below uses
        // it for a send that fails before its job.
        home_.write("sandrova.par", "FAKTURA.DAT BGI 80 S B\r\nRETUR.DAT LBR 80 R B\r\n");
        home_.write("sandrova.sig", "");
        reported.clear();
        job = {};
        // A word that occurs nowhere else in the test data, so finding it in the journal can only
        // mean that the password was written there.
        std::strcpy(request_.password, "HEMLIG");
    }
    void TearDown() override { HomeScreenTest::TearDown(); }
    // Runs `command` as the command line starts a transfer.
    int journaled(TransferCommand command) const {
        // A new Transfer for each command keeps the counts of one out of the next: the fetch that
        // follows a send of 4 records must show records_sent 0.
        Transfer transfer = transfer_start(command, "command", program_session.home_directory);
        transfer.request = request_;
        transfer.jobs = REPORTING_JOBS;
        transfer.report = [](const char* text) { reported.push_back(text); };
        return journaled_transfer(transfer);
    }
    void file_name(const char* name) {
        // The name is padded with blanks and gets no terminating null, so it must fit in
        // TRANSFER_FILE_NAME_LENGTH. Without the padding, RETUR.DAT written over FAKTURA.DAT would
        // leave RETUR.DATAT.
        std::memset(request_.file_name, ' ', TRANSFER_FILE_NAME_LENGTH);
        std::memcpy(request_.file_name, name, std::strlen(name));
    }
    TransferRequest request_;  // what the command line gives each transfer
    std::vector<Fields> entries() const {
        int skipped = 0;
        std::vector<Fields> all;
        for (const auto& e : journal_entries(home_.read(JOURNAL_FILE), &skipped)) all.push_back(e);
        // Checked here so that each test reading the journal also proves that no line in it is
        // damaged.
        EXPECT_EQ(skipped, 0);
        return all;
    }
};

TEST_F(JournaledTransfers, EveryCommandAppendsItsLineWithWhatItsJobReported) {
    file_name("FAKTURA.DAT");
    EXPECT_EQ(journaled(TransferCommand::send), 0);
    file_name("RETUR.DAT");
    EXPECT_EQ(journaled(TransferCommand::fetch), 0);
    // request_ still names RETUR.DAT from the fetch, yet the entry must show the service DIS and
    // not that file's LBR.
    EXPECT_EQ(journaled(TransferCommand::mail), 0);
    file_name("NONE.DAT");  // no processing information: fails before any job
    EXPECT_EQ(journaled(TransferCommand::send), -1);
    job = {-1, ERROR_DIAL_NO_CARRIER};
    file_name("FAKTURA.DAT");
    EXPECT_EQ(journaled(TransferCommand::send), -1);

    const std::vector<Fields> e = entries();
    // The loop below uses the same index for both lists, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(e.size(), 5u);
    // Only the fields named in a row are compared. The result is the error's number, not the -1
    // that the call returned. In the fourth row, records_sent 0 proves that the job never ran,
    // since reporting_send would have set 4.
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
        {{"command", "send"},
         {"file", "FAKTURA.DAT"},
         {"service", "BGI"},
         {"records_sent", "4"},
         {"amount", "1240.00"},
         {"bank_count", "2"},
         {"letters", "1"},
         {"result", "0"}},
        {{"command", "fetch"},
         {"file", "RETUR.DAT"},
         {"records_received", "7"},
         {"records_sent", "0"},
         {"amount", ""},
         {"bank_count", "7"},
         {"warnings", "Varning! Saknas eller felaktig avstämningsinformation."},
         {"nothing_waiting", "false"},
         {"result", "0"}},
        {{"command", "mail"}, {"service", "DIS"}, {"letters", "3"}, {"bank_count", ""}},
        {{"command", "send"},
         {"records_sent", "0"},
         {"result", "101"},
         {"message", "Övervakningen meddelar: Saknas/felaktig behandlingsinformation!"}},
        {{"command", "send"},
         {"result", "404"},
         {"message", "Uppkoppling meddelar: Ingen bärvåg!"}},
    };
    for (std::size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].at("via"), "command");
        // A field missing from the line makes at() throw, so it fails the test instead of passing
        // as empty.
        for (const auto& [name, value] : expected[i]) EXPECT_EQ(e[i].at(name), value) << i << name;
    }
    // Only the owner may read or write the journal.
    EXPECT_EQ(home_.mode(JOURNAL_FILE), 0600u);
    EXPECT_EQ(home_.read(JOURNAL_FILE).find("HEMLIG"), std::string::npos);
    EXPECT_TRUE(reported.empty());
}

TEST_F(JournaledTransfers, AJournalThatCannotBeWrittenIsReportedAndChangesNothingElse) {
    ASSERT_EQ(mkdir(home_.file(JOURNAL_FILE).c_str(), 0700), 0);  // not even root appends here
    file_name("FAKTURA.DAT");
    EXPECT_EQ(journaled(TransferCommand::send), 0);
    job = {-1, ERROR_DIAL_BUSY};
    EXPECT_EQ(journaled(TransferCommand::send), -1);
    EXPECT_EQ(error_code, ERROR_DIAL_BUSY);  // the transfer's own failure, not the journal's
    // One report for each transfer, the good one and the failed one alike.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "Journalen kan ej skrivas (journal.jsonl): Is a directory"_cp);
}

}  // namespace
