// The demo bank of tools/banksim/demo against the demo customer of share/demo/: the same
// customer, number, services and seal parameters, and a sealed send of the demo customer,
// prepared by the program's own scanner, that the bank finds rightly sealed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/banksim/banksim_records.h"
#include "../../tools/banksim/banksim_session.h"
#include "config/procinfo.h"
#include "config/settings_scramble.h"
#include "data/scanner.h"
#include "data/seal.h"
#include "data_test_support.h"
#include "scratch_dir.h"
#include "state/settings.h"
#include "test_banksim_support.h"

namespace {

const std::string SOURCE = std::string(FIXTURES_DIR) + "/../..";
const std::string SHARE = SOURCE + "/share/demo/";
const std::string DEMO = SOURCE + "/tools/banksim/demo/";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The value line after the key line of the settings file, trailing blanks removed.
std::string settings_value(const std::string& key) {
    std::istringstream in(file_text(SHARE + "sandrova.cfg"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line != key) continue;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
    return "";
}

BankConfig demo_config() {
    BankConfig config;
    std::string error;
    EXPECT_EQ(config_load(DEMO + "banksim.cfg", &config, &error), 0) << error;
    return config;
}

// The check of a seal key's last character: weights 2 and 1 from the left, a doubled
// value above 4 loses 9, the check brings the sum up to a multiple of ten.
bool check_character_ok(const std::string& key) {
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < key.size(); ++i) {
        const unsigned v = static_cast<uint16_t>(key[i] - '0');
        sum = (sum + (i % 2 == 0 ? 2 * v - (v > 4 ? 9 : 0) : v)) & 0xFFFF;
    }
    return static_cast<unsigned>(key.back() - '0') == (10 - sum % 10) % 10;
}

TEST(BanksimDemo, MatchesTheDemoCustomerOfShare) {
    const BankConfig config = demo_config();
    EXPECT_EQ(config.telephone, settings_value("telefonnummer"));
    ASSERT_EQ(config.customers.size(), 1u);
    const CustomerConfig& customer = config.customers[0];
    EXPECT_EQ(customer.id, settings_value("kundidentitet"));
    // Every entry of the processing information: a service of the customer with the same
    // record length, sealed exactly for the kinds S and X.
    std::istringstream par(file_text(SHARE + "sandrova.par"));
    int entries = 0;
    for (std::string line; std::getline(par, line);) {
        std::istringstream words(line);
        std::string name, code, direction, kind;
        int length = 0;
        if (!(words >> name >> code >> length >> direction >> kind)) continue;
        ++entries;
        const ServiceConfig* service = config_service(config, code);
        ASSERT_NE(service, nullptr) << code;
        EXPECT_EQ(service->record_length, length) << code;
        EXPECT_EQ(service->sealed, kind == "S" || kind == "X") << code;
        EXPECT_TRUE(config_customer_has(customer, code)) << code;
    }
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(file_text(DEMO + "sandrova.sig"), file_text(SHARE + "sandrova.sig"));
    // The seal key: the stored part of the settings file, and a check character that the
    // program's seal key prompt accepts.
    std::string stored = settings_value("sigillnyckel");
    const std::string date = settings_value("sigilldatum");
    scramble_text(stored.data(), date.c_str(), UNSCRAMBLE);
    EXPECT_EQ(customer.seal_key.substr(0, 30), stored);
    const std::string full = file_text(DEMO + "banksim.cfg");
    const size_t at = full.find("seal_key = ") + 11;
    EXPECT_TRUE(check_character_ok(full.substr(at, 36)));
}

class BanksimDemoSend : public data_test::HomeDirectory {};

TEST_F(BanksimDemoSend, SealedSendOfTheDemoCustomerIsFoundRight) {
    for (const char* name : {"sandrova.cfg", "sandrova.par", "sandrova.sig"}) {
        write_file(name, file_text(SHARE + name));
    }
    const BankConfig config = demo_config();
    const CustomerConfig& customer = config.customers[0];
    ASSERT_EQ(customer.seal_key.substr(30), "24680");  // the completion the user types
    set_scan_settings(customer.seal_key, &transfer.seal_key);
    processing_info_clear(&processing_info);
    char file_name[] = "BETAL.DAT";
    ASSERT_EQ(load_processing_info(path("sandrova.par").c_str(), file_name, &processing_info), 0);
    ASSERT_STREQ(processing_info.kindLetter, "X");
    ASSERT_EQ(load_seal_parameters(&processing_info), 0);
    // An opening record, two payments and a closing record as the LBI layout has them.
    auto record = [](const std::string& text) { return text + std::string(80 - text.size(), ' '); };
    write_file("BETAL.DAT", record("01556123456720260315") + "\r\n" +
                                record("201234567890000000125000Hyra mars") + "\r\n" +
                                record("209876543210000000043950\x8Fkeri \x99st") + "\r\n" +
                                record("090000002") + "\r\n");
    ASSERT_EQ(
        scan_outgoing_file(transfer, path("BETAL.DAT").c_str(), path("sandr1.tmp").c_str(), 80), 0);
    const std::string sent = read_file("sandr1.tmp");
    ASSERT_EQ(sent.size(), 5u * 80);
    EXPECT_EQ(sent.substr(4 * 80, 18), "995561234567SIGILL");

    ScratchDir bank;
    std::filesystem::copy(DEMO, bank.path, std::filesystem::copy_options::recursive);
    BankSession session;
    session_start(&session, &config, bank.path);
    std::string turn = logon_record(customer.id, "HEMLIG", '0', "LBI");
    turn += counted_record(20, 5, 80) + sent + counted_record(22, 5, 80) + counted_record(2, 5, 80);
    turn += logon_record(customer.id, "HEMLIG", '1', "DIS");
    LogCatcher log;
    std::string answer;
    ASSERT_EQ(session_turn(&session, turn, BiosTime{2026, 3, 15, 10, 0, 0}, &answer), 1);
    EXPECT_NE(answer.find(record_letter(text_to_7bit("Sigillet är kontrollerat och riktigt."))),
              std::string::npos)
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_NE(answer.find(record_letter(text_to_7bit("Välkommen till Betalverks datatjänst!"))),
              std::string::npos);
    EXPECT_FALSE(log.has(customer.seal_key.substr(0, 16)));
}

}  // namespace
