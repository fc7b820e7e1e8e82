// The outgoing data file scanner: reading records in every mode, the phase checks, amounts,
// sealed fields, the placing of the seal, the synchronous layout and every failure.
#include "data/scanner.h"

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/seal_template.h"
#include "config/procinfo.h"
#include "data/conversion.h"
#include "data/scan_stream.h"
#include "data/seal.h"
#include "data_test_support.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "state/face.h"
#include "state/messages.h"
#include "state/settings.h"

namespace {

constexpr int L = 20;
const std::string SEAL_KEY = "0123456789ABCDEF stored part  typed";  // 30 + 5 characters

// The lines the scan writes to the output window.
std::vector<std::string>& written_lines() {
    static std::vector<std::string> lines;
    return lines;
}

int record_output_line(const char* text) {
    written_lines().emplace_back(text);
    return 0;
}

class Scanner : public data_test::HomeDirectory {
protected:
    void SetUp() override {
        HomeDirectory::SetUp();
        saved_face_ = &current_face();
        recording_face_ = *saved_face_;
        recording_face_.write_output_line = record_output_line;
        face_use(&recording_face_);
        written_lines().clear();
        settings_init_blank(&settings);
        std::memcpy(settings.modemtyp, "Hayes_standard_AT", 17);
        std::memcpy(settings.sigillnyckel, SEAL_KEY.data(), 30);
        std::memcpy(transfer.seal_key.completion, SEAL_KEY.data() + 30, 5);
        processing_info = ProcessingInfo{};
        mode("A");
        error_code = ERROR_NONE;
    }

    void TearDown() override {
        face_use(saved_face_);
        HomeDirectory::TearDown();
    }

    static void mode(const char* kind) { std::strcpy(processing_info.kindLetter, kind); }
    static SealParameters& params() { return processing_info.sealParameters; }

    // Scans data.dat with record length `length` into sandr1.tmp.
    int scan(const std::string& data, int length = L) {
        write_file("data.dat", data);
        return scan_outgoing_file(transfer, path("data.dat").c_str(), path("sandr1.tmp").c_str(),
                                  length);
    }
    std::string output() const { return read_file("sandr1.tmp"); }

    // A seal record template: "SIGILLPOST" at 0, seal value at 10 (8), seal code at 18 (2
    // characters, the two after the value), ID at 20... cut to the record length by the scan.
    static void seal_template(int record_length) {
        set_seal_template(&params(), "SIGILLPOST", 10, record_length >= 40 ? 18 : 8, 2);
    }

    // The seal text of the given fields under the test key, from a seal session of its own.
    static std::string expected_seal(const std::vector<std::string>& fields) {
        SealSession seal;
        std::string key = SEAL_KEY;
        EXPECT_EQ(seal_module(seal, SEAL_OPEN, SEAL_KEY_LENGTH, key.data()), SEAL_OK);
        for (std::string field : fields) {
            seal_module(seal, SEAL_DATA, static_cast<int>(field.size()), field.data());
        }
        char buffer[SEAL_TEXT_LENGTH + 1] = "xxxxxxx";
        seal_module(seal, SEAL_CLOSE, SEAL_MASK_LENGTH, buffer);
        return buffer;
    }

    const Face* saved_face_ = nullptr;
    Face recording_face_{};
};

std::string rec(const std::string& text, int length = L) {
    return text + std::string(length - text.size(), '.');
}

TEST_F(Scanner, CopiesRecordsWithoutLineEnds) {
    const std::string r1 = rec("first"), r2 = rec("second");
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"line end after every record", r1 + "\r\n" + r2 + "\r\n"},
        {"no line end after the last", r1 + "\r\n" + r2},
        {"Ctrl-Z after the last line end", r1 + "\r\n" + r2 + "\r\n\x1A"},
        {"lone line feeds", r1 + "\n" + r2 + "\n"},
        {"no line ends at all", r1 + r2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan(c.data), 0) << c.what;
        EXPECT_EQ(output(), r1 + r2) << c.what;
        EXPECT_EQ(transfer.scan.records, 2) << c.what;
    }
}

TEST_F(Scanner, CountsBeyondSixteenBits) {
    EXPECT_EQ(scan(std::string(70000, 'a'), 1), 0);
    EXPECT_EQ(transfer.scan.records, 70000u);
}

