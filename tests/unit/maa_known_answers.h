// The published test values of the message authenticator, for the program's and the
// simulated bank's authenticator alike.
//
// The test values are those printed in ISO 8731-2 and in the NPL report it came from
// (D.W. Davies, D.O. Clayden, "The Message Authenticator Algorithm (MAA) and its
// Implementation", NPL Report DITC 109/88, 1988, section 15), as repeated by the formal
// model of H. Garavel and L. Marsso, "A Large Term Rewrite System Modelling a Pioneering
// Cryptographic Algorithm" (2017, arXiv:1703.06573; the model's test list is public in the
// CONVECS benchmark suite, e.g. CAFEOBJ-B/maa.mod).
#pragma once

#include <cstdint>
#include <vector>

namespace maa_known {

using Words = std::vector<std::uint32_t>;

// The standard's long test messages: n words 0, 07050301, 0E0A0602, ... (sum modulo 2^32).
inline Words rising_words(int n) {
    Words words;
    for (int i = 0; i < n; ++i) words.push_back(static_cast<std::uint32_t>(i) * 0x07050301u);
    return words;
}

constexpr std::uint32_t KEY_J = 0x80018001;
constexpr std::uint32_t KEY_K = 0x80018000;

enum class Mul { one, two, two_a };

struct MulCase {
    Mul mul;
    std::uint32_t x, y, expected;
};

inline const MulCase MUL_CASES[] = {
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

struct BytCase {
    std::uint32_t x, y, first, second, pattern;
};

inline const BytCase BYT_CASES[] = {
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

struct PreludeCase {
    std::uint32_t j, k, x0, y0, v0, w, s, t;
};

inline const PreludeCase PRELUDE_CASES[] = {
    {0x00FF00FF, 0x00000000, 0x4A645A01, 0x50DEC930, 0x5CCA3239, 0xFECCAA6E, 0x51EDE9C7,
     0x24B66FB5},
    {0x55555555, 0x5A35D667, 0x34ACF886, 0x7397C9AE, 0x7201F4DC, 0x2829040B, 0x9E2E7B36,
     0x13647149},
    {0xE6A12F07, 0x9D15C437, 0x21D869BA, 0x7792F9D4, 0xC4EB1AEB, 0xF6A09667, 0x6D67E884,
     0xA511987A},
    {KEY_J, KEY_K, 0x204E80A7, 0x077788A2, 0x17A808FD, 0xFEA1D334, 0x76232E5F, 0x4FB1138A},
};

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

inline const MessageCase MESSAGE_CASES[] = {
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

// Whole messages of the rising words under KEY_J, KEY_K that are one block.
struct LongCase {
    int words;
    std::uint32_t z;
};

inline const LongCase LONG_CASES[] = {{16, 0x8CE37709}, {256, 0x717153D5}};

}  // namespace maa_known
