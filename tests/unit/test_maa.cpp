// Message authenticator: the published test values of ISO 8731-2 (maa_known_answers.h)
// and the blocking of long messages.
#include "data/maa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "maa_known_answers.h"

namespace {

using namespace maa_known;

using Bytes = std::vector<unsigned char>;

class Maa : public ::testing::Test {
protected:
    // The state of the test's messages, all zeros when it starts.
    MaaState maa_state{};

    // Starts a message under key (j, k) the way the seal module does.
    void start_message(std::uint32_t j, std::uint32_t k) {
        maa_prelude(maa_state, j, k);
        maa_reset(maa_state);
        maa_state.block_number = 1;
        maa_state.count = 0;
    }

    std::uint32_t mac_of(std::uint32_t j, std::uint32_t k, const Bytes& message) {
        start_message(j, k);
        for (unsigned char b : message) maa_add_byte(maa_state, b);
        return maa_finish(maa_state);
    }
};

Bytes bytes_of(const Words& words) {
    Bytes bytes;
    for (std::uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((w >> shift) & 0xFF);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------
// The standard's functions

TEST_F(Maa, MultiplicationsGivePublishedValues) {
    for (const MulCase& c : MUL_CASES) {
        const std::uint32_t got = c.mul == Mul::one   ? maa_mul1(c.x, c.y)
                                  : c.mul == Mul::two ? maa_mul2(c.x, c.y)
                                                      : maa_mul2a(c.x, c.y);
        EXPECT_EQ(got, c.expected)
            << std::hex << "mul " << static_cast<int>(c.mul) << " of " << c.x << ", " << c.y;
    }
}

TEST_F(Maa, BytGivesPublishedWordsAndPattern) {
    for (const BytCase& c : BYT_CASES) {
        const MaaByt got = maa_byt(c.x, c.y);
        EXPECT_EQ(got.first, c.first) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.second, c.second) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.pattern, c.pattern) << std::hex << c.x << " " << c.y;
    }
}

TEST_F(Maa, PreludeGivesPublishedValues) {
    for (const PreludeCase& c : PRELUDE_CASES) {
        maa_prelude(maa_state, c.j, c.k);
        const MaaState& s = maa_state;
        EXPECT_EQ(s.x0, c.x0) << std::hex << c.j << " " << c.k;
        EXPECT_EQ(s.y0, c.y0) << std::hex << c.j << " " << c.k;
        EXPECT_EQ(s.v0, c.v0) << std::hex << c.j << " " << c.k;
        EXPECT_EQ(s.w, c.w) << std::hex << c.j << " " << c.k;
        EXPECT_EQ(s.s, c.s) << std::hex << c.j << " " << c.k;
        EXPECT_EQ(s.t, c.t) << std::hex << c.j << " " << c.k;
    }
}

// One main-loop step with the small values and constants of the standard's loop test.
struct StepCase {
    std::uint32_t a, b, c, d, v, w, x, y, m;
    std::uint32_t v_after, x_after, y_after;
};

TEST_F(Maa, StepGivesPublishedValuesForSmallConstants) {
    const StepCase cases[] = {
        {0x4, 0x1, 0xFFFFFFF7, 0xFFFFFFFB, 0x3, 0x3, 0x2, 0x3, 0x5, 0x6, 0x31, 0x36},
        {0x1, 0x4, 0xFFFFFFF9, 0xFFFFFFFC, 0x3, 0x3, 0xFFFFFFFD, 0xFFFFFFFC, 0x1, 0x6, 0xFFFFFFFC,
         0xFFFFFFFA},
        {0x1, 0x2, 0xFFFFFFFE, 0x7FFFFFFD, 0x7, 0x7, 0xFFFFFFFD, 0xFFFFFFFC, 0x8, 0xE, 0x1E, 0x1E},
        // Three consecutive steps with messages 0, 1, 2.
        {0x2, 0x1, 0xFFFFFFFB, 0xFFFFFFFB, 0x1, 0x1, 0x1, 0x2, 0x0, 0x2, 0x3, 0x2},
        {0x2, 0x1, 0xFFFFFFFB, 0xFFFFFFFB, 0x2, 0x1, 0x3, 0x2, 0x1, 0x4, 0x14, 0x9},
        {0x2, 0x1, 0xFFFFFFFB, 0xFFFFFFFB, 0x4, 0x1, 0x14, 0x9, 0x2, 0x8, 0x18C, 0x129},
    };
    for (const StepCase& c : cases) {
        MaaState& s = maa_state;
        s.a = c.a;
        s.b = c.b;
        s.c = c.c;
        s.d = c.d;
        s.v = c.v;
        s.w = c.w;
        s.x = c.x;
        s.y = c.y;
        maa_step(maa_state, c.m);
        EXPECT_EQ(s.v, c.v_after) << std::hex << "x " << c.x << " m " << c.m;
        EXPECT_EQ(s.x, c.x_after) << std::hex << "x " << c.x << " m " << c.m;
        EXPECT_EQ(s.y, c.y_after) << std::hex << "x " << c.x << " m " << c.m;
    }
}

TEST_F(Maa, ResetLoadsConstantsAndStepUsesThem) {
    maa_state.z = 0x12345678;
    maa_state.count = 17;
    maa_state.block_number = 9;
    maa_prelude(maa_state, 0xE6A12F07, 0x9D15C437);
    maa_reset(maa_state);
    const MaaState& s = maa_state;
    EXPECT_EQ(s.a, 0x02040801u);
    EXPECT_EQ(s.b, 0x00804021u);
    EXPECT_EQ(s.c, 0xBFEF7FDFu);
    EXPECT_EQ(s.d, 0x7DFEFBFFu);
    EXPECT_EQ(s.pad, 0x55555555u);
    EXPECT_EQ(s.x, s.x0);
    EXPECT_EQ(s.y, s.y0);
    EXPECT_EQ(s.v, s.v0);
    EXPECT_EQ(s.z, 0x12345678u);
    EXPECT_EQ(s.count, 17);
    EXPECT_EQ(s.block_number, 9);

    maa_step(maa_state, 0x0A202020);
    EXPECT_EQ(s.v, 0x89D635D7u);
    EXPECT_EQ(s.x, 0x0AD67E20u);
    EXPECT_EQ(s.y, 0x30261492u);
}

// ---------------------------------------------------------------------------------------
// Whole messages

TEST_F(Maa, MessagesGivePublishedStepsAndResult) {
    for (const MessageCase& c : MESSAGE_CASES) {
        SCOPED_TRACE(::testing::Message() << std::hex << "key " << c.j << " " << c.k);
        ASSERT_EQ(c.steps.size(), c.message.size() + 2);
        maa_prelude(maa_state, c.j, c.k);
        maa_reset(maa_state);
        Words inputs = c.message;
        inputs.push_back(maa_state.s);
        inputs.push_back(maa_state.t);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            maa_step(maa_state, inputs[i]);
            EXPECT_EQ(maa_state.x, c.steps[i].x) << "step " << i;
            EXPECT_EQ(maa_state.y, c.steps[i].y) << "step " << i;
        }

        // The same message as one unchained block placed in the buffer.
        const Bytes bytes = bytes_of(c.message);
        maa_reset(maa_state);
        std::memcpy(maa_state.buffer, bytes.data(), bytes.size());
        EXPECT_EQ(maa_block(maa_state, static_cast<int>(c.message.size()), 0, 0xDEADBEEF), c.z);
        EXPECT_EQ(maa_state.z, c.z);

        // And through the buffered interface.
        EXPECT_EQ(mac_of(c.j, c.k, bytes), c.z);
    }
}