TEST_F(Scanner, ConvertsTheResultToTheSevenBitSet) {
    EXPECT_EQ(scan(rec("R\x84ksm\x94rg\x86s \x90\xA4") + "\r\n"), 0);
    EXPECT_EQ(output(), rec("R{ksm|rg}s @$"));
    EXPECT_FALSE(exists("konvfil.tmp"));
}

TEST_F(Scanner, OutOfPhaseRecordsAreRefused) {
    const std::string r = rec("record");
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty line", r + "\r\n\r\n" + r},
        {"empty line between lone line feeds", r + "\n\n" + r},
        {"logon record first", rec("%1xxx") + "\r\n"},
        {"logon record after a line end", r + "\r\n" + rec("%0xx") + "\r\n"},
        // Records two bytes short: the line end is read as data, and the next read starts
        // at the following record's "%".
        {"records shorter than the length", rec("short", L - 2) + "\r\n" + rec("%2") + "\r\n"},
    };
    for (const char* kind : {"A", "B", "S", "X"}) {
        mode(kind);
        for (const auto& c : cases) {
            error_code = ERROR_NONE;
            EXPECT_EQ(scan(c.data), -1) << c.what << " in " << kind;
            EXPECT_EQ(error_code, ERROR_OUT_OF_PHASE) << c.what << " in " << kind;
        }
    }
    // A record whose "%" is not followed by a digit is data.
    mode("A");
    EXPECT_EQ(scan(rec("%A") + "\r\n"), 0);
}

TEST_F(Scanner, EmptyFileFailsExceptInModeT) {
    for (const char* kind : {"A", "B", "S", "X", "x"}) {
        mode(kind);
        error_code = ERROR_NONE;
        write_file("stray.tmp", "x");
        EXPECT_EQ(scan(""), -1) << kind;
        EXPECT_EQ(error_code, ERROR_READ_DATA) << kind;
        EXPECT_FALSE(exists("sandr1.tmp")) << kind;
        EXPECT_FALSE(exists("stray.tmp")) << kind;  // temporary files removed
    }
    mode("T");
    EXPECT_EQ(scan(""), 0);
    EXPECT_EQ(output(), std::string(L, ' '));
    EXPECT_EQ(transfer.scan.records, 1);
}

TEST_F(Scanner, ModeTReadsFixedBlocks) {
    mode("t");
    const std::string block = rec("%5text\r\n") + rec("\r\n\r\nmore");
    EXPECT_EQ(scan(block), -1);  // "%" and a digit are refused in every mode
    const std::string blocks = rec("text\r\n") + rec("\r\n\r\nmore");
    EXPECT_EQ(scan(blocks), 0);
    EXPECT_EQ(output(), blocks + std::string(L, ' '));  // a whole last block: one more
    EXPECT_EQ(scan(rec("one") + "short\x1A"), 0);
    EXPECT_EQ(output(), rec("one") + "short" + std::string(L - 5, ' '));
    EXPECT_EQ(transfer.scan.records, 2);
}

TEST_F(Scanner, SynchronousRecordsBecomeLinesOf80) {
    std::memcpy(settings.modemtyp, "SYNKRON_Uppringning", 19);
    const std::string r = rec("sync record", 120);
    const std::string line2 = r.substr(80) + std::string(40, ' ');
    std::memcpy(settings.synkron_postseparator, "JA ", 3);
    EXPECT_EQ(scan(r + "\r\n" + r + "\r\n", 120), 0);
    EXPECT_EQ(output(), r.substr(0, 80) + "\r\n" + line2 + "\r\n" + r.substr(0, 80) + "\r\n" +
                            line2 + "\r\n");
    std::memcpy(settings.synkron_postseparator, "NEJ", 3);
    EXPECT_EQ(scan(r + "\r\n", 120), 0);
    EXPECT_EQ(output(), r.substr(0, 80) + line2);
}

