/*
 * Mersenne Twister generator with 31-bit results: seeding fills the state, and each draw tempers
 * one word, renewing the whole table once it is used up.
 */
#include "vexo/rand.hpp"

namespace vexo {

namespace {
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;
constexpr uint32_t kMatrix = 0x9908B0DFu;

void regenerate(std::array<uint32_t, 624>& w) {
    for (int i = 0; i < 624; ++i) {
        uint32_t y = (w[i] & kUpper) | (w[(i + 1) % 624] & kLower);
        // Works in place: from i = 227 on, the index wraps to words already renewed in this pass.
        uint32_t v = w[(i + 397) % 624] ^ (y >> 1);
        if (y & 1u) v ^= kMatrix;
        w[i] = v;
    }
}
}  // namespace

MersenneTwister mt_seed(uint32_t seed) {
    MersenneTwister mt;
    mt.words[0] = seed == 0 ? 4357u : seed;
    for (uint32_t i = 1; i < 624; ++i) {
        uint32_t prev = mt.words[i - 1];
        mt.words[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
    }
    // Marks the table as used up, so the first draw regenerates it.
    mt.index = 624;
    return mt;
}

uint32_t mt_next(MersenneTwister& mt) {
    if (mt.index >= 624) {
        regenerate(mt.words);
        mt.index = 0;
    }
    uint32_t y = mt.words[mt.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0x7FFFFFFFu;
}

uint32_t mt_next_below(MersenneTwister& mt, uint32_t n) {
    uint32_t v = mt_next(mt);
    // Zero means no bound, which also avoids dividing by zero.
    return n == 0 ? v : v % n;
}

}  // namespace vexo
