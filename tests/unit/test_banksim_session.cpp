// The bank's data service: its answers to logons, sends, fetches and mailbox fetches, its
// refusals, and what it keeps in its data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/banksim/banksim_records.h"
#include "../../tools/banksim/banksim_session.h"
#include "scratch_dir.h"
#include "test_banksim_support.h"

namespace {

const char* const CONFIG =
    "[service BET]\nrecord_length = 80\n"
    "[service LON]\nrecord_length = 40\n"
    "[service SIG]\nrecord_length = 80\nsealed = yes\n"
    "[customer C1]\npassword = PW\nservices = BET LON SIG\n"
    "[customer C2]\npassword = OTHER\nservices = BET\n";

const BiosTime WHEN = {2026, 3, 15, 9, 5, 7};

struct SessionRig {
    ScratchDir dir;
    BankConfig config;
    BankSession session;
    LogCatcher log;

    SessionRig() {
        std::string error;
        EXPECT_EQ(config_parse(CONFIG, &config, &error), 0) << error;
        session_start(&session, &config, dir.path);
    }
    // The bank's answer cut into records of `length` (the last may be shorter).
    std::vector<std::string> turn(const std::string& bytes, size_t length = 80) {
        std::string answer;
        EXPECT_EQ(session_turn(&session, bytes, WHEN, &answer), 1);
        std::vector<std::string> records;
        for (size_t at = 0; at < answer.size(); at += length) {
            records.push_back(answer.substr(at, length));
        }
        return records;
    }
    void put(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        dir.write(name, text);
    }
};

std::string letter(const std::string& text) {
    return record_letter(text);
}

std::string send_turn(const std::string& customer, const std::string& password,
                      const std::string& service, size_t length, int records, long declared) {
    std::string turn = logon_record(customer, password, '0', service);
    turn += counted_record(20, records, length);
    for (int i = 0; i < records; ++i) {
        turn += std::string(length - 1, static_cast<char>('a' + i)) + "{";
    }
    turn += counted_record(22, declared, length);
    turn += counted_record(2, records, length);
    return turn + logon_record(customer, password, '1', "DIS");
}

TEST(BanksimSession, MailboxGivesEveryWaitingLineThenCountAndEnd) {
    SessionRig rig;
    rig.put("mailbox/C1/002.brev", "Räntan ändras.\n" + std::string(80, 'x') + "\n\n");
    rig.put("mailbox/C1/001.brev", "Välkommen!\r\n");
    rig.put("mailbox/C1/001.avst", "BET 260314 12 11\nnot a line\n");
    rig.put("mailbox/C2/001.brev", "Not for C1\n");
    const std::vector<std::string> records = rig.turn(logon_record("C1", "PW", '1', "DIS"));
    const std::vector<std::string> expected = {
        letter("V{lkommen!"),
        letter("R{ntan {ndras."),
        letter(std::string(76, 'x')),
        letter(std::string(4, 'x')),
        letter(""),
        record_reconciliation("BET", "260314", 12, 11),
        counted_record(22, 6, 80),
        counted_record(2, 6, 80),
    };
    EXPECT_EQ(records, expected);
    EXPECT_TRUE(rig.log.has("not a reconciliation line: not a line"));
    // Delivered only once the answer is acknowledged.
    session_end(&rig.session);
    EXPECT_TRUE(rig.dir.exists("mailbox/C1/001.brev"));
    rig.turn(logon_record("C1", "PW", '1', "DIS"));
    session_delivered(&rig.session);
    EXPECT_FALSE(rig.dir.exists("mailbox/C1/001.brev"));
    EXPECT_TRUE(rig.dir.exists("mailbox/C1/delivered/001.brev"));
    EXPECT_TRUE(rig.dir.exists("mailbox/C1/delivered/001.avst"));
    EXPECT_TRUE(rig.dir.exists("mailbox/C2/001.brev"));
    EXPECT_EQ(rig.turn(logon_record("C1", "PW", '1', "DIS")),
              (std::vector<std::string>{counted_record(22, 0, 80), counted_record(2, 0, 80)}));
}

TEST(BanksimSession, SendIsStoredAsItCameAndAnsweredWithTheMailbox) {
    SessionRig rig;
    rig.put("mailbox/C1/000.brev", "Waiting letter\n");
    const std::string turn = send_turn("C1", "PW", "LON", 40, 3, 3);
    const std::vector<std::string> records = rig.turn(turn);
    const std::vector<std::string> expected = {
        letter("Waiting letter"),
        letter("Betalverk har tagit emot 3 poster f|r tj{nst LON."),
        record_reconciliation("LON", "260315", 3, 3),
        counted_record(22, 3, 80),
        counted_record(2, 3, 80),
    };
    EXPECT_EQ(records, expected);
    const std::string stored = rig.dir.read("received/C1/LON-260315-090507.dat");
    EXPECT_EQ(stored, turn.substr(120, 3 * 40));  // the data records, 7-bit, no line ends
    EXPECT_EQ(stored.substr(39, 1), "{");
    // A second send in the same second gets a file of its own.
    rig.turn(turn);
    EXPECT_TRUE(rig.dir.exists("received/C1/LON-260315-090507-2.dat"));
}

TEST(BanksimSession, CountsThatDoNotAgreeAreReported) {
    SessionRig rig;
    const std::vector<std::string> records = rig.turn(send_turn("C1", "PW", "BET", 80, 2, 3));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1],
              letter("Antalet poster st{mmer inte: filslutsposten anger 3, mottaget 2."));
    EXPECT_EQ(records[2], record_reconciliation("BET", "260315", 3, 2));
    EXPECT_TRUE(rig.log.has("count of the filslutsposten: 3, received 2"));
}