TEST_F(Scanner, RecordLengthOutsideTheWindowIsRefusedFirst) {
    for (int length : {0, -1, 256}) {
        error_code = ERROR_NONE;
        EXPECT_EQ(scan_outgoing_file(transfer, path("missing").c_str(), path("sandr1.tmp").c_str(),
                                     length),
                  -1);
        EXPECT_EQ(error_code, ERROR_PROCESSING_INFO) << length;
        EXPECT_FALSE(exists("sandr1.tmp"));
    }
    EXPECT_EQ(scan(rec("x", 255) + "\r\n" + rec("y", 255), 255), 0);
    EXPECT_EQ(output(), rec("x", 255) + rec("y", 255));
}

TEST_F(Scanner, FilesThatAreNoRegularFileAreRefusedByNameBeforeTheyAreOpened) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // an open would block
    ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);  // a read would never end
    const std::pair<const char*, const char*> cases[] = {
        {"fifo", "a FIFO"}, {"dir", "a directory"}, {"zero", "a device"}};
    for (const auto& [name, what] : cases) {
        written_lines().clear();
        error_code = ERROR_NONE;
        EXPECT_EQ(scan_outgoing_file(transfer, path(name).c_str(), path("sandr1.tmp").c_str(), L),
                  -1);
        EXPECT_EQ(error_code, ERROR_OPEN_FILE) << name;
        EXPECT_EQ(written_lines(),
                  std::vector<std::string>{path(name) + ": not a regular file but " + what});
        EXPECT_FALSE(std::filesystem::exists(path("sandr1.tmp"))) << name;
    }
}

// The cancel key and the stop signals are looked at before every piece the scan reads, in
// the UTF-8 check and in the scan itself.
TEST_F(Scanner, ACancelEndsTheScanThroughItsCleanUp) {
    // The cancel comes at once (in the UTF-8 check), or once the scan writes sandr1.tmp.
    static std::string written;
    static bool at_once = false;
    written = path("sandr1.tmp");
    recording_face_.cancel_pending = [] { return at_once || std::filesystem::exists(written); };
    std::string data;
    for (int i = 0; i < 3000; ++i) data += rec("rad " + std::to_string(i)) + "\r\n";
    for (const bool once : {true, false}) {
        at_once = once;
        error_code = ERROR_NONE;
        EXPECT_EQ(scan(data), -1) << once;
        EXPECT_EQ(error_code, ERROR_TRANSFER_CANCELLED) << once;
        EXPECT_FALSE(std::filesystem::exists(written)) << once;
    }
}

TEST_F(Scanner, FilesThatCannotBeOpened) {
    EXPECT_EQ(scan_outgoing_file(transfer, path("missing").c_str(), path("sandr1.tmp").c_str(), L),
              -1);
    EXPECT_EQ(error_code, ERROR_OPEN_FILE);
    write_file("data.dat", rec("x"));
    error_code = ERROR_NONE;
    EXPECT_EQ(
        scan_outgoing_file(transfer, path("data.dat").c_str(), path("no/sandr1.tmp").c_str(), L),
        -1);
    EXPECT_EQ(error_code, ERROR_OPEN_FILE);
}

TEST_F(Scanner, WriteAndConversionFailures) {
    std::string big;
    for (int i = 0; i < 1000; ++i) big += rec("record") + "\r\n";
    mode("S");
    dos_install_fail_handler();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    write_file("data.dat", big);
    setrlimit(RLIMIT_FSIZE, &small);
    const int result =
        scan_outgoing_file(transfer, path("data.dat").c_str(), path("sandr1.tmp").c_str(), L);
    setrlimit(RLIMIT_FSIZE, &saved);
    dos_restore_fail_handler();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error_code, ERROR_WRITE_DATA);
    EXPECT_FALSE(exists("sandr1.tmp"));

    // The records are written in the 7-bit set as they go: no work file of a conversion is
    // made, so one in the way changes nothing.
    mode("A");
    std::filesystem::create_directory(path("konvfil.tmp"));
    EXPECT_EQ(scan(rec("x\x94")), 0);
    EXPECT_EQ(output(), rec("x|"));
    EXPECT_TRUE(std::filesystem::is_empty(path("konvfil.tmp")));
}

TEST_F(Scanner, AmountsInModeB) {
    mode("B");
    SealParameters& p = params();
    p.recordTypes[0] = {1, 1, 2, {"", "", "", ""}};
    p.fieldBlocks[0][0] = {"20", 5, 11, '0', 0, '0', 'B'};
    const std::string data = rec("10  9999999999") + "\r\n" + rec("20  0000012345") + "\r\n" +
                             rec("20  0000000100-") + "\r\n";
    EXPECT_EQ(scan(data), 0);
    EXPECT_DOUBLE_EQ(transfer.scan.amount, 122.45);
    EXPECT_EQ(transfer.scan.records, 3);
}