TEST_F(Maa, LongMessagesGivePublishedResults) {
    // Up to 1024 bytes the message is one block, so the buffered interface gives the values
    // of the standard; the 1024-byte message is processed at the end without pad bytes.
    for (const LongCase& c : LONG_CASES)
        EXPECT_EQ(mac_of(KEY_J, KEY_K, bytes_of(rising_words(c.words))), c.z) << c.words;

    // The standard's own mode for 4100 words restarts every 256-word block from the prelude
    // values and leads it with the previous result.
    const Bytes bytes = bytes_of(rising_words(4100));
    maa_prelude(maa_state, KEY_J, KEY_K);
    std::uint16_t block_number = 1;
    for (std::size_t at = 0; at < bytes.size(); at += MAA_BLOCK_BYTES, ++block_number) {
        const std::size_t n = std::min<std::size_t>(MAA_BLOCK_BYTES, bytes.size() - at);
        std::memcpy(maa_state.buffer, bytes.data() + at, n);
        maa_reset(maa_state);
        maa_block(maa_state, static_cast<int>(n / 4), block_number, maa_state.z);
    }
    EXPECT_EQ(maa_state.z, 0x7783C51Du);

    // The buffered interface carries X, Y and V over from block to block instead.
    EXPECT_NE(mac_of(KEY_J, KEY_K, bytes), 0x7783C51Du);
}

// ---------------------------------------------------------------------------------------
// Blocking of the buffered interface

// The chained blocks built from maa_step alone: bytes padded with 0x55 to whole words, 256
// words a block, every block after the first led by the Z before it, X, Y and V carried on.
std::uint32_t chained_by_steps(std::uint32_t j, std::uint32_t k, Bytes message) {
    MaaState maa_state{};
    while (message.size() % 4 != 0) message.push_back(0x55);
    maa_prelude(maa_state, j, k);
    maa_reset(maa_state);
    std::uint32_t z = 0;
    for (std::size_t at = 0; at < message.size(); at += MAA_BLOCK_BYTES) {
        if (at > 0) maa_step(maa_state, z);
        const std::size_t end = std::min(message.size(), at + MAA_BLOCK_BYTES);
        for (std::size_t i = at; i < end; i += 4) {
            maa_step(maa_state, std::uint32_t{message[i]} << 24 | message[i + 1] << 16 |
                                    message[i + 2] << 8 | message[i + 3]);
        }
        maa_step(maa_state, maa_state.s);
        maa_step(maa_state, maa_state.t);
        z = maa_state.x ^ maa_state.y;
    }
    return z;
}

