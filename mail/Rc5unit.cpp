/*
 * Implements RC5 with 32-bit words over TCrypto's 8-byte Block. SetupKey expands Key into a table
 * of 2*Rounds+2 words, and EncipherBlock and DecipherBlock transform the block in place using that
 * table. Bytes become words little-endian. SetupKey must run after any change of Rounds, since the
 * rounds index the table up to entry 2*Rounds+1.
 */
#include "mail/Rc5unit.h"

#include <algorithm>

namespace {

// The magic constants of the RC5 publication for 32-bit words.
constexpr std::uint32_t kP32 = 0xB7E15163u;
constexpr std::uint32_t kQ32 = 0x9E3779B9u;

std::uint32_t Rotl(std::uint32_t value, std::uint32_t count) {
    // Only the low five bits of the count matter; zero is handled apart because shifting a 32-bit
    // value by 32 is undefined.
    count &= 31;
    return count == 0 ? value : (value << count) | (value >> (32 - count));
}

std::uint32_t Rotr(std::uint32_t value, std::uint32_t count) {
    count &= 31;
    return count == 0 ? value : (value >> count) | (value << (32 - count));
}

// Little-endian: bytes 01 02 03 04 give the word 0x04030201.
std::uint32_t LoadWord(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void StoreWord(std::uint32_t word, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

}  // namespace

TRC5::TRC5(TComponent* owner) : TCrypto(owner), m_table(2 * 8 + 2) {
    SetBlockSize(8);
}

TRC5::~TRC5() {
    // The expanded key is wiped before the memory is released.
    std::fill(m_table.begin(), m_table.end(), 0u);
}

void TRC5::SetupKey() {
    const std::string& key = Key();
    std::size_t t = 2 * static_cast<std::size_t>(m_rounds) + 2;
    // An empty key expands as one zero word, as the published reference does.
    std::size_t c = std::max<std::size_t>(1, (key.size() + 3) / 4);
    std::vector<std::uint32_t> words(c, 0);
    for (std::size_t i = 0; i < key.size(); ++i)
        words[i / 4] |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[i])) << (8 * (i % 4));
    m_table.assign(t, 0);
    m_table[0] = kP32;
    for (std::size_t i = 1; i < t; ++i) m_table[i] = m_table[i - 1] + kQ32;
    std::uint32_t a = 0, b = 0;
    std::size_t i = 0, j = 0;
    // Mixes the key words into the table over three passes of the longer array; with 8 rounds t is
    // 18, so a short key takes 54 steps.
    for (std::size_t step = 0; step < 3 * std::max(t, c); ++step) {
        a = m_table[i] = Rotl(m_table[i] + a + b, 3);
        b = words[j] = Rotl(words[j] + a + b, a + b);
        i = (i + 1) % t;
        j = (j + 1) % c;
    }
    // The key words are wiped once they are mixed in.
    std::fill(words.begin(), words.end(), 0u);
}

void TRC5::EncipherBlock() {
    std::vector<std::uint8_t>& block = Block();
    // The two halves are whitened with the first two table words before the rounds, and
    // DecipherBlock removes them last.
    std::uint32_t a = LoadWord(&block[0]) + m_table[0];
    std::uint32_t b = LoadWord(&block[4]) + m_table[1];
    for (int r = 1; r <= m_rounds; ++r) {
        a = Rotl(a ^ b, b) + m_table[2 * static_cast<std::size_t>(r)];
        b = Rotl(b ^ a, a) + m_table[2 * static_cast<std::size_t>(r) + 1];
    }
    StoreWord(a, &block[0]);
    StoreWord(b, &block[4]);
}

void TRC5::DecipherBlock() {
    std::vector<std::uint8_t>& block = Block();
    std::uint32_t a = LoadWord(&block[0]);
    std::uint32_t b = LoadWord(&block[4]);
    // Undoes the rounds in reverse order, with each half's step reversed: subtract, rotate right,
    // then xor.
    for (int r = m_rounds; r >= 1; --r) {
        b = Rotr(b - m_table[2 * static_cast<std::size_t>(r) + 1], a) ^ a;
        a = Rotr(a - m_table[2 * static_cast<std::size_t>(r)], b) ^ b;
    }
    StoreWord(b - m_table[1], &block[4]);
    StoreWord(a - m_table[0], &block[0]);
}
