// The arithmetic of the message authenticator, the prelude, the main loop and the blocks.
#include "banksim_maa.h"

namespace {

constexpr uint32_t LOOP_A = 0x02040801;
constexpr uint32_t LOOP_B = 0x00804021;
constexpr uint32_t LOOP_C = 0xBFEF7FDF;
constexpr uint32_t LOOP_D = 0x7DFEFBFF;
constexpr size_t BLOCK_BYTES = 1024;
constexpr char PAD = 0x55;

uint32_t high(uint64_t product) {
    return static_cast<uint32_t>(product >> 32);
}

uint32_t low(uint64_t product) {
    return static_cast<uint32_t>(product);
}

// The word of message bytes at `at`, the first the most significant.
uint32_t word_at(const std::string& bytes, size_t at) {
    uint32_t word = 0;
    for (size_t i = at; i < at + 4; ++i) word = word << 8 | static_cast<uint8_t>(bytes[i]);
    return word;
}

// The steps of one block (a whole number of words), then the coda; the block's value.
uint32_t run_block(BankMaa* maa, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 4) bank_maa_step(maa, word_at(bytes, at));
    bank_maa_step(maa, maa->key.s);
    bank_maa_step(maa, maa->key.t);
    return maa->x ^ maa->y;
}

}  // namespace

uint32_t bank_maa_mul1(uint32_t x, uint32_t y) {
    const uint64_t p = uint64_t{x} * y;
    const uint64_t sum = uint64_t{high(p)} + low(p);
    return low(sum) + high(sum);  // the carry goes round
}

uint32_t bank_maa_mul2(uint32_t x, uint32_t y) {
    const uint64_t p = uint64_t{x} * y;
    const uint64_t doubled = uint64_t{high(p)} * 2;
    const uint32_t d = low(low(doubled) + 2 * uint64_t{high(doubled)});
    const uint64_t sum = uint64_t{d} + low(p);
    return low(low(sum) + 2 * uint64_t{high(sum)});
}

uint32_t bank_maa_mul2a(uint32_t x, uint32_t y) {
    const uint64_t p = uint64_t{x} * y;
    const uint64_t sum = uint64_t{low(uint64_t{high(p)} * 2)} + low(p);
    return low(low(sum) + 2 * uint64_t{high(sum)});
}

BankMaaPair bank_maa_byt(uint32_t x, uint32_t y) {
    uint64_t both = uint64_t{x} << 32 | y;
    uint64_t out = 0;
    unsigned pattern = 0;
    for (int shift = 56; shift >= 0; shift -= 8) {
        unsigned byte = (both >> shift) & 0xFF;
        pattern <<= 1;
        if (byte == 0x00 || byte == 0xFF) {
            ++pattern;
            byte = byte == 0x00 ? pattern : 0xFF - pattern;
        }
        out |= uint64_t{byte & 0xFF} << shift;
    }
    return {high(out), low(out), static_cast<uint8_t>(pattern)};
}

BankMaaKey bank_maa_prelude(uint32_t j, uint32_t k) {
    const BankMaaPair jk = bank_maa_byt(j, k);
    const uint32_t q = low(uint64_t{jk.pattern + 1u} * (jk.pattern + 1u));
    const uint32_t j1 = jk.first, k1 = jk.second;

    // Powers of J1 and K1 both ways; only the even powers of J and the odd of K are used.
    const uint32_t j1_2 = bank_maa_mul1(j1, j1), j1_4 = bank_maa_mul1(j1_2, j1_2);
    const uint32_t j1_6 = bank_maa_mul1(j1_2, j1_4), j1_8 = bank_maa_mul1(j1_2, j1_6);
    const uint32_t j2_2 = bank_maa_mul2(j1, j1), j2_4 = bank_maa_mul2(j2_2, j2_2);
    const uint32_t j2_6 = bank_maa_mul2(j2_2, j2_4), j2_8 = bank_maa_mul2(j2_2, j2_6);
    const uint32_t k1_2 = bank_maa_mul1(k1, k1), k1_4 = bank_maa_mul1(k1_2, k1_2);
    const uint32_t k1_5 = bank_maa_mul1(k1, k1_4), k1_7 = bank_maa_mul1(k1_2, k1_5);
    const uint32_t k1_9 = bank_maa_mul1(k1_2, k1_7);
    const uint32_t k2_2 = bank_maa_mul2(k1, k1), k2_4 = bank_maa_mul2(k2_2, k2_2);
    const uint32_t k2_5 = bank_maa_mul2(k1, k2_4), k2_7 = bank_maa_mul2(k2_2, k2_5);
    const uint32_t k2_9 = bank_maa_mul2(k2_2, k2_7);

    const uint32_t h5 = bank_maa_mul2(k1_5 ^ k2_5, q);
    const BankMaaPair xy = bank_maa_byt(j1_4 ^ j2_4, h5);
    const BankMaaPair vw = bank_maa_byt(j1_6 ^ j2_6, k1_7 ^ k2_7);
    const BankMaaPair st = bank_maa_byt(j1_8 ^ j2_8, k1_9 ^ k2_9);
    return {xy.first, xy.second, vw.first, vw.second, st.first, st.second};
}

BankMaa bank_maa_start(uint32_t j, uint32_t k) {
    const BankMaaKey key = bank_maa_prelude(j, k);
    return {key, key.x0, key.y0, key.v0};
}

void bank_maa_step(BankMaa* maa, uint32_t m) {
    maa->v = maa->v << 1 | maa->v >> 31;
    const uint32_t e = maa->v ^ maa->key.w;
    maa->x ^= m;
    maa->y ^= m;
    const uint32_t f = ((e + maa->y) | LOOP_A) & LOOP_C;
    const uint32_t g = ((e + maa->x) | LOOP_B) & LOOP_D;
    maa->x = bank_maa_mul1(maa->x, f);
    maa->y = bank_maa_mul2a(maa->y, g);
}

uint32_t bank_maa_message(uint32_t j, uint32_t k, const std::string& message) {
    BankMaa maa = bank_maa_start(j, k);
    uint32_t z = 0;
    for (size_t at = 0; at < message.size(); at += BLOCK_BYTES) {
        std::string block = message.substr(at, BLOCK_BYTES);
        block.resize((block.size() + 3) / 4 * 4, PAD);
        if (at > 0) bank_maa_step(&maa, z);
        z = run_block(&maa, block);
    }
    return z;
}

uint32_t bank_maa_block(uint32_t j, uint32_t k, const std::string& message) {
    BankMaa maa = bank_maa_start(j, k);
    return run_block(&maa, message);
}
