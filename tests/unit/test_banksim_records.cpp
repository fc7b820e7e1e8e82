// The bank's records: the program's logon and send turn taken apart, the bank's own
// records laid out to the byte, and texts in the 7-bit set.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/banksim/banksim_records.h"
#include "data/conversion.h"
#include "test_banksim_support.h"

namespace {

TEST(BanksimRecords, KindOfARecord) {
    struct Case {
        const char* record;
        int kind;
    };
    const Case cases[] = {
        {"%001xx", 1}, {"%022", 22}, {"%0", 0},     {"%4", 4}, {"%1234", 123},
        {"%x01", -1},  {"%", -1},    {"1%001", -1}, {"", -1},  {"%020 ", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(record_kind(c.record), c.kind) << c.record;
    EXPECT_EQ(record_count("%0220001234", 4), 1234);
    EXPECT_EQ(record_count("%022000123", 4), -1);
    EXPECT_EQ(record_count("%022000 234", 4), -1);
}

TEST(BanksimRecords, ReadsTheProgramsLogons) {
    Logon send;
    ASSERT_EQ(logon_parse(logon_record("DEMO001", "abc", '0', "BE"), &send), 0);
    EXPECT_EQ(send.customer, "DEMO001");
    EXPECT_EQ(send.password, "abc   ");
    EXPECT_FALSE(send.receiving);
    EXPECT_EQ(send.service, "BE");  // cut at the zero byte
    EXPECT_FALSE(send.mailbox);
    EXPECT_EQ(send.date, "260315");

    Logon fetch;
    ASSERT_EQ(
        logon_parse(logon_record("DEMO001", "abc", '1', "LON", "      ", true, "PARAM"), &fetch),
        0);
    EXPECT_TRUE(fetch.receiving);
    EXPECT_EQ(fetch.date, "      ");
    EXPECT_TRUE(fetch.refetch);
    EXPECT_EQ(fetch.parameter, "PARAM     ");

    Logon mail;
    ASSERT_EQ(logon_parse(logon_record("DEMO001", "abc", '1', "dis"), &mail), 0);
    EXPECT_TRUE(mail.mailbox);

    Logon untouched;
    untouched.customer = "keep";
    EXPECT_EQ(logon_parse(logon_record("X", "Y", '0', "BET").substr(0, 79), &untouched), -1);
    EXPECT_EQ(logon_parse(counted_record(3, 0, 80), &untouched), -1);
    EXPECT_EQ(untouched.customer, "keep");
}

// A send turn as the program writes it: logon, address, data, file end, end, mailbox
// logon; control records cut or padded to the record length.
std::string send_turn(size_t length, int records, long file_end, const std::string& tail = "") {
    std::string turn = logon_record("C1", "PW", '0', "BET");
    turn += counted_record(20, records, length);
    for (int i = 0; i < records; ++i) turn += std::string(length, static_cast<char>('a' + i));
    turn += counted_record(22, file_end, length);
    turn += counted_record(2, records, length);
    turn += tail.empty() ? logon_record("C1", "PW", '1', "DIS") : tail;
    return turn;
}

TEST(BanksimRecords, TakesASendApart) {
    for (const size_t length : {80u, 120u, 256u, 40u}) {
        SendTurn turn;
        std::string why;
        ASSERT_EQ(send_turn_parse(send_turn(length, 3, 3), static_cast<int>(length), &turn, &why),
                  0)
            << length << why;
        EXPECT_EQ(turn.data_records, 3);
        EXPECT_EQ(turn.data,
                  std::string(length, 'a') + std::string(length, 'b') + std::string(length, 'c'));
        EXPECT_EQ(turn.address_count, 3);
        EXPECT_EQ(turn.file_end_count, 3);
        EXPECT_EQ(turn.end_count, 3);
        EXPECT_TRUE(turn.mailbox_logon.mailbox);
    }
    SendTurn short_records;
    std::string why;
    ASSERT_EQ(send_turn_parse(send_turn(30, 1, 1), 30, &short_records, &why), 0);
    EXPECT_EQ(short_records.address_count, -1);  // cut off with the record
    SendTurn empty;
    ASSERT_EQ(send_turn_parse(send_turn(80, 0, 0), 80, &empty, &why), 0);
    EXPECT_EQ(empty.data_records, 0);
}

TEST(BanksimRecords, TellsWhatDoesNotFitInASend) {
    const std::string good = send_turn(80, 2, 2);
    struct Case {
        std::string turn;
        const char* why;
    };
    const Case cases[] = {
        {good.substr(80), "the turn does not begin with a logon record"},
        {good.substr(0, 80) + good.substr(160), "no address record where it belongs"},
        {good.substr(0, 160) + counted_record(4, 0, 80) + good.substr(160),
         "no file end record where it belongs"},
        {good.substr(0, 320) + good.substr(400), "no file end record where it belongs"},
        {good.substr(0, 400) + good.substr(480), "no end record where it belongs"},
        {good + "x", "the turn does not end with the mailbox logon"},
        {good.substr(0, good.size() - 1), "the turn does not end with the mailbox logon"},
        {send_turn(80, 2, 2, logon_record("C1", "PW", '1', "BET")),
         "the turn does not end with the mailbox logon"},
        {good.substr(0, 80), "no address record where it belongs"},
    };
    for (const Case& c : cases) {
        SendTurn turn;
        std::string why;
        EXPECT_EQ(send_turn_parse(c.turn, 80, &turn, &why), -1) << c.why;
        EXPECT_EQ(why, c.why);
    }
    SendTurn turn;
    std::string why;
    EXPECT_EQ(send_turn_parse(good, 120, &turn, &why), -1);  // another record length
}

TEST(BanksimRecords, BanksRecordsToTheByte) {
    EXPECT_EQ(record_reconciliation("BET", "260315", 12, 11),
              "%005BET260315 00000120000011" + std::string(52, ' '));
    EXPECT_EQ(record_counted(22, 12, 80), "%0220000012" + std::string(69, ' '));
    EXPECT_EQ(record_counted(2, 3, 120), "%0020000003" + std::string(109, ' '));
    EXPECT_EQ(record_counted(22, 3, 8), "%0220000");
    EXPECT_EQ(record_address("PARAM", 7, 80),
              "%020PARAM" + std::string(22, ' ') + "0000007" + std::string(42, ' '));
    EXPECT_EQ(record_letter("Hej"), "%004Hej" + std::string(73, ' '));
    EXPECT_EQ(record_letter(std::string(90, 'x')), "%004" + std::string(76, 'x'));
    EXPECT_EQ(record_logoff(), "%003" + std::string(76, ' '));
    const std::string logon = record_bank_logon("DEMO000001", "BET", "260315");
    EXPECT_EQ(logon.size(), 80u);
    EXPECT_EQ(logon.substr(0, 31), "%001DEMO000001      1BET2603150");
}

TEST(BanksimRecords, TextsInThe7BitSet) {
    EXPECT_EQ(text_to_7bit("Räksmörgås"), "R{ksm|rg}s");
    EXPECT_EQ(text_to_7bit("ÄÖÅÉÜéü"), "[\\]@^`~");
    EXPECT_EQ(text_to_7bit("ñ€"), "$?");  // not in the 7-bit set; not in 437
    EXPECT_EQ(text_to_7bit("R\x84ksm\x94rg\x86s"), "R{ksm|rg}s");  // code page 437 already
    EXPECT_EQ(text_to_cp437("Lösen"), "L\x94sen");
    // Every code page 437 byte as the program converts it (a lone byte of 0x80 or more is
    // never UTF-8).
    for (int byte = 0; byte < 256; ++byte) {
        char program = static_cast<char>(byte);
        to_7bit_bytes(&program, 1);
        EXPECT_EQ(text_to_7bit(std::string(1, static_cast<char>(byte))), std::string(1, program))
            << byte;
    }
}

}  // namespace
