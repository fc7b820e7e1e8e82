// The seal module: its operations and states, and seal texts checked against an
// independent model of the algorithm (a separate implementation of ISO 8731-2 and of the
// seal's normalisation, message layout, block chaining and digit rule, which reproduces
// the standard's published MUL1, MUL2, MUL2A, BYT, prelude and message values).
#include "data/seal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/maa.h"

namespace {

const std::string KEY = std::string("E6A12F079D15C437kundnyckel ") + "\x94" + "vrigt 1";

class Seal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KEY.size(), static_cast<std::size_t>(SEAL_KEY_LENGTH)); }

    int open(std::string key = KEY) { return seal_module(seal, SEAL_OPEN, 0, key.data()); }

    int add(std::string field) {
        return seal_module(seal, SEAL_DATA, static_cast<int>(field.size()), field.data());
    }

    std::string close(int* result, const char* mask = "xxxxxxx") {
        char buffer[SEAL_TEXT_LENGTH + 1] = {};
        std::memcpy(buffer, mask, SEAL_MASK_LENGTH);
        *result = seal_module(seal, SEAL_CLOSE, 0, buffer);
        return buffer;
    }

    // The session of the test, closed when it starts.
    SealSession seal;

    std::string seal_of(const std::string& key, const std::vector<std::string>& fields,
                        const char* mask = "xxxxxxx") {
        EXPECT_EQ(open(key), SEAL_OK);
        for (const std::string& field : fields) EXPECT_EQ(add(field), SEAL_OK);
        int result = -1;
        const std::string text = close(&result, mask);
        EXPECT_EQ(result, SEAL_OK);
        return text;
    }
};

std::vector<std::string> long_fields() {
    std::vector<std::string> fields;
    for (int i = 0; i < 31; ++i) {
        std::string field;
        for (int j = 0; j < 100; ++j) field += static_cast<char>((i * 7 + j) % 256);
        fields.push_back(field);
    }
    return fields;
}

TEST_F(Seal, SealTextsAgreeWithTheModel) {
    struct Case {
        const char* what;
        std::string key;
        std::vector<std::string> fields;
        const char* mask;
        const char* expected;
    };
    const std::string lower_hex_key = "e6a12f079d15c437" + KEY.substr(16);
    const Case cases[] = {
        {"one field", KEY, {"HELLO WORLD"}, "xxxxxxx", "000450000183000000Q6D171 "},
        {"small letters, split", KEY, {"hello ", "world"}, "xxxxxxx", "000450000183000000Q6D171 "},
        {"failure mask", KEY, {"HELLO WORLD"}, "-------", "0004500001830000000000000"},
        {"mixed mask", KEY, {"HELLO WORLD"}, "x-x-x-x", "000450000183000000Q0D070 "},
        // Lower-case hexadecimal gives other key words, but the same key check.
        {"lower-case key", lower_hex_key, {"HELLO WORLD"}, "xxxxxxx", "009532000321000000Q6D171 "},
        {"national letter", KEY, {"H\x8eLLO"}, "xxxxxxx", "001873006220000000Q6D171 "},
        {"other byte", KEY, {"H#LLO"}, "xxxxxxx", "001873006220000000Q6D171 "},
        // With the 8 characters of the key check the message is 1024 bytes: one block.
        {"one full block", KEY, {std::string(1016, 'A')}, "xxxxxxx", "003615008412000000Q6D171 "},
        {"one byte more", KEY, {std::string(1017, 'A')}, "xxxxxxx", "003970001014000000Q6D171 "},
        {"four chained blocks", KEY, long_fields(), "xxxxxxx", "007612000424000000Q6D171 "},
    };
    for (const Case& c : cases) EXPECT_EQ(seal_of(c.key, c.fields, c.mask), c.expected) << c.what;
}

TEST_F(Seal, CloseWithoutDataGivesTheTestSeal) {
    ASSERT_EQ(open(), SEAL_OK);
    int result = -1;
    EXPECT_EQ(close(&result), "001234005678000000Q6D171 ");
    EXPECT_EQ(result, SEAL_NO_DATA);
    // Now closed: a second close is refused and leaves the buffer alone.
    char buffer[SEAL_TEXT_LENGTH + 1] = "xxxxxxx untouched";
    EXPECT_EQ(seal_module(seal, SEAL_CLOSE, 0, buffer), SEAL_WRONG_STATE);
    EXPECT_STREQ(buffer, "xxxxxxx untouched");
}

TEST_F(Seal, OperationsRefusedInTheWrongState) {
    EXPECT_EQ(add("DATA"), SEAL_NO_DATA);
    int result = -1;
    close(&result);
    EXPECT_EQ(result, SEAL_WRONG_STATE);  // the data call left it closed

    ASSERT_EQ(open(), SEAL_OK);
    std::string again = KEY;
    EXPECT_EQ(seal_module(seal, SEAL_OPEN, 0, again.data()), SEAL_WRONG_STATE);
    EXPECT_EQ(again, std::string(8, ' ') + KEY.substr(8));
    EXPECT_EQ(add("DATA"), SEAL_NO_DATA);  // the refused open closed the module
    EXPECT_EQ(seal_of(KEY, {"HELLO WORLD"}), "000450000183000000Q6D171 ");

    ASSERT_EQ(open(), SEAL_OK);
    char buffer[SEAL_TEXT_LENGTH + 1] = "";
    EXPECT_EQ(seal_module(seal, 'c', 0, buffer), SEAL_UNKNOWN_OPERATION);
    EXPECT_EQ(add("DATA"), SEAL_NO_DATA);
}

TEST_F(Seal, OpenBlanksTheKeyWordsAndKeepsNoCopy) {
    std::string key = KEY;
    ASSERT_EQ(seal_module(seal, SEAL_OPEN, 0, key.data()), SEAL_OK);
    EXPECT_EQ(key, std::string(16, ' ') + KEY.substr(16));
    // Neither the key words nor the normalised key text stand in the authenticator's state.
    const auto* state = reinterpret_cast<const unsigned char*>(&seal.maa);
    const unsigned char* end = state + sizeof seal.maa;
    for (const std::string& secret :
         {std::string("E6A12F07"), std::string("9D15C437"), std::string("KUNDNYCKEL")}) {
        EXPECT_EQ(std::search(state, end, secret.begin(), secret.end()), end) << secret;
    }
    for (const std::uint32_t word : {0xE6A12F07u, 0x9D15C437u}) {
        for (const std::uint32_t* w = reinterpret_cast<const std::uint32_t*>(state);
             w + 1 <= reinterpret_cast<const std::uint32_t*>(end); ++w) {
            EXPECT_NE(*w, word);
        }
    }
    int result = -1;
    close(&result);
}

TEST_F(Seal, DigitsAndZerosStandWhereTheyBelong) {
    for (int n = 0; n < 300; ++n) {
        const std::string text = seal_of(KEY, {"FIELD " + std::to_string(n * 7919)});
        ASSERT_EQ(text.size(), static_cast<std::size_t>(SEAL_TEXT_LENGTH));
        for (int i = 0; i < 18; ++i) {
            const bool zero = i < 2 || (i >= 6 && i < 8) || i >= 12;
            if (zero) {
                EXPECT_EQ(text[i], '0') << text;
            } else {
                EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
            }
        }
    }
}

}  // namespace
