// The synchronous jobs end to end through sync.bat, with fake3780 as the external
// program, and the evaluation of the lines of message.tmp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "data/record_files.h"
#include "data/scanner.h"
#include "job_faults.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "sync/sync_jobs.h"
#include "test_sync_home.h"

namespace {

using namespace sync_test;

const std::string WARNING = "Varning! Saknas eller felaktig avstämningsinformation."_cp;

class SyncJobs : public SyncHome {
protected:
    void SetUp() override {
        SyncHome::SetUp();
        const std::string fake = fake3780_path();
        if (fake.empty()) FAIL() << "fake3780 is not built beside the tests";
        std::filesystem::create_symlink(fake, set_sync_settings("fake3780"));
        set_field(settings.modemtyp, "Synkron_Uppringning");
        set_field(settings.telefonnummer, "08-123 456");
        set_field(settings.kundidentitet, "KUND01");
        set_field(transfer_.request.password, "HEMLIG");
        std::strcpy(transfer_.request.reporting_date, "931231");
        set_field(transfer_.request.refetch_choice, "Nej");

        processing_info_clear(&processing_info);
        std::strcpy(processing_info.serviceCode, "ABC");
        processing_info.recordLength = 80;
        std::strcpy(processing_info.directionLetter, "S");
        std::strcpy(processing_info.kindLetter, "A");
        std::memset(processing_info.serviceParameter, ' ', 10);

        saved_comspec_ = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
        unsetenv("COMSPEC");
        setenv("FAKE3780_SCENARIO", home_.file("scenario").c_str(), 1);
        setenv("FAKE3780_LOG", home_.file("fake3780.log").c_str(), 1);
        std::filesystem::create_directory(home_.file("sent"));
        scenario("capture " + home_.path + "sent\n");
    }
    void TearDown() override {
        if (!saved_comspec_.empty()) setenv("COMSPEC", saved_comspec_.c_str(), 1);
        unsetenv("FAKE3780_SCENARIO");
        unsetenv("FAKE3780_LOG");
        SyncHome::TearDown();
    }

    void scenario(const std::string& lines) const { home_.write("scenario", lines); }

    // The .tmp files left in the home directory.
    std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
        }
        return names;
    }

    // The lines of a mailbox file after its header line.
    std::vector<std::string> mailbox_lines(const std::string& name) const {
        std::vector<std::string> lines;
        const std::string text = home_.read(name);
        std::size_t at = text.find("\r\n");
        while (at != std::string::npos && at + 2 < text.size()) {
            const std::size_t end = text.find("\r\n", at + 2);
            lines.push_back(text.substr(at + 2, end - at - 2));
            at = end;
        }
        return lines;
    }

    std::string saved_comspec_;
};

TEST_F(SyncJobs, SendTransmitsTheFileBetweenItsRecordsAndReportsTheAnswer) {
    const std::string data = record80("RAD 1") + "\r\n" + record80("RAD 2") + "\r\n";
    home_.write("data.dat", data);
    scenario("capture " + home_.path + "sent\nmessage %0010000000\nmessage %004Tack f|r filen\n" +
             "message %022" + "0000001\n");
    typed_keys().push_back('x');  // the connection is up
    ASSERT_EQ(sync_send(transfer_, home_.file("data.dat").c_str()), 0) << error_code;

    EXPECT_EQ(home_.read("sent/01-logon.tmp").substr(0, 24), "%001KUND01    HEMLIG0ABC");
    EXPECT_EQ(home_.read("sent/01-logon.tmp").size(), 82u);
    const std::string sendfile = home_.read("sent/02-sendfile.tmp");
    ASSERT_EQ(sendfile.size(), 6 * 82u);
    EXPECT_EQ(sendfile.substr(0, 4), "%020");
    EXPECT_EQ(sendfile.substr(31, 7), "0000002");
    EXPECT_EQ(sendfile.substr(82, 2 * 82), data);
    EXPECT_EQ(sendfile.substr(3 * 82, 11), "%0220000002");
    EXPECT_EQ(sendfile.substr(4 * 82, 11), "%0020000002");
    EXPECT_EQ(sendfile.substr(5 * 82, 24), "%001KUND01    HEMLIG1DIS");
    EXPECT_EQ(home_.read("sent/03-logoff.tmp"), record80("%003") + "\r\n");

    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp,
                                        "2 poster har överförts till Betalverk !"_cp,
                                        "1 post(er) har överförts till Brevlådan !"_cp}));
    EXPECT_EQ(mailbox_lines("brev.001"), std::vector<std::string>{"Tack för filen"_cp});
    EXPECT_EQ(message_line(), "Synkron programvara är initierad. Vg. vänta ...."_cp);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_TRUE(home_.exists("sync.bat"));
    EXPECT_TRUE(home_.exists("CMDP.IN"));
    EXPECT_NE(home_.read("synctran.log").find("fake3780: exit 0"), std::string::npos);
}

