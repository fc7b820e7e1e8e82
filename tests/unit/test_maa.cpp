// Message authenticator: the published test values of ISO 8731-2 and the blocking of long
// messages.
//
// The test values are those printed in ISO 8731-2 and in the NPL report it came from
// (D.W. Davies, D.O. Clayden, "The Message Authenticator Algorithm (MAA) and its
// Implementation", NPL Report DITC 109/88, 1988, section 15), as repeated by the formal
// model of H. Garavel and L. Marsso, "A Large Term Rewrite System Modelling a Pioneering
// Cryptographic Algorithm" (2017, arXiv:1703.06573; the model's test list is public in the
// CONVECS benchmark suite, e.g. CAFEOBJ-B/maa.mod).
#include "data/maa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;
using Bytes = std::vector<unsigned char>;

class Maa : public ::testing::Test {
protected:
    void SetUp() override { maa_state = MaaState{}; }

    // Starts a message under key (j, k) the way the seal module does.
    static void start_message(std::uint32_t j, std::uint32_t k) {
        maa_prelude(j, k);
        maa_reset();
        maa_state.block_number = 1;
        maa_state.count = 0;
    }

    static std::uint32_t mac_of(std::uint32_t j, std::uint32_t k, const Bytes& message) {
        start_message(j, k);
        for (unsigned char b : message) maa_add_byte(b);
        return maa_finish();
    }
};

Bytes bytes_of(const Words& words) {
    Bytes bytes;
    for (std::uint32_t w : words) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((w >> shift) & 0xFF);
    }
    return bytes;
}

// The standard's long test messages: n words 0, 07050301, 0E0A0602, ... (sum modulo 2^32).
Words rising_words(int n) {
    Words words;
    for (int i = 0; i < n; ++i) words.push_back(static_cast<std::uint32_t>(i) * 0x07050301u);
    return words;
}

constexpr std::uint32_t KEY_J = 0x80018001;
constexpr std::uint32_t KEY_K = 0x80018000;

// ---------------------------------------------------------------------------------------
// The standard's functions

enum class Mul { one, two, two_a };

struct MulCase {
    Mul mul;
    std::uint32_t x, y, expected;
};

TEST_F(Maa, MultiplicationsGivePublishedValues) {
    const MulCase cases[] = {
        // Multiplication functions.
        {Mul::one, 0x0000000F, 0x0000000E, 0x000000D2},
        {Mul::one, 0xFFFFFFF0, 0x0000000E, 0xFFFFFF2D},
        {Mul::one, 0xFFFFFFF0, 0xFFFFFFF1, 0x000000D2},
        {Mul::two, 0x0000000F, 0x0000000E, 0x000000D2},
        {Mul::two, 0xFFFFFFF0, 0x0000000E, 0xFFFFFF3A},
        {Mul::two, 0xFFFFFFF0, 0xFFFFFFF1, 0x000000B6},
        {Mul::two_a, 0x0000000F, 0x0000000E, 0x000000D2},
        {Mul::two_a, 0xFFFFFFF0, 0x0000000E, 0xFFFFFF3A},
        {Mul::two_a, 0x7FFFFFF0, 0xFFFFFFF1, 0x800000C2},
        {Mul::two_a, 0xFFFFFFF0, 0x7FFFFFF1, 0x000000C4},
        // Prelude powers of J1 = 00000100: J1_2, J1_4, J1_6, J1_8, then J2_2 .. J2_8.
        {Mul::one, 0x00000100, 0x00000100, 0x00010000},
        {Mul::one, 0x00010000, 0x00010000, 0x00000001},
        {Mul::one, 0x00010000, 0x00000001, 0x00010000},
        {Mul::one, 0x00010000, 0x00010000, 0x00000001},
        {Mul::two, 0x00000100, 0x00000100, 0x00010000},
        {Mul::two, 0x00010000, 0x00010000, 0x00000002},
        {Mul::two, 0x00010000, 0x00000002, 0x00020000},
        {Mul::two, 0x00010000, 0x00020000, 0x00000004},
        // Prelude powers of K1 = 00000080: K1_2, K1_4, K1_5, K1_7, K1_9, then K2_2 .. K2_9.
        {Mul::one, 0x00000080, 0x00000080, 0x00004000},
        {Mul::one, 0x00004000, 0x00004000, 0x10000000},
        {Mul::one, 0x00000080, 0x10000000, 0x00000008},
        {Mul::one, 0x00004000, 0x00000008, 0x00020000},
        {Mul::one, 0x00004000, 0x00020000, 0x80000000},
        {Mul::two, 0x00000080, 0x00000080, 0x00004000},
        {Mul::two, 0x00004000, 0x00004000, 0x10000000},
        {Mul::two, 0x00000080, 0x10000000, 0x00000010},
        {Mul::two, 0x00004000, 0x00000010, 0x00040000},
        {Mul::two, 0x00004000, 0x00040000, 0x00000002},
        // H5 = MUL2(H0, Q) with H0 = 00000018 and Q = (1 + 01)^2 = 00000004.
        {Mul::two, 0x00000018, 0x00000004, 0x00000060},
        // Main loop: MUL1(X, F) and MUL2A(Y, G) of the first step under key E6A12F07 9D15C437.
        {Mul::one, 0x2BF8499A, 0xBF2D7D85, 0x0AD67E20},
        {Mul::two_a, 0x7DB2D9F4, 0x29EEE96B, 0x30261492},
    };
    for (const MulCase& c : cases) {
        const std::uint32_t got = c.mul == Mul::one   ? maa_mul1(c.x, c.y)
                                  : c.mul == Mul::two ? maa_mul2(c.x, c.y)
                                                      : maa_mul2a(c.x, c.y);
        EXPECT_EQ(got, c.expected)
            << std::hex << "mul " << static_cast<int>(c.mul) << " of " << c.x << ", " << c.y;
    }
}

