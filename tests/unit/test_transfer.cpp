// The transfer commands: what they check before a job, which job of which link they hand
// over to, and the error codes of their failures.
#include <cstring>
#include <string>
#include <vector>

#include "config/procinfo.h"
#include "core/transfer.h"
#include "data/seal_key_check.h"
#include "test_forms_support.h"
#include "ui/commands.h"
#include "ui/forms.h"

using namespace screen_test;
using namespace forms_test;

namespace {

// What the stand-in jobs were asked to do.
struct JobCall {
    std::string job;
    std::string file_name;
};

struct {
    std::vector<JobCall> calls;
    int result = 0;
    ErrorCode error = ERROR_NONE;
} jobs;

template <const char* NAME>
int stand_in(Transfer&, const char* file_name) {
    jobs.calls.push_back({NAME, file_name});
    if (jobs.result != 0) error_code = jobs.error;
    return jobs.result;
}

constexpr char ASYNC_SEND[] = "async_send", SYNC_SEND[] = "sync_send";
constexpr char ASYNC_FETCH[] = "async_fetch", SYNC_FETCH[] = "sync_fetch";
constexpr char ASYNC_MAILBOX[] = "async_mailbox", SYNC_MAILBOX[] = "sync_mailbox";

const TransferJobRow STAND_INS[TRANSFER_JOB_ROWS] = {
    {CMD_SEND, stand_in<ASYNC_SEND>, stand_in<SYNC_SEND>},
    {CMD_FETCH, stand_in<ASYNC_FETCH>, stand_in<SYNC_FETCH>},
    {CMD_FETCH_MAIL, stand_in<ASYNC_MAILBOX>, stand_in<SYNC_MAILBOX>},
};

constexpr const char* PROCESSING_INFO =
    "BETAL.DAT LBI 80 S B\r\n"
    "SIGN.DAT LBI 80 S S 5012345678\r\n"
    "RETUR.DAT LBR 120 R B\r\n"
    "RSIGN.DAT LBR 80 R X\r\n"
    "ODD.DAT LBI 80 Q B\r\n"
    "BROKEN.DAT BRK 80 S B\r\n";
constexpr const char* SEAL_PARAMETERS =
    "APPL=LBI\r\n\"99\"[SIGILL 12]\r\nTYP=1,1,2,__,01,__,01\r\n01,3,10,0,0,0,S\r\n"
    "APPL=BRK\r\n\"X\"\r\nnot a record type line\r\n";

constexpr const char* STORED_KEY = "123456789012345678901234567890";

class TransferCommandTest : public HomeScreenTest {
protected:
    Transfer transfer;  // as the command makes it

    void SetUp() override {
        HomeScreenTest::SetUp();
        home_.write("sandrova.par", PROCESSING_INFO);
        home_.write("sandrova.sig", SEAL_PARAMETERS);
        transfer.jobs = STAND_INS;
        jobs.calls.clear();
        jobs.result = 0;
        processing_info_clear(&processing_info);
        std::strcpy(settings.sigillnyckel, STORED_KEY);
        std::strcpy(settings.sigilldatum, "93-12-31");  // today is 1990-03-15
    }
    void TearDown() override { HomeScreenTest::TearDown(); }
    void file_name(const char* name) {
        std::memset(transfer.request.file_name, ' ', TRANSFER_FILE_NAME_LENGTH);
        std::memcpy(transfer.request.file_name, name, std::strlen(name));
    }
    // The seal key's completion and check character, typed in the seal key window.
    static Keys typed_seal_key() {
        for (char c = '0'; c <= '9'; ++c) {
            if (check_digit_ok((std::string(STORED_KEY) + "54321" + c).c_str()) == 0) {
                return text("54321") + Keys{TAB, {static_cast<unsigned char>(c)}, ENTER, ENTER};
            }
        }
        return {};
    }
};

}  // namespace

namespace {

struct TransferCase {
    const char* name;
    int (*command)(Transfer&);
    const char* file_name;
    int result;
    int error;
    const char* job;  // the job run, "" for none
};

void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferCommands : public TransferCommandTest,
                         public ::testing::WithParamInterface<TransferCase> {};

}  // namespace

// No case here may show a window: the tests give no input.
TEST_P(TransferCommands, ChecksBeforeTheJob) {
    const TransferCase& c = GetParam();
    file_name(c.file_name);
    error_code = ERROR_NONE;
    EXPECT_EQ(c.command(transfer), c.result);
    EXPECT_EQ(error_code, c.error);
    const std::string expected = c.job;
    ASSERT_EQ(jobs.calls.size(), expected.empty() ? 0u : 1u);
    for (const JobCall& call : jobs.calls) EXPECT_EQ(call.job, expected);
}