TEST_F(SyncJobs, FetchCopiesTheReceivedFileWithoutTheControlRecords) {
    std::strcpy(processing_info.directionLetter, "R");
    const std::string data = record80("RAD 1") + "\r\n" + record80("RAD 2") + "\r\n";
    home_.write("received", record80("%001") + "\r\n" + data + record80("%0220000002") + "\r\n");
    scenario("file rcvfile.tmp " + home_.path + "received\nmessage %0220000000\n");
    home_.write("fetched.dat", "old");
    typed_keys().push_back('J');  // replace it
    typed_keys().push_back('x');
    ASSERT_EQ(sync_fetch(transfer_, home_.file("fetched.dat").c_str()), 0) << error_code;
    EXPECT_EQ(home_.read("fetched.dat"), data);
    EXPECT_EQ(message_line(), "Hämtad fil konverteras. Vg. vänta ...."_cp);
    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp,
                                        "2 poster har överförts från Betalverk !"_cp,
                                        "0 post(er) har överförts till Brevlådan !"_cp}));
    EXPECT_TRUE(temp_files().empty());
    const std::string log = home_.read("fake3780.log");
    EXPECT_NE(log.find("transmit " + home_.path + "logon.tmp 82 bytes"), std::string::npos);
    EXPECT_NE(log.find("transmit " + home_.path + "logondis.tmp 82 bytes"), std::string::npos);
}

