// The date check of the forms and the checks of a typed seal key.
#include <gtest/gtest.h>

#include <string>

#include "config/date_check.h"
#include "data/seal_key_check.h"

namespace {

TEST(ReportDate, ValidAndInvalidDates) {
    struct Case {
        const char* date;
        const char* sysdate;
        int result;
    };
    const Case cases[] = {
        {"  -  -  ", "1990-03-15", 0},  {"90-02-28", "1990-03-15", 0},
        {"90-02-29", "1990-03-15", -1}, {"92-02-29", "1990-03-15", 0},
        {"00-02-29", "2026-12-20", 0},  {"00-02-29", "1999-12-31", -1},
        {"90-13-01", "1990-03-15", -1}, {"90-00-10", "1990-03-15", -1},
        {"90-04-31", "1990-03-15", -1}, {"90-04-00", "1990-03-15", -1},
        {"90-  -  ", "1990-03-15", -1}, {"99-12-31", "2026-12-20", 0},
        {" 5-1 - 7", "2026-12-20", 0},  {"-1-01-01", "2026-12-20", -1},
        {"ab-01-01", "2026-12-20", 0},  // a year without digits counts as 0
        {"26-01-3x", "2026-12-20", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_report_date(c.date, c.sysdate), c.result) << c.date << " in " << c.sysdate;
    }
}

TEST(ReportDate, LeapYearsFollowTheCenturyOfTheTitleLine) {
    EXPECT_EQ(is_leap_year("1990-01-01", 0), 0);  // 1900
    EXPECT_EQ(is_leap_year("2026-01-01", 0), 1);  // 2000
    EXPECT_EQ(is_leap_year("2026-01-01", 24), 1);
    EXPECT_EQ(is_leap_year("2126-01-01", 0), 0);  // 2100
}

TEST(CheckDigit, WeightsTwoAndOneFromTheLeft) {
    // 35 digits weighing 80: eight nines and one eight at single-weight positions.
    std::string key(35, '0');
    for (int i = 1; i <= 15; i += 2) key[i] = '9';
    key[17] = '8';
    EXPECT_EQ(check_digit_ok((key + "0").c_str()), 0);
    EXPECT_EQ(check_digit_ok((key + "1").c_str()), -1);
    key[19] = '1';  // 81
    EXPECT_EQ(check_digit_ok((key + "9").c_str()), 0);
    EXPECT_EQ(check_digit_ok((key + "0").c_str()), -1);
    // For 36 characters it is the common Luhn check (key made by an independent Luhn).
    EXPECT_EQ(check_digit_ok("526018159083016613186091390996030826"), 0);
    EXPECT_EQ(check_digit_ok("526018159083016613186091390996030827"), -1);
    EXPECT_EQ(check_digit_ok("52601815908301661318609139099603082A"), -1);
    EXPECT_EQ(check_digit_ok(""), -1);
}

TEST(SealKeyFields, Cases) {
    const std::string stars(30, '*');
    const std::string blank30(30, ' ');
    const std::string good = "526018159083016613186091390996030826";
    const std::string p1 = good.substr(0, 30), p2 = good.substr(30, 5), cd = good.substr(35);
    const char* const badly = "Felaktigt ifylld sigillnyckel!";
    const char* const digit = "Felaktig checksiffra angiven f\x94r sigillnyckeln!";
    const char* const date = "Felaktigt datum f\x94r sigillnyckeln!";
    struct Case {
        std::string p1, p2, cd, date;
        int result;
        const char* message;
        bool new_key;
    };
    const Case cases[] = {
        {stars, "     ", " ", "99-12-31", 0, "", false},                  // stored key kept
        {stars, "     ", " ", "  -  -  ", -1, badly, false},              // stored key without date
        {blank30, "     ", " ", "  -  -  ", 0, "", false},                // sealing switched off
        {p1, p2, cd, "99-12-31", 0, "", true},                            // complete new key
        {p1, p2, cd, "  -  -  ", -1, date, true},                         // new key without date
        {p1, p2, "7", "99-12-31", -1, digit, true},                       // wrong check character
        {p1, "12 45", cd, "99-12-31", -1, badly, false},                  // half filled, date set
        {p1, "12 45", cd, "  -  -  ", -1, badly, true},                   // blank inside, no date
        {p1, p2, " ", "99-12-31", -1, badly, false},                      // no check character
        {p1, p2, " ", "  -  -  ", -1, date, false},                       // digits but no date
        {"******" + p1.substr(6), p2, "3", "99-12-31", -1, badly, true},  // over the mask
    };
    for (const Case& c : cases) {
        bool new_key = false;
        const SealKeyFields fields{c.p1.c_str(), c.p2.c_str(), c.cd.c_str(), c.date.c_str()};
        const char* refusal = seal_key_fields_refusal(fields, &new_key);
        EXPECT_EQ(refusal ? -1 : 0, c.result) << c.p1 << "|" << c.date;
        EXPECT_STREQ(refusal ? refusal : "", c.message)
            << c.p1 << "|" << c.p2 << "|" << c.cd << "|" << c.date;
        EXPECT_EQ(new_key, c.new_key) << c.p1 << "|" << c.date;
    }
}

}  // namespace