Bytes sample_bytes(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return bytes;
}

TEST_F(Maa, MessagesAreCutIntoChainedBlocks) {
    // 4 bytes: one word and the coda; 5 and 1027 bytes: a last word completed with 0x55;
    // 1025 bytes: a full block, then the chain word and one padded word; 16400 bytes: 17
    // blocks, the last one short.
    for (std::size_t n : {1, 4, 5, 1025, 1027, 2048, 16400}) {
        const Bytes message = sample_bytes(n);
        const std::uint32_t expected = chained_by_steps(KEY_J, KEY_K, message);
        EXPECT_EQ(mac_of(KEY_J, KEY_K, message), expected) << n << " bytes";
        EXPECT_EQ(maa_state.block_number, (n + MAA_BLOCK_BYTES - 1) / MAA_BLOCK_BYTES + 1)
            << n << " bytes";
    }
}

TEST_F(Maa, FullBufferWaitsForTheNextByte) {
    const Bytes message = sample_bytes(MAA_BLOCK_BYTES + 1);
    const std::uint32_t first =
        chained_by_steps(KEY_J, KEY_K, Bytes(message.begin(), message.end() - 1));
    const std::uint32_t last = chained_by_steps(KEY_J, KEY_K, message);

    start_message(KEY_J, KEY_K);
    maa_state.z = 0x12345678;
    for (int i = 0; i < MAA_BLOCK_BYTES; ++i) maa_add_byte(maa_state, message[i]);
    EXPECT_EQ(maa_state.count, MAA_BLOCK_BYTES);
    EXPECT_EQ(maa_state.block_number, 1);
    EXPECT_EQ(maa_state.z, 0x12345678u);

    maa_add_byte(maa_state, message[MAA_BLOCK_BYTES]);
    EXPECT_EQ(maa_state.count, 1);
    EXPECT_EQ(maa_state.block_number, 2);
    EXPECT_EQ(maa_state.z, first);

    // The last block: the first block's Z leads it; the last byte is followed by four pad
    // bytes (three of them complete its word) and the bytes after them stay.
    EXPECT_EQ(maa_finish(maa_state), last);
    EXPECT_EQ(maa_state.chain_word, first);
    EXPECT_EQ(maa_state.block_number, 3);
    EXPECT_EQ(maa_state.buffer[0], message[MAA_BLOCK_BYTES]);
    EXPECT_EQ(maa_state.buffer[1], 0x55);
    EXPECT_EQ(maa_state.buffer[4], 0x55);
    EXPECT_EQ(maa_state.buffer[5], message[5]);
}

TEST_F(Maa, EmptyBlockKeepsZ) {
    start_message(KEY_J, KEY_K);
    maa_state.z = 0x12345678;
    EXPECT_EQ(maa_block(maa_state, 0, 1, 0), 0x12345678u);
    EXPECT_EQ(maa_state.x, maa_state.x0);
    EXPECT_EQ(maa_finish(maa_state), 0x12345678u);
}

// ---------------------------------------------------------------------------------------
// Hexadecimal texts

struct HexCase {
    const char* text;
    std::uint32_t word;
};

TEST_F(Maa, HexToWordCountsDigitsAndOtherCharacters) {
    const HexCase cases[] = {
        {"BFEF7FDF", 0xBFEF7FDF},
        {"02040801", 0x02040801},
        {"00000000", 0x00000000},
        {"FFFFFFFF", 0xFFFFFFFF},
        // Lower case counts c - 55: "a" is 42, so it is right as a high digit only.
        {"a0000000", 0xA0000000},
        {"0a000000", 0x2A000000},
        {"ffffffff", 0x1F1F1F1F},
        {"bfef7fdf", 0xDF0F9FFF},
        // Short texts fill the word from the top; a lone last character is ignored.
        {"ABC", 0xAB000000},
        {"", 0x00000000},
        // Only four pairs fit in a word.
        {"0123456789AB", 0x01234567},
    };
    for (const HexCase& c : cases) EXPECT_EQ(hex_to_word(c.text), c.word) << '"' << c.text << '"';
}

TEST_F(Maa, WordToHexGivesUpperCaseDigits) {
    const HexCase cases[] = {
        {"BFEF7FDF", 0xBFEF7FDF}, {"00000000", 0x00000000}, {"0000000A", 0x0000000A},
        {"FFFFFFFF", 0xFFFFFFFF}, {"80018001", 0x80018001},
    };
    for (const HexCase& c : cases) {
        const MaaHex hex = word_to_hex(c.word);
        EXPECT_STREQ(hex.text, c.text);
        EXPECT_EQ(hex_to_word(hex.text), c.word);
    }
}

}  // namespace