TEST_F(Scanner, ParsesAmountsTheStandardWay) {
    const struct {
        const char* field;
        double value;
    } cases[] = {
        {"  +12.50", 12.5},
        {"-7", -7},
        {"100-", -100},
        {"12ab34", 12},
        {"", 0},
        {"abc", 0},
        {" 1.5e3", 1.5},
        {".25", 0.25},
        {"0000012345678901234567", 12345678901234.0},
        // Runs of eight digits and what ends them.
        {"123456789012", 123456789012.0},
        {"12345678-", -12345678},
        {"1234:678", 1234},
        {"12345678.25", 12345678.25},
        {"1234567/9", 1234567},
        {"9999999999999999999", 1e19 - 1},
    };
    for (const auto& c : cases) {
        unsigned char window[SCAN_WINDOW_SIZE] = {};
        std::memcpy(window + 2, c.field, std::strlen(c.field));
        EXPECT_DOUBLE_EQ(parse_amount(window, 2, static_cast<int>(std::strlen(c.field))), c.value)
            << c.field;
    }
    unsigned char window[SCAN_WINDOW_SIZE];
    std::memset(window, '7', sizeof window);
    EXPECT_DOUBLE_EQ(parse_amount(window, SCAN_WINDOW_SIZE - 2, 10), 77);  // stops at the end
    EXPECT_DOUBLE_EQ(parse_amount(window, -3, 4), 0);
}

// Three record types: an opening record 10, payments 20 (field block 1) and a total 90
// (block 2, reached when a 90 follows a 20).
void payment_layout(SealParameters& p) {
    p.recordTypes[0] = {1, 1, 2, {"10", "20", "20", "20"}};
    p.recordTypes[1] = {2, 1, 2, {"20", "90", "", ""}};
    // Block 1: the payee (sealed) of every payment, its amount when column 19 is not "C"
    // (sealed and totalled), and a text field of another kind.
    p.fieldBlocks[0][0] = {"20", 3, 6, '0', 0, '0', 'S'};
    p.fieldBlocks[0][1] = {"20", 9, 10, 'C', 19, '0', 'X'};
    p.fieldBlocks[0][2] = {"2", 3, 4, '0', 0, '0', 'T'};
    p.fieldBlocks[1][0] = {"90", 3, 10, '0', 0, '0', 'B'};
}

TEST_F(Scanner, SealsAndTotalsTheFieldsOfEachRecordType) {
    payment_layout(params());
    seal_template(L);
    const std::string data = rec("10OPENING") + "\r\n" + rec("20payee10000001000") + "\r\n" +
                             rec("20PAYEE20000000250C") + "\r\n" + rec("9000000012") + "\r\n";
    const struct {
        const char* kind;
        std::vector<std::string> sealed;
        double total;
    } cases[] = {
        {"X", {"payee1", "0000001000", "PAYEE2"}, 10.12},
        {"S", {"payee1", "0000001000", "PAYEE2"}, 1000},
        {"B", {}, 10.12},
    };
    for (const auto& c : cases) {
        mode(c.kind);
        ASSERT_EQ(scan(data), 0) << c.kind;
        EXPECT_DOUBLE_EQ(transfer.scan.amount, c.total) << c.kind;
        if (c.sealed.empty()) {
            EXPECT_EQ(transfer.scan.records, 4);
            continue;
        }
        const std::string seal = expected_seal(c.sealed);
        EXPECT_EQ(transfer.scan.records, 5) << c.kind;
        EXPECT_EQ(output().substr(4 * L), "SIGILLPOST" + seal.substr(0, 10)) << c.kind;
    }
}

TEST_F(Scanner, ModeSWithoutSealedFieldsAppendsTheTestSeal) {
    mode("S");
    seal_template(80);
    EXPECT_EQ(scan(rec("data", 80) + "\r\n", 80), 0);
    const std::string seal_record = output().substr(80);
    EXPECT_EQ(seal_record.substr(0, 10), "SIGILLPOST");
    EXPECT_EQ(seal_record.substr(10, 18), "001234005678000000");
    EXPECT_EQ(transfer.scan.records, 2);
}