TEST(BanksimSession, SealOfASealedServiceIsCheckedWhenTheBankHasTheKey) {
    SessionRig rig;
    // No key for C1: not checked, and no letter about it.
    std::vector<std::string> records = rig.turn(send_turn("C1", "PW", "SIG", 80, 1, 1));
    EXPECT_EQ(records.size(), 4u);
    EXPECT_TRUE(rig.log.has("seal not checked: the bank has no seal key of C1"));
    session_delivered(&rig.session);
    // With a key but without seal parameters the bank says it could not check.
    rig.config.customers[0].seal_key = "0123456789ABCDEF0123456789ABCDEF012";
    records = rig.turn(send_turn("C1", "PW", "SIG", 80, 1, 1));
    EXPECT_EQ(records[1], letter("Sigillet kunde inte kontrolleras."));
    session_delivered(&rig.session);
    // With parameters, a file without its seal record has no seal.
    rig.put("sandrova.sig",
            "APPL SIG\n\"SIGILLPOST\"[SIGILL 18][SIGKOD 2]\nTYP 1 1 2 __ __ __ __\n");
    records = rig.turn(send_turn("C1", "PW", "SIG", 80, 1, 1));
    EXPECT_EQ(records[1], letter("Sigill saknas! Filen behandlas inte."));
}

TEST(BanksimSession, RefusesWithALetterAndTheLogoff) {
    struct Case {
        std::string turn;
        const char* why;
    };
    const Case cases[] = {
        {logon_record("C1", "pw", '1', "DIS"), "Felaktig kundidentitet eller l|senord."},
        {logon_record("C9", "PW", '1', "DIS"), "Felaktig kundidentitet eller l|senord."},
        {logon_record("C2", "PW", '1', "DIS"), "Felaktig kundidentitet eller l|senord."},
        {logon_record("C2", "OTHER", '0', "LON"), "Tj{nsten LON {r inte |ppen f|r kunden."},
        {logon_record("C1", "PW", '1', "XYZ"), "Tj{nsten XYZ {r inte |ppen f|r kunden."},
        {counted_record(20, 0, 80), "Ur fas: posten {r ingen inloggningspost."},
        {"short", "Ur fas: posten {r ingen inloggningspost."},
        {logon_record("C1", "PW", '1', "DIS") + "x",
         "Ur fas: f|r m}nga poster efter inloggningen."},
        {logon_record("C1", "PW", '1', "BET") + "x",
         "Ur fas: f|r m}nga poster efter inloggningen."},
        {send_turn("C1", "PW", "BET", 80, 1, 1).substr(0, 240),
         "Filen kunde inte tas emot: posterna {r ur fas."},
        {send_turn("C1", "PW", "BET", 80, 1, 1).substr(0, 400) +
             logon_record("C1", "XX", '1', "DIS"),
         "Felaktig kundidentitet eller l|senord."},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        EXPECT_EQ(rig.turn(c.turn), (std::vector<std::string>{letter(c.why), record_logoff()}))
            << c.why;
        EXPECT_FALSE(rig.log.has("PW"));  // passwords stay out of the log
        EXPECT_FALSE(std::filesystem::exists(rig.dir.file("received")));
    }
}