struct BytCase {
    std::uint32_t x, y, first, second, pattern;
};

TEST_F(Maa, BytGivesPublishedWordsAndPattern) {
    const BytCase cases[] = {
        {0x00000000, 0x00000000, 0x0103070F, 0x1F3F7FFF, 0xFF},
        {0xFFFF00FF, 0xFFFFFFFF, 0xFEFC07F0, 0xE0C08000, 0xFF},
        {0xAB00FFCD, 0xFFEF0001, 0xAB01FCCD, 0xF2EF3501, 0x6A},
        {0x00000003, 0x00000060, 0x01030703, 0x1D3B7760, 0xEE},
        {0x00030000, 0x00060000, 0x0103050B, 0x17065DBB, 0xBB},
        {0x00000005, 0x80000002, 0x01030705, 0x80397302, 0xE6},
        // Only the patterns of these two are printed; the words follow from the rule.
        {0x00FF00FF, 0x00000000, 0x01FC07F0, 0x1F3F7FFF, 0xFF},
        {0x55555555, 0x5A35D667, 0x55555555, 0x5A35D667, 0x00},
    };
    for (const BytCase& c : cases) {
        const MaaByt got = maa_byt(c.x, c.y);
        EXPECT_EQ(got.first, c.first) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.second, c.second) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(got.pattern, c.pattern) << std::hex << c.x << " " << c.y;
    }
}

struct PreludeCase {
    std::uint32_t j, k, x0, y0, v0, w, s, t;
};

TEST_F(Maa, PreludeGivesPublishedValues) {
    const PreludeCase cases[] = {
        {0x00FF00FF, 0x00000000, 0x4A645A01, 0x50DEC930, 0x5CCA3239, 0xFECCAA6E, 0x51EDE9C7,
         0x24B66FB5},
        {0x55555555, 0x5A35D667, 0x34ACF886, 0x7397C9AE, 0x7201F4DC, 0x2829040B, 0x9E2E7B36,
         0x13647149},
        {0xE6A12F07, 0x9D15C437, 0x21D869BA, 0x7792F9D4, 0xC4EB1AEB, 0xF6A09667, 0x6D67E884,
         0xA511987A},
        {KEY_J, KEY_K, 0x204E80A7, 0x077788A2, 0x17A808FD, 0xFEA1D334, 0x76232E5F, 0x4FB1138A},
    };
    for (const PreludeCase& c : cases) {
        maa_prelude(c.j, c.k);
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
        maa_step(c.m);
        EXPECT_EQ(s.v, c.v_after) << std::hex << "x " << c.x << " m " << c.m;
        EXPECT_EQ(s.x, c.x_after) << std::hex << "x " << c.x << " m " << c.m;
        EXPECT_EQ(s.y, c.y_after) << std::hex << "x " << c.x << " m " << c.m;
    }
}