TEST_F(Scanner, AnExistingSealRecordIsKept) {
    mode("X");
    seal_template(L);
    const std::string data = rec("data") + "\r\n" + rec("SIGILLPOST") + "\r\n";
    EXPECT_EQ(scan(data), 0);
    EXPECT_EQ(output(), rec("data") + rec("SIGILLPOST"));
    EXPECT_EQ(transfer.scan.records, 2);
    // A first text said to be longer than its room is compared only as far as it goes.
    params().firstTextLength = 300;
    EXPECT_EQ(scan(data), 0);
    EXPECT_EQ(transfer.scan.records, 3);
}

TEST_F(Scanner, CapturedIdGoesIntoTheSealRecord) {
    mode("S");
    SealParameters& p = params();
    payment_layout(p);
    seal_template(40);
    p.idKind = '2';
    std::strcpy(p.idRecordType, "10");
    p.idOffset = 3;
    p.idLength = 7;
    p.idPosition = 32;
    const std::string data = rec("10CUST-01", 40) + "\r\n" + rec("20payee10000001000", 40);
    EXPECT_EQ(scan(data, 40), 0);
    const std::string seal = expected_seal({"payee1", "0000001000"});
    EXPECT_EQ(output().substr(80),
              "SIGILLPOST" + seal.substr(0, 20) + "  CUST-01" + std::string(1, ' '));
}

// The payment layout, with the seal going into the records of `type`.
SealParameters& seal_in_records_of(SealParameters& p, const char* type) {
    payment_layout(p);
    p.idKind = '1';
    std::strcpy(p.idRecordType, type);
    return p;
}

TEST_F(Scanner, SealInTheDataRecordOfTheIdType) {
    SealParameters& p = seal_in_records_of(params(), "90");
    seal_template(L);
    p.idOffset = 11;
    p.idLength = 6;
    const std::string head = rec("10OPENING") + "\r\n" + rec("20payee10000001000") + "\r\n";
    const std::string seal = expected_seal({"payee1", "0000001000"});
    for (const char* kind : {"S", "X"}) {
        mode(kind);
        ASSERT_EQ(scan(head + rec("9000000012      xx") + "\r\n"), 0) << kind;
        EXPECT_EQ(output().substr(2 * L), "9000000012" + seal.substr(0, 6) + "xx..") << kind;
        EXPECT_EQ(transfer.scan.records, 3) << kind;
        // A seal field that is not blank stays as it is; no seal record follows either way.
        ASSERT_EQ(scan(head + rec("9000000012  ab    xx") + "\r\n"), 0) << kind;
        EXPECT_EQ(output().substr(2 * L), rec("9000000012  ab    xx")) << kind;
        EXPECT_EQ(transfer.scan.records, 3) << kind;
    }
    // Mode B seals nothing, so its records of the ID type are records like any other.
    mode("B");
    ASSERT_EQ(scan(head + rec("9000000012      xx") + "\r\n"), 0);
    EXPECT_EQ(output().substr(2 * L), rec("9000000012      xx"));
    // Without its record, the seal record is appended with zero bytes for the ID.
    p.sealLength = 5;
    p.idPosition = 15;
    p.idLength = 3;
    mode("X");
    ASSERT_EQ(scan(head), 0);
    EXPECT_EQ(output().substr(2 * L),
              "SIGILLPOST" + seal.substr(0, 5) + std::string(3, '\0') + seal.substr(5, 2));
}

