// Conversion between code page 437 and the 7-bit Swedish set, checked against glibc's
// iconv tables (IBM437 and ISO646-SE2) as an independent oracle, and the file conversions.
#include "data/conversion.h"

#include <iconv.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "data_test_support.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/stop_signals.h"

namespace {

// One byte through iconv, or -1 when the target set lacks it.
int iconv_byte(const char* from, const char* to, unsigned char byte) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* in_p = in;
    char* out_p = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    const std::size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1) || out_p - out != 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

int converted(int (*convert)(char*, int), unsigned char byte) {
    char buffer[1] = {static_cast<char>(byte)};
    EXPECT_EQ(convert(buffer, 1), 1);
    return static_cast<unsigned char>(buffer[0]);
}

TEST(Conversion, AgreesWithIconvOnEveryByte) {
    ASSERT_NE(iconv_byte("IBM437", "ISO646-SE2", 'A'), -2) << "iconv lacks the tables";
    int letters_to = 0;
    int letters_from = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // To the 7-bit set: wherever iconv knows the character, the result agrees; where it
        // does not, a high byte becomes "$" and a low one stays.
        const int oracle_to = iconv_byte("IBM437", "ISO646-SE2", byte);
        const int ours_to = converted(to_7bit_bytes, byte);
        if (oracle_to >= 0) {
            EXPECT_EQ(ours_to, oracle_to) << "to 7-bit of " << b;
            if (b >= 0x80) ++letters_to;
        } else {
            EXPECT_EQ(ours_to, b >= 0x80 ? '$' : b) << "to 7-bit of " << b;
        }
        // From the 7-bit set: every 7-bit character that code page 437 has, as iconv reads
        // it; the rest (high bytes, and 24h, which the 7-bit set reads as the currency sign)
        // stay.
        const int oracle_from = iconv_byte("ISO646-SE2", "IBM437", byte);
        const int ours_from = converted(from_7bit_bytes, byte);
        if (oracle_from >= 0) {
            EXPECT_EQ(ours_from, oracle_from) << "from 7-bit of " << b;
            if (oracle_from != b) ++letters_from;
        } else {
            EXPECT_EQ(ours_from, b) << "from 7-bit of " << b;
        }
    }
    EXPECT_EQ(letters_to, 10);
    EXPECT_EQ(letters_from, 10);
}

TEST(Conversion, SwedishWordsAndOtherHighBytes) {
    std::string text = "Räksmörgås ÉÜ ñ╬"_cp;
    to_7bit_bytes(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(text, "R{ksm|rg}s @^ $$");
    from_7bit_bytes(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(text, std::string("Räksmörgås ÉÜ $$"_cp));

    std::string seven = "@ABC xyz 0129";
    from_7bit_bytes(seven.data(), static_cast<int>(seven.size()));
    EXPECT_EQ(seven, std::string("ÉABC xyz 0129"_cp));
}

using ConversionFiles = data_test::HomeDirectory;

TEST_F(ConversionFiles, EveryByteBecomesOneByte) {
    // Line ends of every kind and Ctrl-Z are data: nothing is added, nothing is cut.
    const std::string file = path("sandr1.tmp");
    write_file("sandr1.tmp", std::string("R\x84k\r\nlone\nend\x1A"
                                         "after\rcr\n\n\x1A"));
    EXPECT_EQ(convert_to_7bit(file.c_str(), file.c_str()), 0);
    EXPECT_EQ(read_file("sandr1.tmp"),
              "R{k\r\nlone\nend\x1A"
              "after\rcr\n\n\x1A");
    EXPECT_FALSE(exists("konvfil.tmp"));

    // The same path in another letter case is still the same file.
    const std::string upper = path("SANDR1.TMP");
    EXPECT_EQ(convert_from_7bit(file.c_str(), upper.c_str()), 0);
    EXPECT_EQ(read_file("sandr1.tmp"),
              "R\x84k\r\nlone\nend\x1A"
              "after\rcr\n\n\x1A");
    EXPECT_FALSE(exists("konvfil.tmp"));
}

TEST_F(ConversionFiles, FetchedRecordsKeepTheirSizeAcrossLongFiles) {
    // 80-byte records of the bank holding lone line feeds and Ctrl-Z, over many reads: the
    // file keeps every record, each byte converted where it stands.
    std::string data, expected;
    for (int i = 0; i < 5000; ++i) {
        std::string record = "r|d\n" + std::to_string(i) + "\x1A@";
        record += std::string(80 - record.size(), i % 3 ? ' ' : '\n');
        data += record;
        for (char& c : record) {
            if (c == '|') c = '\x94';
            if (c == '@') c = '\x90';
        }
        expected += record;
    }
    write_file("long.dat", data);
    ASSERT_EQ(convert_from_7bit(path("long.dat").c_str(), path("long.dat").c_str()), 0);
    const std::string out = read_file("long.dat");
    EXPECT_EQ(out.size(), 5000u * 80);
    EXPECT_EQ(out, expected);
}

TEST_F(ConversionFiles, IntoAnotherFileDeletesTheSource) {
    write_file("in.dat", "@bc|\r\n");
    EXPECT_EQ(convert_from_7bit(path("in.dat").c_str(), path("out.dat").c_str()), 0);
    EXPECT_EQ(read_file("out.dat"),
              "\x90"
              "bc\x94\r\n");
    EXPECT_FALSE(exists("in.dat"));
}

TEST_F(ConversionFiles, FailuresLeaveTheSource) {
    EXPECT_EQ(convert_to_7bit(path("missing").c_str(), path("missing").c_str()), -3);
    write_file("in.dat", "abc");
    EXPECT_EQ(convert_to_7bit(path("in.dat").c_str(), path("no/such/dir").c_str()), -3);
    EXPECT_EQ(read_file("in.dat"), "abc");

    // A write past the file size limit fails; the source stays as it was.
    const std::string big(20000, 'x');
    write_file("big.dat", big);
    dos_install_fail_handler();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = convert_to_7bit(path("big.dat").c_str(), path("big.dat").c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    dos_restore_fail_handler();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_file("big.dat"), big);

    // A stop signal is looked at before every piece read.
    ASSERT_EQ(stop_signals_install(false), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(convert_from_7bit(path("big.dat").c_str(), path("big.dat").c_str()),
              CONVERSION_STOPPED);
    stop_signal_forget();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(read_file("big.dat"), big);
}

TEST_F(ConversionFiles, FinishReportsAFailedDeleteOrRename) {
    EXPECT_NE(finish_conversion(path("gone").c_str(), path("x").c_str(), false), 0);
    write_file("src", "a");
    EXPECT_NE(finish_conversion(path("src").c_str(), path("konvfil.tmp").c_str(), true), 0);
    EXPECT_FALSE(exists("src"));
}

}  // namespace
