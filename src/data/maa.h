// Message Authenticator Algorithm (MAA) of ISO 8731-2: the standard's arithmetic, prelude,
// main-loop step and coda, and the cutting of a long message into chained 1024-byte blocks.
//
// Words are native 32-bit integers. Message bytes form words most significant byte first:
// bytes 4i..4i+3 of a message are bits 31..24, 23..16, 15..8 and 7..0 of word i.
#ifndef SANDROVA_MAA_H
#define SANDROVA_MAA_H

#include <cstdint>

constexpr int MAA_BLOCK_BYTES = 1024;
constexpr int MAA_BLOCK_WORDS = MAA_BLOCK_BYTES / 4;

// The authenticator's state for the messages of one user (a seal session, a check of the
// key): the caller owns it and hands it to every function below. A message runs
// maa_prelude, maa_reset, sets block_number to 1 and count to 0, adds its bytes and ends
// with maa_finish; no other message may use the same state in between. A value-initialised
// state is all zeros. The prelude results come from the key: wipe the state once done.
struct MaaState {
    // Prelude results: initial X, Y and V, and W, S, T.
    std::uint32_t x0, y0, v0, w, s, t;
    // Running values of the main loop; they carry over from block to block.
    std::uint32_t x, y, v;
    // Result of the last block processed.
    std::uint32_t z;
    // Main-loop constants A, B, C, D and the pad word, loaded by maa_reset.
    std::uint32_t a, b, c, d, pad;
    // Message bytes waiting for their block, and how many of them there are (0..1024).
    unsigned char buffer[MAA_BLOCK_BYTES];
    int count;
    // Number of the next block; 1 for the first block of a message.
    std::uint16_t block_number;
    // Copy of Z taken just before a block is processed; it leads every block after the first.
    std::uint32_t chain_word;
};

// What BYT yields: the two conditioned words and the 8-bit pattern P of PAT (held
// in a word with zero high bytes).
struct MaaByt {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t pattern;
};

// Eight hexadecimal digits and their terminating NUL.
struct MaaHex {
    char text[9];
};

// Converts the pairs of characters of `text`, most significant byte first, until either
// character of a pair is NUL or four pairs are done; bytes without a pair stay 0. A decimal
// digit counts its value and every other character c counts c - 55, so only upper-case
// hexadecimal gives the intended value ("0a" gives 2A, "a0" gives A0). Changes nothing.
std::uint32_t hex_to_word(const char* text);

// Returns `word` as 8 upper-case hexadecimal digits followed by NUL. Changes nothing.
MaaHex word_to_hex(std::uint32_t word);

// MUL1: the product of x and y modulo 2^32 - 1, as the standard computes it.
std::uint32_t maa_mul1(std::uint32_t x, std::uint32_t y);
// MUL2: the product of x and y modulo 2^32 - 2, as the standard computes it.
std::uint32_t maa_mul2(std::uint32_t x, std::uint32_t y);
// MUL2A: the standard's shortened MUL2 for products whose high word is below 2^31, as in
// the main loop, where the second factor's top bit is 0.
std::uint32_t maa_mul2a(std::uint32_t x, std::uint32_t y);
// BYT of x and y (x's most significant byte first): every byte 00 becomes the running
// pattern and every byte FF becomes FF minus it; also returns the final pattern (PAT).
MaaByt maa_byt(std::uint32_t x, std::uint32_t y);

// Computes X0, Y0, V0, W, S and T from the key words j and k. Changes nothing else.
void maa_prelude(MaaState& m, std::uint32_t j, std::uint32_t k);

// Loads A, B, C, D and the pad word and sets X = X0, Y = Y0, V = V0. Leaves the buffer, its
// count, the block number and Z unchanged.
void maa_reset(MaaState& m);

// One main-loop step with message word `word`: changes V, X and Y.
void maa_step(MaaState& m, std::uint32_t word);

// Processes words 0..n-1 of the buffer as one block: the chain word first when block_number
// is above 1 (0 and 1 leave it out), then the words, then the coda (S, T). Changes X, Y and V,
// sets Z = X xor Y and returns it; leaves the buffer, its count and the state's block number
// unchanged. With n <= 0 nothing changes and Z is returned; n above 256 counts as 256.
std::uint32_t maa_block(MaaState& m, int n, std::uint16_t block_number, std::uint32_t chain_word);

// Adds one message byte to the buffer and counts it. A full buffer is processed only when the
// next byte arrives: Z is copied to the chain word, the block sets Z (and X, Y, V), the block
// number goes up by 1 and the byte starts the next block. Inline because it runs once a byte.
inline void maa_add_byte(MaaState& m, unsigned char byte) {
    if (m.count < 0 || m.count >= MAA_BLOCK_BYTES) {
        m.chain_word = m.z;
        maa_block(m, MAA_BLOCK_WORDS, m.block_number, m.chain_word);
        ++m.block_number;
        m.count = 0;
    }
    m.buffer[m.count++] = byte;
}

// Ends the message: writes up to four 0x55 pad bytes after the buffered bytes, copies Z to the
// chain word, processes the buffered words (the last one completed by the pad) as the last
// block, adds 1 to the block number and returns Z, the message's authentication value. An
// empty message processes nothing and returns the unchanged Z.
std::uint32_t maa_finish(MaaState& m);

#endif