TEST(BanksimSession, LogoffGetsNoAnswer) {
    SessionRig rig;
    std::string answer = "untouched";
    EXPECT_EQ(session_turn(&rig.session, record_logoff(), WHEN, &answer), 0);
    EXPECT_EQ(answer, "untouched");
    EXPECT_TRUE(rig.session.logged_off);
}

// --- Fetch -------------------------------------------------------------------------------

std::string fetch_logon(const std::string& date = "      ", bool refetch = false) {
    return logon_record("C1", "PW", '1', "LON", date, refetch, "PARAM");
}

TEST(BanksimSession, FetchServesTheOldestFileNotYetFetchedAndAnnouncesTheNext) {
    SessionRig rig;
    rig.put("outbox/C1/LON-260310.txt", "first record\r\nsecond åäö\n");
    rig.put("outbox/C1/LON-260312.txt", "later\n");
    rig.put("outbox/C1/BET-260301.txt", "another service\n");
    rig.put("outbox/C1/LON-2603xx.txt", "no date\n");
    const std::vector<std::string> records = rig.turn(fetch_logon(), 40);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0] + records[1], record_bank_logon("C1", "LON", "260310"));
    EXPECT_EQ(records[2], record_address("PARAM", 2, 40));
    EXPECT_EQ(records[3], record_fit("first record", 40));
    EXPECT_EQ(records[4], record_fit("second }{|", 40));
    EXPECT_EQ(records[5], counted_record(22, 2, 40));
    EXPECT_EQ(records[6], record_address("PARAM", 1, 40));  // more to fetch
    session_delivered(&rig.session);
    EXPECT_TRUE(rig.dir.exists("outbox/C1/fetched/LON-260310.txt"));
    const std::vector<std::string> next = rig.turn(fetch_logon(), 40);
    ASSERT_EQ(next.size(), 6u);
    EXPECT_EQ(next[3], record_fit("later", 40));
    EXPECT_EQ(next[5], counted_record(2, 1, 40));  // nothing more
}

TEST(BanksimSession, FetchByReportingDateAndRefetch) {
    SessionRig rig;
    rig.put("outbox/C1/LON-260310.txt", "tenth\n");
    rig.put("outbox/C1/LON-260312.txt", "twelfth\n");
    rig.put("outbox/C1/fetched/LON-260309.txt", "ninth\n");
    EXPECT_EQ(rig.turn(fetch_logon("260312"), 40).at(3), record_fit("twelfth", 40));
    session_end(&rig.session);  // not acknowledged: stays to be fetched
    EXPECT_TRUE(rig.dir.exists("outbox/C1/LON-260312.txt"));
    // A fetched file only with refetch.
    std::vector<std::string> records = rig.turn(fetch_logon("260309"), 40);
    EXPECT_EQ(records.at(2), record_address("PARAM", 0, 40));
    EXPECT_EQ(records.at(3), counted_record(22, 0, 40));
    records = rig.turn(fetch_logon("260309", true), 40);
    EXPECT_EQ(records.at(3), record_fit("ninth", 40));
    session_delivered(&rig.session);
    EXPECT_TRUE(rig.dir.exists("outbox/C1/fetched/LON-260309.txt"));
}

TEST(BanksimSession, NothingToFetchIsAnEmptyFile) {
    SessionRig rig;
    const std::vector<std::string> records = rig.turn(fetch_logon(), 40);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2], record_address("PARAM", 0, 40));
    EXPECT_EQ(records[3], counted_record(22, 0, 40));
    EXPECT_EQ(records[4], counted_record(2, 0, 40));
    EXPECT_TRUE(rig.log.has("nothing to fetch for LON (any date)"));
}

TEST(BanksimSession, PreparedLineLongerThanARecordIsNotServed) {
    SessionRig rig;
    rig.put("outbox/C1/LON-260310.txt", std::string(41, 'x') + "\n");
    EXPECT_EQ(rig.turn(fetch_logon(), 80),
              (std::vector<std::string>{letter("Filen kan inte levereras av Betalverk."),
                                        record_logoff()}));
    session_delivered(&rig.session);
    EXPECT_TRUE(rig.dir.exists("outbox/C1/LON-260310.txt"));
}

}  // namespace
