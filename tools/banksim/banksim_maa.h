// The message authenticator the bank checks seals with: the Message Authenticator
// Algorithm of ISO 8731-2, a 32-bit value of a message under a 64-bit key (J, K).
//
// Words are taken from the message most significant byte first. A long message goes in
// blocks of 256 words: every block after the first starts with the value of the block
// before it, the running values carry on from block to block, and the last block is
// completed to a whole word with 0x55 bytes.
#pragma once

#include <cstdint>
#include <string>

// The standard's multiplications: modulo 2^32 - 1 (MUL1), modulo 2^32 - 2 (MUL2), and the
// shortcut of MUL2 for a second factor below 2^31 (MUL2A).
uint32_t bank_maa_mul1(uint32_t x, uint32_t y);
uint32_t bank_maa_mul2(uint32_t x, uint32_t y);
uint32_t bank_maa_mul2a(uint32_t x, uint32_t y);

// BYT: the two words with their 0x00 and 0xFF bytes replaced, and the pattern of where
// they stood.
struct BankMaaPair {
    uint32_t first;
    uint32_t second;
    uint8_t pattern;
};
BankMaaPair bank_maa_byt(uint32_t x, uint32_t y);

// What the prelude makes of a key.
struct BankMaaKey {
    uint32_t x0, y0, v0, w, s, t;
};
BankMaaKey bank_maa_prelude(uint32_t j, uint32_t k);

// A message under way.
struct BankMaa {
    BankMaaKey key;
    uint32_t x, y, v;
};

BankMaa bank_maa_start(uint32_t j, uint32_t k);

// One step of the main loop with the message word m.
void bank_maa_step(BankMaa* maa, uint32_t m);

// The value of the message, blocked and chained as above. The message is not empty.
uint32_t bank_maa_message(uint32_t j, uint32_t k, const std::string& message);

// The value of a message of at most 256 words as one block: the check values of keys.
uint32_t bank_maa_block(uint32_t j, uint32_t k, const std::string& message);