TEST_F(Scanner, SealFailuresCloseTheModule) {
    SealParameters& p = seal_in_records_of(params(), "20");
    seal_template(L);
    mode("X");
    // The first payment takes the seal; the sealed field of the second finds the module
    // closed.
    const std::string two = rec("20payee10000001000") + "\r\n" + rec("20payee20000001000");
    EXPECT_EQ(scan(two), -1);
    EXPECT_EQ(error_code, ERROR_SEAL_COMPUTE);
    EXPECT_FALSE(exists("sandr1.tmp"));

    // A second record of the ID type finds the module closed.
    std::strcpy(p.idRecordType, "90");
    const std::string two_totals =
        rec("20payee10000001000") + "\r\n" + rec("90") + "\r\n" + rec("90") + "\r\n";
    error_code = ERROR_NONE;
    EXPECT_EQ(scan(two_totals), -1);
    EXPECT_EQ(error_code, ERROR_SEAL_CLOSE);

    // An ID record before any sealed field: the close yields only the test seal.
    error_code = ERROR_NONE;
    EXPECT_EQ(scan(rec("90") + "\r\n"), -1);
    EXPECT_EQ(error_code, ERROR_SEAL_CLOSE);

    // The scan seals in a session of its own: one left open elsewhere does not disturb it.
    SealSession elsewhere;
    std::string key = SEAL_KEY;
    ASSERT_EQ(seal_module(elsewhere, SEAL_OPEN, SEAL_KEY_LENGTH, key.data()), SEAL_OK);
    error_code = ERROR_NONE;
    EXPECT_EQ(scan(rec("20payee10000001000") + "\r\n" + rec("90") + "\r\n"), 0);
    EXPECT_EQ(error_code, ERROR_NONE);
}

// A record written by a Linux editor: text in UTF-8, padded with "." to `length`
// characters.
std::string utf8_rec(const std::string& text, int length = L) {
    int characters = 0;
    for (const unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return text + std::string(length - characters, '.');
}

// UTF-8 text in code page 437.
std::string to_cp437(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
        out += static_cast<char>(cp437::from_unicode(
            static_cast<char32_t>(cp437::decode_utf8(utf8.data(), utf8.size(), i, &length))));
    }
    return out;
}

std::string seven_bit(std::string text) {
    to_7bit_bytes(text.data(), static_cast<int>(text.size()));
    return text;
}

const std::string UTF8_NOTICE = "Datafilen är i UTF-8 och konverteras till teckentabell 437."_cp;

std::vector<std::string> lines_of(std::initializer_list<std::string> lines) {
    return lines;
}

TEST_F(Scanner, Utf8SourcesAreReadAsCodePage437) {
    const std::string r1 = utf8_rec("Åkesson Östra"), r2 = utf8_rec("Räksmörgås ∞ é");
    const std::string sent = seven_bit(to_cp437(r1 + r2));
    const struct {
        const char* what;
        const char* kind;
        std::string data;
        std::string sent;
        bool notice;
    } cases[] = {
        {"UTF-8 with line ends", "A", r1 + "\r\n" + r2 + "\r\n", sent, true},
        {"UTF-8 in mode T", "T", r1 + r2, sent + std::string(L, ' '), true},
        {"UTF-8 after a byte order mark", "A", "\xEF\xBB\xBF" + r1 + "\n" + r2, sent, true},
        {"code page 437", "A", to_cp437(r1) + "\r\n" + to_cp437(r2) + "\r\n", sent, false},
        // A valid sequence beside a byte that UTF-8 does not allow: code page 437.
        {"not UTF-8 throughout", "A", rec("\xC3\xA5 \x94") + "\r\n", rec("$$ |"), false},
        {"ASCII only", "A", rec("plain") + "\r\n", rec("plain"), false},
    };
    for (const auto& c : cases) {
        mode(c.kind);
        written_lines().clear();
        EXPECT_EQ(scan(c.data), 0) << c.what;
        EXPECT_EQ(output(), c.sent) << c.what;
        EXPECT_EQ(read_file("data.dat"), c.data) << c.what;  // the user's file as it was
        EXPECT_EQ(written_lines(), c.notice ? lines_of({UTF8_NOTICE}) : lines_of({})) << c.what;
    }
}

