// The simulated bank's configuration file and command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tools/banksim/banksim_config.h"
#include "../../tools/banksim/banksim_options.h"

namespace {

const char* const GOOD_CONFIG =
    "# the demo bank\n"
    "[bank]\n"
    "telephone = 08-7654321\n"
    "\n"
    "[Service BET]\r\n"
    "  Record_Length = 80\n"
    "sealed = yes\n"
    "[service t2]\n"
    "record_length = 256\n"
    "; a customer\n"
    "[customer DEMO000001]\n"
    "password = Lös1\n"
    "seal_key = 0123456789ABCDEF0123456789ABCDEF0127\n"
    "services = bet T2\n"
    "[customer A-2_b]\n"
    "password = X\n"
    "services =\n";

TEST(BanksimConfig, ReadsTheBankItsServicesAndCustomers) {
    BankConfig config;
    std::string error;
    ASSERT_EQ(config_parse(GOOD_CONFIG, &config, &error), 0) << error;
    EXPECT_EQ(config.telephone, "08-7654321");
    ASSERT_EQ(config.services.size(), 2u);
    EXPECT_EQ(config.services[0].record_length, 80);
    EXPECT_TRUE(config.services[0].sealed);
    EXPECT_FALSE(config.services[1].sealed);
    const CustomerConfig* demo = config_customer(config, "DEMO000001");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->password, "L\x94s1");  // code page 437, as the program sends it
    EXPECT_EQ(demo->seal_key, "0123456789ABCDEF0123456789ABCDEF012");
    EXPECT_TRUE(config_customer_has(*demo, "BET"));
    EXPECT_TRUE(config_customer_has(*demo, "t2"));
    EXPECT_FALSE(config_customer_has(*demo, "LON"));
    EXPECT_EQ(config_service(config, "bet"), &config.services[0]);
    EXPECT_EQ(config_service(config, "BE"), nullptr);
    EXPECT_EQ(config_customer(config, "demo000001"), nullptr);  // identities are exact
    ASSERT_NE(config_customer(config, "A-2_b"), nullptr);
    EXPECT_TRUE(config_customer(config, "A-2_b")->services.empty());
}

