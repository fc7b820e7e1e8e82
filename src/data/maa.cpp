// Message Authenticator Algorithm of ISO 8731-2 and the chaining of 1024-byte blocks.
#include "maa.h"

#include <algorithm>
#include <bit>

namespace {

// ADD: the sum modulo 2^32 and the carry word (0 or 1).
struct Sum {
    std::uint32_t carry;
    std::uint32_t sum;
};

Sum add(std::uint32_t x, std::uint32_t y) {
    // Widening x before the addition keeps the carry: FFFFFFFF + 1 gives sum 0 and carry 1.
    const std::uint64_t s = std::uint64_t{x} + y;
    return {static_cast<std::uint32_t>(s >> 32), static_cast<std::uint32_t>(s)};
}

// The 32 x 32 multiplication: the high and the low word of the 64-bit product.
struct Product {
    std::uint32_t high;
    std::uint32_t low;
};

Product multiply(std::uint32_t x, std::uint32_t y) {
    const std::uint64_t p = std::uint64_t{x} * y;
    return {static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p)};
}

// The values one main-loop step reads and changes, held in locals so that a block runs in
// registers and writes the state back once.
struct Loop {
    std::uint32_t x, y, v;
    std::uint32_t w, a, b, c, d;
};

Loop load_loop(const MaaState& s) {
    return {s.x, s.y, s.v, s.w, s.a, s.b, s.c, s.d};
}

// W and A to D are left out because step only reads them.
void store_loop(MaaState& s, const Loop& r) {
    s.x = r.x;
    s.y = r.y;
    s.v = r.v;
}

// The order matters: V is rotated before it forms e, and X and Y both take in the message word
// before f and g are computed, so f uses the new Y, g the new X, and neither sees a product of
// this step.
inline void step(Loop& r, std::uint32_t m) {
    r.v = std::rotl(r.v, 1);
    const std::uint32_t e = r.v ^ r.w;
    r.x ^= m;
    r.y ^= m;
    const std::uint32_t f = (add(e, r.y).sum | r.a) & r.c;
    const std::uint32_t g = (add(e, r.x).sum | r.b) & r.d;
    r.x = maa_mul1(r.x, f);
    // D (7DFEFBFF) has a zero top bit, so g stays below 2^31 and so does the product's high word,
    // as maa_mul2a requires.
    r.y = maa_mul2a(r.y, g);
}

inline std::uint32_t load_word(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

// Value of one character of a hexadecimal text; only digits and "A".."F" give 0..15.
std::uint32_t digit_value(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= '0' && u <= '9' ? u - '0' : u - 55u;
}

// The key powers that the prelude combines, all taken with one multiplication.
struct KeyPowers {
    std::uint32_t j4, j6, j8, k5, k7, k9;
};

KeyPowers key_powers(std::uint32_t j, std::uint32_t k,
                     std::uint32_t (*mul)(std::uint32_t, std::uint32_t)) {
    const std::uint32_t j2 = mul(j, j);
    const std::uint32_t j4 = mul(j2, j2);
    const std::uint32_t j6 = mul(j2, j4);
    const std::uint32_t k2 = mul(k, k);
    const std::uint32_t k4 = mul(k2, k2);
    const std::uint32_t k5 = mul(k, k4);
    const std::uint32_t k7 = mul(k2, k5);
    return {j4, j6, mul(j2, j6), k5, k7, mul(k2, k7)};
}

}  // namespace

std::uint32_t hex_to_word(const char* text) {
    std::uint32_t word = 0;
    for (int shift = 24; shift >= 0 && text[0] != '\0' && text[1] != '\0'; shift -= 8) {
        // The mask keeps an oversized digit out of the byte above: "a" counts 42, and 16 * 42 is
        // 2A0.
        const std::uint32_t byte = (16 * digit_value(text[0]) + digit_value(text[1])) & 0xFF;
        word |= byte << shift;
        text += 2;
    }
    return word;
}

MaaHex word_to_hex(std::uint32_t word) {
    static constexpr char digits[] = "0123456789ABCDEF";
    MaaHex hex{};
    for (int i = 0; i < 8; ++i) hex.text[i] = digits[(word >> (28 - 4 * i)) & 0xF];
    return hex;
}

std::uint32_t maa_mul1(std::uint32_t x, std::uint32_t y) {
    const Product p = multiply(x, y);
    // 2^32 is 1 modulo 2^32 - 1, so the high word and the carry each count once. FFFFFFFF times 2
    // gives high 1 and low FFFFFFFE, hence FFFFFFFF, which stands for 0 here.
    const Sum s = add(p.high, p.low);
    return s.sum + s.carry;
}