TEST_F(Scanner, FieldsOfUtf8AndLinuxFilesAreReadWhereTheyStand) {
    mode("B");
    SealParameters& p = params();
    p.recordTypes[0] = {1, 1, 2, {"", "", "", ""}};
    p.fieldBlocks[0][0] = {"20", 13, 8, '0', 0, '0', 'B'};
    // A name of ten characters with Swedish letters before each amount.
    const std::vector<std::string> records = {utf8_rec("10Fakturor åäö"),
                                              utf8_rec("20Åkesson Ö00012400"),
                                              utf8_rec("20Östra Väg00100000")};
    std::string sent;
    for (const std::string& r : records) sent += seven_bit(to_cp437(r));
    const struct {
        const char* what;
        bool utf8;
        const char* line_end;
    } cases[] = {
        {"code page 437, CR LF", false, "\r\n"},
        {"code page 437, LF", false, "\n"},
        {"UTF-8, CR LF", true, "\r\n"},
        {"UTF-8, LF", true, "\n"},
    };
    for (const auto& c : cases) {
        std::string data;
        for (const std::string& r : records) data += (c.utf8 ? r : to_cp437(r)) + c.line_end;
        written_lines().clear();
        ASSERT_EQ(scan(data), 0) << c.what;
        EXPECT_DOUBLE_EQ(transfer.scan.amount, 1124.0) << c.what;
        EXPECT_EQ(transfer.scan.records, 3u) << c.what;
        EXPECT_EQ(output(), sent) << c.what;
        EXPECT_EQ(written_lines(), c.utf8 ? lines_of({UTF8_NOTICE}) : lines_of({})) << c.what;
    }
}

TEST_F(Scanner, Utf8CharacterCodePage437LacksRefusesTheSend) {
    std::string many_lines;
    for (int i = 0; i < 4000; ++i) many_lines += utf8_rec("åäö " + std::to_string(i)) + "\r\n";
    const struct {
        const char* what;
        std::string data;
        const char* message;
    } cases[] = {
        {"euro sign", utf8_rec("first") + "\r\n" + utf8_rec("pris 5 €") + "\r\n",
         "Rad 2: tecknet U+20AC finns inte i teckentabell 437."},
        {"the PC's shape of a line feed", utf8_rec("å ◙") + "\r\n",
         "Rad 1: tecknet U+25D9 finns inte i teckentabell 437."},
        {"after several reads of the file", many_lines + utf8_rec("☺"),
         "Rad 4001: tecknet U+263A finns inte i teckentabell 437."},
    };
    for (const char* kind : {"A", "T"}) {
        mode(kind);
        for (const auto& c : cases) {
            written_lines().clear();
            error_code = ERROR_NONE;
            EXPECT_EQ(scan(c.data), -1) << c.what << " in " << kind;
            EXPECT_EQ(error_code, ERROR_READ_DATA) << c.what << " in " << kind;
            EXPECT_EQ(written_lines(), lines_of({UTF8_NOTICE, c.message})) << c.what;
            EXPECT_FALSE(exists("sandr1.tmp")) << c.what;
            EXPECT_EQ(read_file("data.dat"), c.data) << c.what;
        }
    }
}

// The user's word for the encoding wins over the guess: code page 437 bytes that happen to
// be valid UTF-8 ("├Ñ" is C3 A5, "å" in UTF-8; auto takes one character for the two and the
// records slip) go byte for byte, and a file taken for UTF-8 that is none is refused at its
// first bad sequence.
TEST_F(Scanner, EncodingOfTheUserWinsOverTheGuess) {
    const std::string box = rec("\xC3\xA5 Kund");  // code page 437: "├Ñ Kund"
    const struct {
        const char* what;
        SourceEncoding encoding;
        std::string data;
        int result;
        std::string sent;
        std::vector<std::string> lines;
    } cases[] = {
        {"auto takes it for UTF-8",
         SOURCE_AUTO,
         box + "\r\n",
         0,
         seven_bit(to_cp437(utf8_rec("å Kund", L - 1)) + "\r"),
         {UTF8_NOTICE, "Varning! Rad 1 har 19 tecken, postlängden är 20."_cp}},
        {"cp437 byte for byte", SOURCE_CP437, box + "\r\n", 0, seven_bit(box), {}},
        {"utf-8 as auto",
         SOURCE_UTF8,
         utf8_rec("Åkesson") + "\r\n",
         0,
         seven_bit(to_cp437(utf8_rec("Åkesson"))),
         {UTF8_NOTICE}},
        {"utf-8 of a code page 437 file",
         SOURCE_UTF8,
         rec("R\x84ksm\x94rg\x86s") + "\r\n",
         -1,
         "",
         {UTF8_NOTICE, "Rad 1: ogiltig UTF-8-kod."_cp}},
    };
    for (const auto& c : cases) {
        written_lines().clear();
        error_code = ERROR_NONE;
        transfer = Transfer{};
        transfer.encoding = c.encoding;
        EXPECT_EQ(scan(c.data), c.result) << c.what;
        EXPECT_EQ(c.result == 0 ? output() : "", c.sent) << c.what;
        EXPECT_EQ(error_code, c.result == 0 ? ERROR_NONE : ERROR_READ_DATA) << c.what;
        EXPECT_EQ(written_lines(), c.lines) << c.what;
    }
}