TEST_F(Maa, ResetLoadsConstantsAndStepUsesThem) {
    maa_state.z = 0x12345678;
    maa_state.count = 17;
    maa_state.block_number = 9;
    maa_prelude(0xE6A12F07, 0x9D15C437);
    maa_reset();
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

    maa_step(0x0A202020);
    EXPECT_EQ(s.v, 0x89D635D7u);
    EXPECT_EQ(s.x, 0x0AD67E20u);
    EXPECT_EQ(s.y, 0x30261492u);
}

// ---------------------------------------------------------------------------------------
// Whole messages

struct XY {
    std::uint32_t x, y;
};

// A message of words, the X and Y after each step (message words, then S and T), and Z.
struct MessageCase {
    std::uint32_t j, k;
    Words message;
    std::vector<XY> steps;
    std::uint32_t z;
};

TEST_F(Maa, MessagesGivePublishedStepsAndResult) {
    const MessageCase cases[] = {
        {0x00FF00FF,
         0x00000000,
         {0x55555555, 0xAAAAAAAA},
         {{0x48B204D6, 0x5834A585},
          {0x4F998E01, 0xBE9F0917},
          {0x344925FC, 0xDB9102B0},
          {0x277B4B25, 0xD636250D}},
         0xF14D6E28},
        {0x00FF00FF,
         0x00000000,
         {0xAAAAAAAA, 0x55555555},
         {{0x6AEBACF8, 0x9DB15CF6},
          {0x270EEDAF, 0xB8142629},
          {0x29907CD8, 0xBA92DB12},
          {0x28EAD8B3, 0x81D10CA3}},
         0xA93BD410},
        {0x55555555,
         0x5A35D667,
         {0x00000000, 0xFFFFFFFF},
         {{0x2FD76FFB, 0x550D91CE},
          {0xA70FC148, 0x1D10D8D3},
          {0xB1CC1CC5, 0x29C1485F},
          {0x288FC786, 0x9115A558}},
         0xB99A62DE},
        {0x55555555,
         0x5A35D667,
         {0xFFFFFFFF, 0x00000000},
         {{0x8DC8BBDE, 0xFE4E5BDD},
          {0xCBC865BA, 0x0297AF6F},
          {0x3CF3A7D2, 0x160EE9B5},
          {0xD0482465, 0x7050EC5E}},
         0xA018C83B},
        {KEY_J,
         KEY_K,
         Words(20, 0),
         {{0x303FF4AA, 0x1277A6D4}, {0x55DD063F, 0x4C49AAE0}, {0x51AF3C1D, 0x5BC02502},
          {0xA44AAAC0, 0x63C70DBA}, {0x4D53901A, 0x2E80AC30}, {0x5F38EEF1, 0x2A6091AE},
          {0xF0239DD5, 0x3DD81AC6}, {0xEB35B97F, 0x9372CDC6}, {0x4DA124A1, 0xC6B1317E},
          {0x7F839576, 0x74B39176}, {0x11A9D254, 0xD78634BC}, {0xD8804CA5, 0xFDC1A8BA},
          {0x3F6F7248, 0x11AC46B8}, {0xACBC13DD, 0x33D5A466}, {0x4CE933E1, 0xC21A1846},
          {0xC1ED90DD, 0xCD959B46}, {0x3CD54DEB, 0x613F8E2A}, {0xBBA57835, 0x07C72EAA},
          {0xD7843FDC, 0x6AD6E8A4}, {0x5EBA06C2, 0x91896CFA}, {0x1D9C9655, 0x98D1CC75},
          {0x7BC180AB, 0xA0B87B77}},
         0xDB79FBDC},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "key " << c.j << " " << c.k);
        ASSERT_EQ(c.steps.size(), c.message.size() + 2);
        maa_prelude(c.j, c.k);
        maa_reset();
        Words inputs = c.message;
        inputs.push_back(maa_state.s);
        inputs.push_back(maa_state.t);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            maa_step(inputs[i]);
            EXPECT_EQ(maa_state.x, c.steps[i].x) << "step " << i;
            EXPECT_EQ(maa_state.y, c.steps[i].y) << "step " << i;
        }

        // The same message as one unchained block placed in the buffer.
        const Bytes bytes = bytes_of(c.message);
        maa_reset();
        std::memcpy(maa_state.buffer, bytes.data(), bytes.size());
        EXPECT_EQ(maa_block(static_cast<int>(c.message.size()), 0, 0xDEADBEEF), c.z);
        EXPECT_EQ(maa_state.z, c.z);

        // And through the buffered interface.
        EXPECT_EQ(mac_of(c.j, c.k, bytes), c.z);
    }
}