TEST(BanksimConfig, RefusesWhatItCannotUse) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"telephone = 1\n", "line 1: unknown key here: telephone"},
        {"[bank]\nnumber = 1\n", "line 2: unknown key here: number"},
        {"[bank\n", "line 1: a section header ends with ]"},
        {"[teller]\n", "line 1: unknown section [teller]"},
        {"[service BETA]\n", "line 1: not a service code: BETA"},
        {"[service B/T]\n", "line 1: not a service code: B/T"},
        {"[service BET]\nrecord_length = 257\n", "line 2: record_length must be 1..256"},
        {"[service BET]\nrecord_length = 0\n", "line 2: record_length must be 1..256"},
        {"[service BET]\nrecord_length = 8O\n", "line 2: record_length must be 1..256"},
        {"[service BET]\nsealed = ja\n", "line 2: sealed must be yes or no"},
        {"[service BET]\nrecord_length = 80\n[service bet]\n", "line 3: service given twice"},
        {"[service BET]\n", "service BET has no record_length"},
        {"[customer ../etc]\n", "line 1: a customer identity is 1..10 letters, digits, - or _"},
        {"[customer ABCDEFGHIJK]\n",
         "line 1: a customer identity is 1..10 letters, digits, - or _"},
        {"[customer A]\npassword = 1234567\n", "line 2: password must be 1..6 characters"},
        {"[customer A]\npassword =\n", "line 2: password must be 1..6 characters"},
        {"[customer A]\nseal_key = 0123\n",
         "line 2: seal_key must be 35 characters (36 with the check character)"},
        {"[customer A]\nservices = BET\n", "customer A has no password"},
        {"[customer A]\npassword = P\nservices = BET\n", "customer A uses the unknown service BET"},
        {"[customer A]\npassword = P\n[customer A]\n", "line 3: customer given twice"},
        {"[customer A]\npassword\n", "line 2: expected key = value"},
    };
    for (const Case& c : cases) {
        BankConfig config;
        std::string error;
        EXPECT_EQ(config_parse(c.text, &config, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(BanksimConfig, LoadNamesTheFileInItsErrors) {
    BankConfig config;
    std::string error;
    EXPECT_EQ(config_load("/nonexistent/banksim.cfg", &config, &error), -1);
    EXPECT_EQ(error, "cannot read /nonexistent/banksim.cfg");
}

int parse(std::vector<const char*> words, BanksimOptions* options, std::string* error) {
    words.insert(words.begin(), "banksim");
    return options_parse(static_cast<int>(words.size()), words.data(), options, error);
}

TEST(BanksimOptions, ReadsTheCommandLine) {
    BanksimOptions options;
    std::string error;
    ASSERT_EQ(parse({"--link",
                     "/tmp/com1",
                     "--dial",
                     "busy",
                     "--dial-delay",
                     "0",
                     "--connect-speed",
                     "2400",
                     "--reset-ms",
                     "3000",
                     "--reply-ms",
                     "250",
                     "--fault",
                     "crc:3",
                     "--fault",
                     "late:1:200",
                     "--turnaround",
                     "--ack-timeout",
                     "500",
                     "--attempts",
                     "5",
                     "--idle-timeout",
                     "1000",
                     "--calls",
                     "2",
                     "--verbose",
                     "data"},
                    &options, &error),
              0)
        << error;
    EXPECT_EQ(options.data, "data");
    EXPECT_EQ(options.modem.reset_us, 3000000);
    EXPECT_EQ(options.modem.reply_delay_us, 250000);
    EXPECT_EQ(options.config, "data/banksim.cfg");
    EXPECT_EQ(options.log, "data/banksim.log");
    EXPECT_EQ(options.link_path, "/tmp/com1");
    EXPECT_EQ(options.modem.dial, OUTCOME_BUSY);
    EXPECT_EQ(options.modem.dial_delay_us, 0);
    EXPECT_EQ(options.modem.connect_speed, 2400);
    ASSERT_EQ(options.link.faults.size(), 2u);
    EXPECT_EQ(options.link.faults[1].delay_us, 200000);
    EXPECT_TRUE(options.link.turnaround);
    EXPECT_EQ(options.link.ack_timeout_us, 500000);
    EXPECT_EQ(options.link.attempts, 5);
    EXPECT_EQ(options.link.idle_timeout_us, 1000000);
    EXPECT_EQ(options.calls, 2);
    EXPECT_TRUE(options.verbose);
    EXPECT_FALSE(options.modem.manual);
    ASSERT_EQ(parse({"--manual", "--config", "x.cfg", "--log", "x.log", "--device", "/tmp/b",
                     "--hangup-delay", "0", "d"},
                    &options, &error),
              0);
    EXPECT_TRUE(options.modem.manual);
    EXPECT_EQ(options.device, "/tmp/b");
    EXPECT_EQ(options.hangup_delay_us, 0);
    EXPECT_EQ(options.config, "x.cfg");
    EXPECT_EQ(options.log, "x.log");
    // The instant modem, and an option after it that still counts.
    BanksimOptions instant;
    ASSERT_EQ(parse({"--instant", "--hangup-delay", "5", "d"}, &instant, &error), 0);
    EXPECT_EQ(instant.modem.dial_delay_us, 0);
    EXPECT_EQ(instant.hangup_delay_us, 5000);
    ASSERT_EQ(parse({"--help"}, &options, &error), 0);
    EXPECT_TRUE(options.help);
}

TEST(BanksimOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<const char*> words;
        const char* error;
    };
    const Case cases[] = {
        {{}, "no data folder given"},
        {{"a", "b"}, "one data folder only: b"},
        {{"--dail", "busy", "d"}, "unknown option --dail"},
        {{"d", "--dial"}, "--dial needs an argument"},
        {{"--dial", "ring", "d"}, "--dial: unknown result ring"},
        {{"--fault", "crc", "d"}, "--fault: not a fault: crc"},
        {{"--calls", "-1", "d"}, "--calls: not a number of 0..1000000: -1"},
        {{"--reset-ms", "2s", "d"}, "--reset-ms: not a number of 0..3600000: 2s"},
        {{"d", "--reply-ms"}, "--reply-ms needs an argument"},
        {{"--dial-delay", "1s", "d"}, "--dial-delay: not a number of 0..3600000: 1s"},
        {{"--attempts", "0", "d"}, "--attempts must be at least 1"},
        {{"--device", "/tmp/b", "--link", "/tmp/a", "d"},
         "--device, --link and --listen exclude each other"},
        {{"--listen", "tcp:0", "--link", "/tmp/a", "d"},
         "--device, --link and --listen exclude each other"},
    };
    for (const Case& c : cases) {
        BanksimOptions options;
        std::string error;
        EXPECT_EQ(parse(c.words, &options, &error), -1) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