TEST_F(Scanner, Utf8SequencesCutByTheReadsOfTheFile) {
    // Two- and three-byte sequences in every position across the pieces the file is read in.
    mode("T");
    std::string body;
    for (int i = 0; body.size() < 3 * SCAN_STREAM_BUFFER; ++i) {
        body += std::to_string(i) + (i % 2 ? "åä" : "∞ö");
    }
    for (std::size_t shift = 0; shift < 3; ++shift) {
        const std::string data = std::string(shift, 'x') + body;
        std::string expected = to_cp437(data);
        expected += std::string(L - expected.size() % L, ' ');
        ASSERT_EQ(scan(data), 0) << shift;
        ASSERT_EQ(output(), seven_bit(expected)) << shift;
    }
}

TEST_F(Scanner, LinesOfAnotherLengthAreSentWithAWarning) {
    const std::string r = rec("record");
    const auto warning = [](int line, int length) {
        return "Varning! Rad " + std::to_string(line) + " har " + std::to_string(length) +
               std::string(" tecken, postlängden är 20."_cp);
    };
    const struct {
        const char* what;
        const char* kind;
        std::string data;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {"every line of the record length", "A", r + "\r\n" + r + "\r\n", 0, {}},
        {"lone line feeds", "B", r + "\n" + r + "\n", 0, {}},
        {"no line ends at all", "A", r + r, 0, {}},
        {"Ctrl-Z after the last line", "A", r + "\r\n" + r + "\r\n\x1A", 0, {}},
        {"last line without its line end", "A", r + "\r\n" + r, 0, {}},
        {"a line one short",
         "A",
         r + "\r\n" + rec("short", L - 1) + "\r\n" + r + "\r\n",
         0,
         {warning(2, 19)}},
        {"a longer last line, whose rest the scan drops",
         "A",
         r + "\r\n" + rec("long", 25),
         0,
         {warning(2, 25)}},
        {"an empty line", "A", r + "\r\n\r\n" + r, -1, {warning(2, 0)}},
        {"lines of any length in mode T", "T", "ab\r\ncdef\n", 0, {}},
    };
    for (const auto& c : cases) {
        mode(c.kind);
        written_lines().clear();
        EXPECT_EQ(scan(c.data), c.result) << c.what;
        EXPECT_EQ(written_lines(), c.lines) << c.what;
    }
    // What was read is sent as it was read.
    mode("A");
    ASSERT_EQ(scan(r + "\r\n" + rec("short", L - 1) + "\r\n" + r + "\r\n"), 0);
    EXPECT_EQ(output(), r + rec("short", L - 1) + "\r" + r);
}

TEST_F(Scanner, WhatIsCountedIsWhatIsWritten) {
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "abc\n";
    const std::string with_ctrl_z = std::string(100, 'a') + "\x1A" + std::string(59, 'b');
    const struct {
        const char* what;
        const char* kind;
        int length;
        std::string data;
        unsigned records;
        std::string sent;
    } cases[] = {
        {"a Linux text file in mode T", "T", 80, lines, 2, lines + std::string(40, ' ')},
        {"a Ctrl-Z inside a block", "T", 80, with_ctrl_z, 3, with_ctrl_z + std::string(80, ' ')},
        {"a Ctrl-Z and a line feed inside a record", "A", L,
         rec("a\x1A"
             "b\nc") +
             "\r\n",
         1,
         rec("a\x1A"
             "b\nc")},
    };
    for (const auto& c : cases) {
        mode(c.kind);
        ASSERT_EQ(scan(c.data, c.length), 0) << c.what;
        EXPECT_EQ(transfer.scan.records, c.records) << c.what;
        EXPECT_EQ(output(), c.sent) << c.what;
        EXPECT_EQ(output().size(), c.records * static_cast<unsigned>(c.length)) << c.what;
    }
}

}  // namespace