const TransferCase COMMAND_CASES[] = {
    {"SendWithoutFileName", run_send, "   ", -1, 203, ""},
    {"FetchWithoutFileName", run_fetch, "", -1, 203, ""},
    {"SendOfAnUnknownFile", run_send, "OKAND.DAT", -1, 101, ""},
    {"SendOfAFileWithAMalformedSealSection", run_send, "BROKEN.DAT", -1, 101, ""},
    {"SendOfAReceivingFile", run_send, "RETUR.DAT", -1, 101, ""},
    {"SendOfAFileWithAnotherDirection", run_send, "ODD.DAT", -1, 101, ""},
    {"FetchOfASendingFileWithoutPrompt", run_fetch, "SIGN.DAT", -1, 101, ""},
    {"SendWithAnUnsealedKind", run_send, "/data/betal.dat", 0, 0, "async_send"},
    {"FetchOfAReceivingFile", run_fetch, "retur.dat", 0, 0, "async_fetch"},
    {"SealedFetchNeverAsksForTheKey", run_fetch, "RSIGN.DAT", 0, 0, "async_fetch"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TransferCommands, ::testing::ValuesIn(COMMAND_CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(TransferCommandTest, MissingProcessingInformationOrSealParameterFile) {
    file_name("BETAL.DAT");
    std::remove(home_.file("sandrova.sig").c_str());
    EXPECT_EQ(run_send(transfer), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    std::remove(home_.file("sandrova.par").c_str());
    error_code = ERROR_NONE;
    EXPECT_EQ(run_fetch(transfer), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    EXPECT_TRUE(jobs.calls.empty());
}

TEST_F(TransferCommandTest, FileNameCutToItsFirstWordAndHandedToTheJob) {
    file_name("  /data/BETAL.DAT  old copy");
    EXPECT_EQ(run_send(transfer), 0);
    ASSERT_EQ(jobs.calls.size(), 1u);
    EXPECT_EQ(jobs.calls[0].file_name, "/data/BETAL.DAT");
    EXPECT_STREQ(processing_info.serviceCode, "LBI");
}

TEST_F(TransferCommandTest, JobFailureIsPassedOnUnchanged) {
    jobs.result = -1;
    jobs.error = ERROR_DIAL_NO_ANSWER;
    file_name("RETUR.DAT");
    EXPECT_EQ(run_fetch(transfer), -1);
    EXPECT_EQ(error_code, ERROR_DIAL_NO_ANSWER);
}

TEST_F(TransferCommandTest, ModemTypeChoosesTheLink) {
    struct {
        const char* modemtyp;
        bool synchronous;
    } const cases[] = {
        {"Synkron_Uppringning       ", true},
        {"SYNKRON_UPPRINGNING", true},
        {"synkr", true},
        {"Synk", false},
        {"", false},
        {"                          ", false},
        {"DATEX", false},
        {"Hayes_standard_AT", false},
    };
    for (const auto& c : cases) {
        std::strcpy(settings.modemtyp, c.modemtyp);
        EXPECT_EQ(is_synchronous_link(), c.synchronous) << c.modemtyp;
        jobs.calls.clear();
        file_name("BETAL.DAT");
        run_send(transfer);
        file_name("RETUR.DAT");
        run_fetch(transfer);
        run_fetch_mail(transfer);
        ASSERT_EQ(jobs.calls.size(), 3u);
        const char* prefix = c.synchronous ? "sync_" : "async_";
        for (const JobCall& call : jobs.calls) EXPECT_EQ(call.job.rfind(prefix, 0), 0u) << call.job;
    }
}

TEST_F(TransferCommandTest, FetchMailKeepsWhatTheLastTransferLoaded) {
    // Right after the start: an all-zero ProcessingInfo but for the direction.
    file_name("");
    EXPECT_EQ(run_fetch_mail(transfer), 0);
    EXPECT_STREQ(processing_info.directionLetter, "R");
    EXPECT_STREQ(processing_info.serviceCode, "");
    // After a send the loaded entry stays; only the direction changes.
    file_name("BETAL.DAT");
    ASSERT_EQ(run_send(transfer), 0);
    file_name("");
    EXPECT_EQ(run_fetch_mail(transfer), 0);
    EXPECT_STREQ(processing_info.directionLetter, "R");
    EXPECT_STREQ(processing_info.serviceCode, "LBI");
    EXPECT_EQ(processing_info.recordLength, 80);
    ASSERT_EQ(jobs.calls.size(), 3u);
    EXPECT_EQ(jobs.calls[2].job, "async_mailbox");
}

TEST_F(TransferCommandTest, SealDatePassedGivesErrorBeforeAnyWindow) {
    file_name("SIGN.DAT");
    std::strcpy(settings.sigilldatum, "90-03-14");
    EXPECT_EQ(run_send(transfer), -1);
    EXPECT_EQ(error_code, ERROR_SEAL_EXPIRED);
    EXPECT_TRUE(jobs.calls.empty());
}

TEST_F(TransferCommandTest, SealedSendAsksForTheKey) {
    file_name("SIGN.DAT");
    run_script({typed_seal_key()});
    EXPECT_EQ(run_send(transfer), 0);
    ASSERT_EQ(jobs.calls.size(), 1u);
    EXPECT_EQ(jobs.calls[0].job, "async_send");
    EXPECT_STREQ(transfer.seal_key.completion, "54321");

    run_script({{ESC}});
    EXPECT_EQ(run_send(transfer), -1);
    EXPECT_EQ(error_code, ERROR_SCREEN_CANCELLED);
    EXPECT_EQ(jobs.calls.size(), 1u);
}

TEST_F(TransferCommandTest, ReceivingSealedEntryFailsOnlyAfterThePrompt) {
    file_name("RSIGN.DAT");
    run_script({typed_seal_key()});
    EXPECT_EQ(run_send(transfer), -1);
    EXPECT_EQ(error_code, ERROR_PROCESSING_INFO);
    EXPECT_EQ(waits().size(), 1u);  // the seal key window was shown first
    EXPECT_TRUE(jobs.calls.empty());
}
