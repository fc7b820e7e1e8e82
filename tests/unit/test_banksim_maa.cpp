// The bank's authenticator against the published test values of ISO 8731-2, and against
// the program's authenticator where no value is published (messages of several blocks).
#include <gtest/gtest.h>

#include <string>

#include "../../tools/banksim/banksim_maa.h"
#include "data/maa.h"
#include "maa_known_answers.h"

namespace {

using namespace maa_known;

// Checks the bank's authenticator at three levels: its arithmetic and key prelude against tables
// of known values, whole messages step by step against tabled states and results, and longer byte
// strings against the program's own authenticator. The tables hold messages as 32-bit words, which
// go straight into the step calls but are turned into bytes for the block and message calls.
std::string bytes_of(const Words& words) {
    std::string bytes;
    for (const uint32_t w : words) {
        // Shifts of 24, 16, 8 and 0 put the high byte first: 0x01020304 becomes the bytes 01 02 03
        // 04.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(w >> shift);
    }
    return bytes;
}

TEST(BanksimMaa, FunctionsAndPreludeGivePublishedValues) {
    for (const MulCase& c : MUL_CASES) {
        const uint32_t got = c.mul == Mul::one   ? bank_maa_mul1(c.x, c.y)
                             : c.mul == Mul::two ? bank_maa_mul2(c.x, c.y)
                                                 : bank_maa_mul2a(c.x, c.y);
        EXPECT_EQ(got, c.expected)
            << std::hex << static_cast<int>(c.mul) << " " << c.x << " " << c.y;
    }
    for (const BytCase& c : BYT_CASES) {
        const BankMaaPair got = bank_maa_byt(c.x, c.y);
        EXPECT_EQ(got.first, c.first) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.second, c.second) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.pattern, c.pattern) << std::hex << c.x << " " << c.y;
    }
    for (const PreludeCase& c : PRELUDE_CASES) {
        const BankMaaKey key = bank_maa_prelude(c.j, c.k);
        EXPECT_EQ(key.x0, c.x0) << std::hex << c.j;
        EXPECT_EQ(key.y0, c.y0) << std::hex << c.j;
        EXPECT_EQ(key.v0, c.v0) << std::hex << c.j;
        EXPECT_EQ(key.w, c.w) << std::hex << c.j;
        EXPECT_EQ(key.s, c.s) << std::hex << c.j;
        EXPECT_EQ(key.t, c.t) << std::hex << c.j;
    }
}

TEST(BanksimMaa, MessagesGivePublishedStepsAndResults) {
    for (const MessageCase& c : MESSAGE_CASES) {
        SCOPED_TRACE(testing::Message() << std::hex << "key " << c.j << " " << c.k);
        BankMaa maa = bank_maa_start(c.j, c.k);
        Words inputs = c.message;
        // The key words s and t are run as the last two inputs after the message, so a case needs
        // two more tabled steps than it has message words; the assertion below keeps the index
        // into the steps in range.
        inputs.push_back(maa.key.s);
        inputs.push_back(maa.key.t);
        ASSERT_EQ(inputs.size(), c.steps.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            // The step changes the state in place, so each comparison also depends on the steps
            // before it.
            bank_maa_step(&maa, inputs[i]);
            EXPECT_EQ(maa.x, c.steps[i].x) << "step " << i;
            EXPECT_EQ(maa.y, c.steps[i].y) << "step " << i;
        }
        EXPECT_EQ(bank_maa_block(c.j, c.k, bytes_of(c.message)), c.z);
        EXPECT_EQ(bank_maa_message(c.j, c.k, bytes_of(c.message)), c.z);
    }
    for (const LongCase& c : LONG_CASES)
        EXPECT_EQ(bank_maa_message(KEY_J, KEY_K, bytes_of(rising_words(c.words))), c.z);
}

// The program's buffered authenticator over the same bytes.
uint32_t program_mac(uint32_t j, uint32_t k, const std::string& message) {
    MaaState maa_state{};
    maa_prelude(maa_state, j, k);
    maa_reset(maa_state);
    maa_state.block_number = 1;
    maa_state.count = 0;
    // The cast keeps bytes of 0x80 and above from being passed as negative numbers where char is
    // signed.
    for (const char c : message) maa_add_byte(maa_state, static_cast<unsigned char>(c));
    return maa_finish(maa_state);
}

TEST(BanksimMaa, LongMessagesAreChainedAsTheProgramChainsThem) {
    // Padded last words, a full block waiting for the next byte, many blocks.
    for (const size_t n : {1u, 5u, 1023u, 1024u, 1025u, 1027u, 2048u, 16400u}) {
        std::string message(n, '\0');
        // The product is cut to a byte: i = 7 gives 270, stored as 14. As 37 is odd, all 256 byte
        // values come up before the pattern repeats.
        for (size_t i = 0; i < n; ++i) message[i] = static_cast<char>(i * 37 + 11);
        EXPECT_EQ(bank_maa_message(KEY_J, KEY_K, message), program_mac(KEY_J, KEY_K, message))
            << n << " bytes";
    }
}

}  // namespace