TEST_F(Maa, LongMessagesGivePublishedResults) {
    // Up to 1024 bytes the message is one block, so the buffered interface gives the values
    // of the standard; the 1024-byte message is processed at the end without pad bytes.
    EXPECT_EQ(mac_of(KEY_J, KEY_K, bytes_of(rising_words(16))), 0x8CE37709u);
    EXPECT_EQ(mac_of(KEY_J, KEY_K, bytes_of(rising_words(256))), 0x717153D5u);

    // The standard's own mode for 4100 words restarts every 256-word block from the prelude
    // values and leads it with the previous result.
    const Bytes bytes = bytes_of(rising_words(4100));
    maa_prelude(KEY_J, KEY_K);
    std::uint16_t block_number = 1;
    for (std::size_t at = 0; at < bytes.size(); at += MAA_BLOCK_BYTES, ++block_number) {
        const std::size_t n = std::min<std::size_t>(MAA_BLOCK_BYTES, bytes.size() - at);
        std::memcpy(maa_state.buffer, bytes.data() + at, n);
        maa_reset();
        maa_block(static_cast<int>(n / 4), block_number, maa_state.z);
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
    while (message.size() % 4 != 0) message.push_back(0x55);
    maa_prelude(j, k);
    maa_reset();
    std::uint32_t z = 0;
    for (std::size_t at = 0; at < message.size(); at += MAA_BLOCK_BYTES) {
        if (at > 0) maa_step(z);
        const std::size_t end = std::min(message.size(), at + MAA_BLOCK_BYTES);
        for (std::size_t i = at; i < end; i += 4) {
            maa_step(std::uint32_t{message[i]} << 24 | message[i + 1] << 16 | message[i + 2] << 8 |
                     message[i + 3]);
        }
        maa_step(maa_state.s);
        maa_step(maa_state.t);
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
    for (int i = 0; i < MAA_BLOCK_BYTES; ++i) maa_add_byte(message[i]);
    EXPECT_EQ(maa_state.count, MAA_BLOCK_BYTES);
    EXPECT_EQ(maa_state.block_number, 1);
    EXPECT_EQ(maa_state.z, 0x12345678u);

    maa_add_byte(message[MAA_BLOCK_BYTES]);
    EXPECT_EQ(maa_state.count, 1);
    EXPECT_EQ(maa_state.block_number, 2);
    EXPECT_EQ(maa_state.z, first);

    // The last block: the first block's Z leads it; the last byte is followed by four pad
    // bytes (three of them complete its word) and the bytes after them stay.
    EXPECT_EQ(maa_finish(), last);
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
    EXPECT_EQ(maa_block(0, 1, 0), 0x12345678u);
    EXPECT_EQ(maa_state.x, maa_state.x0);
    EXPECT_EQ(maa_finish(), 0x12345678u);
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