TEST_F(SyncJobs, FetchTakesRecordsOfUpTo256Characters) {
    std::strcpy(processing_info.directionLetter, "R");
    processing_info.recordLength = 256;
    const std::string record(256, 'D');
    const std::string data = record + "\r\n" + record + "\r\n";
    home_.write("received", data + record80("%0220000002") + "\r\n");
    scenario("file rcvfile.tmp " + home_.path + "received\nmessage %0220000000\n");
    typed_keys().push_back('x');
    ASSERT_EQ(sync_fetch(transfer_, home_.file("fetched.dat").c_str()), 0) << error_code;
    EXPECT_EQ(home_.read("fetched.dat"), data);
    EXPECT_EQ(transfer_.outcome.records_received, 2u);

    processing_info.recordLength = 257;
    EXPECT_EQ(sync_fetch(transfer_, home_.file("other.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    EXPECT_FALSE(home_.exists("other.dat"));
}

TEST_F(SyncJobs, FetchOntoAnExistingFileAnsweredNoLeavesItUntouched) {
    home_.write("fetched.dat", "old");
    home_.write("left.tmp", "");
    typed_keys().push_back('n');
    EXPECT_EQ(sync_fetch(transfer_, home_.file("fetched.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_FILE_EXISTS);
    EXPECT_EQ(home_.read("fetched.dat"), "old");
    EXPECT_TRUE(temp_files().empty());
    EXPECT_FALSE(home_.exists("fake3780.log"));
}

const std::string NOTHING_FETCHED = "Ingen fil har hämtats från Betalverk."_cp;

struct FetchCase {
    const char* scenario;
    int result;
    int16_t code;
};

TEST_F(SyncJobs, FetchThatBringsNothingOrFailsLeavesTheEarlierFile) {
    std::strcpy(processing_info.directionLetter, "R");
    const FetchCase cases[] = {
        {"message %0220000000\n", 0, 0},  // rcvfile.tmp written empty
        {"exit 3\n", -1, 603},
        {"omit rcvfile.tmp\n", -1, 303},
    };
    for (const FetchCase& c : cases) {
        home_.write("fetched.dat", "old file\r\n");
        clear_output_window();
        error_code = ERROR_NONE;
        scenario(c.scenario);
        typed_keys().push_back('J');
        typed_keys().push_back('x');
        EXPECT_EQ(sync_fetch(transfer_, home_.file("fetched.dat").c_str()), c.result) << c.scenario;
        EXPECT_EQ(error_code, c.code) << c.scenario;
        EXPECT_EQ(home_.read("fetched.dat"), "old file\r\n") << c.scenario;
        const std::vector<std::string> lines = output_lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), NOTHING_FETCHED), 1) << c.scenario;
        EXPECT_TRUE(temp_files().empty()) << c.scenario;
    }
}

TEST_F(SyncJobs, FetchedFileThatCannotBeKeptIsReportedAsDelivered) {
    std::strcpy(processing_info.directionLetter, "R");
    home_.write("received", record80("RAD 1") + "\r\n" + record80("%0220000001") + "\r\n");
    scenario("file rcvfile.tmp " + home_.path + "received\n");
    home_.write("fetched.dat", "old file\r\n");
    typed_keys().push_back('J');
    typed_keys().push_back('x');
    job_faults::FullDisk disk;
    job_faults::AtMessage full("Hämtad fil konverteras. Vg. vänta ...."_cp,
                               job_faults::FullDisk::fill);
    EXPECT_EQ(sync_fetch(transfer_, home_.file("fetched.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_DISK_WRITE);
    EXPECT_EQ(home_.read("fetched.dat"), "old file\r\n");
    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{
                  "Slå telefonnummer 08-123 456"_cp,
                  "Betalverk har levererat filen men den kan ej sparas. Hämta om den!"_cp}));
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(SyncJobs, MailboxStoresLettersAndReconciliationLines) {
    std::strcpy(processing_info.directionLetter, "R");
    transfer_.outcome.records_received = 5;  // as if counted already
    scenario(
        "message %004Brev rad 1\nmessage %004Brev rad 2\n"
        "message %005DIS931231 00000100000009\nmessage %0220000003\n");
    typed_keys().push_back('x');
    ASSERT_EQ(sync_mailbox(transfer_), 0) << error_code;
    EXPECT_EQ(mailbox_lines("brev.001"), (std::vector<std::string>{"Brev rad 1", "Brev rad 2"}));
    EXPECT_EQ(mailbox_lines("avst.001"),
              std::vector<std::string>{
                  "Datum: 931231   Tjänst: DIS   Sänt ant: 0000010   Mottaget ant: 0000009"_cp});
    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp, WARNING,
                                        "0 poster har överförts från Betalverk !"_cp,
                                        "3 post(er) har överförts till Brevlådan !"_cp}));
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(SyncJobs, EmptyAnswerFileIsASuccessWithoutLines) {
    typed_keys().push_back('x');
    ASSERT_EQ(sync_mailbox(transfer_), 0) << error_code;
    EXPECT_EQ(output_lines(), std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp});
}

TEST_F(SyncJobs, LogoffInTheAnswerStopsBeforeTheLinesAfterIt) {
    scenario("message %003\nmessage %004Brev\n");
    typed_keys().push_back('x');
    EXPECT_EQ(sync_mailbox(transfer_), -1);
    EXPECT_EQ(error_code, ERROR_LOGOFF);
    EXPECT_FALSE(home_.exists("brev.001"));
}

TEST_F(SyncJobs, LettersBeforeALogoffAreShownWithTheFailure) {
    scenario("message %004Felaktig kundidentitet eller l|senord.\nmessage %003\n");
    typed_keys().push_back('x');
    EXPECT_EQ(sync_mailbox(transfer_), -1);
    EXPECT_EQ(error_code, ERROR_LOGOFF);
    EXPECT_EQ(output_lines(),
              (std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp,
                                        "Felaktig kundidentitet eller lösenord."_cp}));
    EXPECT_EQ(mailbox_lines("brev.001"),
              std::vector<std::string>{"Felaktig kundidentitet eller lösenord."_cp});
}

struct StatusCase {
    const char* scenario;
    int16_t code;
};

TEST_F(SyncJobs, ExitStatusOfTheProgramBecomesItsErrorCode) {
    const StatusCase cases[] = {
        {"exit 1\n", 601},
        {"exit 11\n", 611},
        {"exit 12\n", 612},
        {"omit message.tmp\n", 308},  // no answer file
        {"message 004 no mark\n", 105},
    };
    for (const StatusCase& c : cases) {
        scenario(c.scenario);
        typed_keys().push_back('x');
        EXPECT_EQ(sync_mailbox(transfer_), -1) << c.scenario;
        EXPECT_EQ(error_code, c.code) << c.scenario;
        EXPECT_TRUE(temp_files().empty()) << c.scenario;
    }
}

struct StartCase {
    mode_t mode;  // of a file in the place of the program
    std::string line;
};

TEST_F(SyncJobs, ProgramThatCannotBeStartedIsNamedInTheOutputWindow) {
    const std::string program = program_dir_ + "/fake3780";
    // The PATH holds only the directory of the program tried: a fake3780 installed
    // elsewhere is not the one looked for.
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", program_dir_.c_str(), 1);
    const StartCase cases[] = {
        {0644, "Hittar ej programmet: fake3780"},
        {0755, "Kan ej starta programmet: " + program},
    };
    for (const StartCase& c : cases) {
        std::filesystem::remove(program);
        home_.write("plain", "not a program");
        std::filesystem::copy_file(home_.file("plain"), program);
        chmod(program.c_str(), c.mode);
        clear_output_window();
        typed_keys().push_back('x');
        EXPECT_EQ(sync_mailbox(transfer_), -1);
        EXPECT_EQ(error_code, ERROR_NO_SYNC_PROGRAM);
        EXPECT_EQ(output_lines(),
                  (std::vector<std::string>{"Slå telefonnummer 08-123 456"_cp, c.line}));
    }
    setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(SyncJobs, RelativeProgramPathIsTakenFromTheCurrentDirectory) {
    std::string current;
    ASSERT_EQ(dos_current_directory(&current), 0);
    ASSERT_EQ(chdir(home_.path.c_str()), 0);
    const std::string relative =
        "../" + std::filesystem::path(program_dir_).filename().string() + "/fake3780";
    set_field(settings.synkron_programvara, relative.c_str());
    scenario("message %0220000000\n");
    typed_keys().push_back('x');
    const int result = sync_mailbox(transfer_);
    ASSERT_EQ(chdir(current.c_str()), 0);
    EXPECT_EQ(result, 0) << error_code;
    EXPECT_NE(home_.read("sync.bat").find("\r\ncd " + program_dir_ + "\r\n"), std::string::npos)
        << home_.read("sync.bat");
}

TEST_F(SyncJobs, MissingProgramOrBadSettingsStopBeforeTheDialPrompt) {
    home_.write("data.dat", record80("RAD 1") + "\r\n");
    set_field(settings.synkron_kom_avsluta, "");
    EXPECT_EQ(sync_send(transfer_, home_.file("data.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    EXPECT_TRUE(temp_files().empty());
    set_field(settings.synkron_kom_avsluta, "X");
    std::filesystem::remove(program_dir_ + "/fake3780");
    EXPECT_EQ(sync_send(transfer_, home_.file("data.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_NO_SYNC_PROGRAM);
    EXPECT_TRUE(temp_files().empty());
    processing_info.recordLength = 0;
    EXPECT_EQ(sync_fetch(transfer_, home_.file("new.dat").c_str()), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    EXPECT_TRUE(output_lines().empty());  // nobody was asked to dial
}

TEST_F(SyncJobs, EscAtTheDialPromptLeavesTheBatchAndCommandFileButNoTempFile) {
    typed_keys().push_back(INPUT_ESC);
    EXPECT_EQ(sync_mailbox(transfer_), -1);
    EXPECT_EQ(error_code, ERROR_TRANSFER_CANCELLED);
    EXPECT_TRUE(home_.exists("sync.bat"));
    EXPECT_TRUE(home_.exists("CMDP.IN"));
    EXPECT_TRUE(temp_files().empty());
    EXPECT_FALSE(home_.exists("fake3780.log"));
}

TEST_F(SyncJobs, TestModeKeepsTheTempFiles) {
    program_session.temp_cleanup_enabled = false;
    typed_keys().push_back('x');
    ASSERT_EQ(sync_mailbox(transfer_), 0);
    EXPECT_EQ(temp_files().size(), 3u);  // logondis.tmp, logoff.tmp, message.tmp
}

// --- The lines of message.tmp one by one ---------------------------------------------------

class ResultLines : public SyncHome {
protected:
    void SetUp() override {
        SyncHome::SetUp();
        processing_info_clear(&processing_info);
        std::strcpy(processing_info.directionLetter, "S");
        std::strcpy(processing_info.kindLetter, "B");
        transfer_.scan.records = 12;
        transfer_.outcome.records_received = 7;
        transfer_.scan.amount = 122.45;
    }
    // The job the lines belong to: no letters of an earlier answer.
    SyncJob job_{transfer_};
    // The output window's lines, with a marker written after them so that an empty last
    // line counts.
    std::vector<std::string> lines_written() {
        write_output_line("END");
        auto lines = output_lines();
        lines.pop_back();
        clear_output_window();
        return lines;
    }
};

struct CodeCase {
    const char* line;
    int result;
    int16_t code;
};

TEST_F(ResultLines, CodesThatStopAndCodesThatGoOn) {
    const CodeCase cases[] = {
        {"%001", 0, 0},    {"%002", 0, 0},    {"%020xyz", 0, 0},  {"%003", -1, 111},
        {"%021", -1, 109}, {"%000", -1, 109}, {"%abc", -1, 109},  {"%", -1, 109},
        {"001", -1, 105},  {"", -1, 105},     {" %001", -1, 105},
    };
    for (const CodeCase& c : cases) {
        error_code = ERROR_NONE;
        EXPECT_EQ(evaluate_result_line(job_, c.line), c.result) << c.line;
        EXPECT_EQ(error_code, c.code) << c.line;
    }
    EXPECT_TRUE(lines_written().empty());
}

struct SummaryCase {
    const char* direction;
    const char* kind;
    std::vector<std::string> lines;
};

TEST_F(ResultLines, SummaryShowsTheAmountOnlyAfterASendOfKindBOrS) {
    const std::string sent = "12 poster har överförts till Betalverk !"_cp;
    const std::string received = "7 poster har överförts från Betalverk !"_cp;
    const std::string items = "3 post(er) har överförts till Brevlådan !"_cp;
    const std::string amount = "Totalt belopp i SEK som är överfört till Betalverk: 122.45"_cp;
    const SummaryCase cases[] = {
        {"S", "B", {sent, items, amount, ""}},
        {"s", "s", {sent, items, amount, ""}},
        {"S", "X", {sent, items}},
        {"S", "A", {sent, items}},
        {"R", "B", {received, items}},
    };
    for (const SummaryCase& c : cases) {
        clear_output_window();
        std::filesystem::remove(home_.file("avst.001"));
        std::strcpy(processing_info.directionLetter, c.direction);
        std::strcpy(processing_info.kindLetter, c.kind);
        EXPECT_EQ(evaluate_result_line(job_, "%0220000003\r\n"), 0);
        EXPECT_EQ(lines_written(), c.lines) << c.direction << c.kind;
        EXPECT_EQ(home_.exists("avst.001"), c.lines.size() == 4) << c.direction << c.kind;
    }
}

TEST_F(ResultLines, ReconciliationLineWarnsOnlyWhenTheCountsDiffer) {
    EXPECT_EQ(evaluate_result_line(job_, "%005ABC931231 00000100000010\r\n"), 0);
    EXPECT_TRUE(lines_written().empty());
    EXPECT_EQ(evaluate_result_line(job_, "%005ABC931231 00000100000009\r\n"), 0);
    EXPECT_EQ(lines_written(), std::vector<std::string>{WARNING});
    const std::string text = home_.read("avst.001");
    EXPECT_NE(text.find("Datum: 931231   Tjänst: ABC   Sänt ant: 0000010   Mottaget ant: "
                        "0000009\r\n"_cp),
              std::string::npos);
}

TEST_F(ResultLines, LetterLineIsConvertedAndStoredWithoutItsLineEnd) {
    ASSERT_EQ(evaluate_result_line(job_, "%004R[KSM\\RG]S r{ksm|rg}s\r\n"), 0);
    ASSERT_EQ(evaluate_result_line(job_, "%004"), 0);
    const std::string text = home_.read("brev.001");
    EXPECT_EQ(text.substr(text.find("\r\n") + 2), "RÄKSMÖRGÅS räksmörgås\r\n\r\n"_cp);
}

TEST_F(ResultLines, MailboxThatCannotBeWrittenGives300PlusItsStatus) {
    std::filesystem::create_directory(home_.file("sandrova.ndx"));
    EXPECT_EQ(evaluate_result_line(job_, "%004Brev"), -1);
    EXPECT_EQ(error_code, ERROR_DISK_OPEN);
}

}  // namespace