std::uint32_t maa_mul2(std::uint32_t x, std::uint32_t y) {
    const Product p = multiply(x, y);
    // 2^32 is 2 modulo 2^32 - 2, so the high word is doubled and each carry counts 2. FFFFFFFF
    // squared has high FFFFFFFE and low 1: doubling gives FFFFFFFC with a carry, then FFFFFFFE,
    // and adding 1 gives FFFFFFFF.
    const Sum d = add(p.high, p.high);
    const Sum s = add(d.sum + 2 * d.carry, p.low);
    return s.sum + 2 * s.carry;
}

std::uint32_t maa_mul2a(std::uint32_t x, std::uint32_t y) {
    const Product p = multiply(x, y);
    // The doubling drops its carry, so a high word of 2^31 or more would give a wrong result.
    const Sum s = add(p.high + p.high, p.low);
    return s.sum + 2 * s.carry;
}

MaaByt maa_byt(std::uint32_t x, std::uint32_t y) {
    std::uint32_t words[2] = {x, y};
    std::uint32_t pattern = 0;
    for (std::uint32_t& word : words) {
        std::uint32_t out = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            std::uint32_t byte = (word >> shift) & 0xFF;
            // The pattern shifts for every byte, replaced or not, and runs on from x into y. For
            // 00FF1234 and 56789A00 it is 1 at the first byte (00 becomes 01), 3 at the second (FF
            // becomes FC) and C1 at the last (00 becomes C1).
            pattern <<= 1;
            if (byte == 0x00 || byte == 0xFF) {
                ++pattern;
                byte = byte == 0x00 ? pattern : 0xFF - pattern;
            }
            out = out << 8 | byte;
        }
        word = out;
    }
    return {words[0], words[1], pattern};
}

void maa_prelude(MaaState& s, std::uint32_t j, std::uint32_t k) {
    const MaaByt key = maa_byt(j, k);
    // The pattern is at most FF, so the square is at most 65536 and the low word holds all of it.
    const std::uint32_t q = multiply(1 + key.pattern, 1 + key.pattern).low;
    const KeyPowers p1 = key_powers(key.first, key.second, maa_mul1);
    const KeyPowers p2 = key_powers(key.first, key.second, maa_mul2);
    const std::uint32_t h0 = p1.k5 ^ p2.k5;
    const MaaByt xy = maa_byt(p1.j4 ^ p2.j4, maa_mul2(h0, q));
    const MaaByt vw = maa_byt(p1.j6 ^ p2.j6, p1.k7 ^ p2.k7);
    const MaaByt st = maa_byt(p1.j8 ^ p2.j8, p1.k9 ^ p2.k9);
    s.x0 = xy.first;
    s.y0 = xy.second;
    s.v0 = vw.first;
    s.w = vw.second;
    s.s = st.first;
    s.t = st.second;
}

// maa_prelude must have run first, since the running values start from its X0, Y0 and V0.
void maa_reset(MaaState& s) {
    s.a = hex_to_word("02040801");
    s.b = hex_to_word("00804021");
    s.c = hex_to_word("BFEF7FDF");
    s.d = hex_to_word("7DFEFBFF");
    s.pad = hex_to_word("55555555");
    s.x = s.x0;
    s.y = s.y0;
    s.v = s.v0;
}

void maa_step(MaaState& s, std::uint32_t word) {
    Loop r = load_loop(s);
    step(r, word);
    store_loop(s, r);
}

std::uint32_t maa_block(MaaState& s, int n, std::uint16_t block_number, std::uint32_t chain_word) {
    if (n <= 0) return s.z;
    // Keeps the loop below from reading past the buffer.
    n = std::min(n, MAA_BLOCK_WORDS);
    Loop r = load_loop(s);
    if (block_number > 1) step(r, chain_word);
    const unsigned char* p = s.buffer;
    for (int i = 0; i < n; ++i, p += 4) step(r, load_word(p));
    step(r, s.s);
    step(r, s.t);
    store_loop(s, r);
    s.z = r.x ^ r.y;
    return s.z;
}

std::uint32_t maa_finish(MaaState& s) {
    // The count is the caller's to set; out of range it must not move the pad off the buffer.
    const int count = std::clamp(s.count, 0, MAA_BLOCK_BYTES);
    // The pad word's four bytes are equal, so its top byte serves at any position.
    const auto pad = static_cast<unsigned char>(s.pad >> 24);
    // With 1022 bytes buffered only two pad bytes fit.
    std::fill(s.buffer + count, s.buffer + std::min(count + 4, MAA_BLOCK_BYTES), pad);
    s.chain_word = s.z;
    // Rounding up takes in the partly filled word: 5 bytes give 2 words, the second completed by
    // three pad bytes, and the fourth pad byte is not read.
    maa_block(s, (count + 3) / 4, s.block_number, s.chain_word);
    ++s.block_number;
    return s.z;
}
