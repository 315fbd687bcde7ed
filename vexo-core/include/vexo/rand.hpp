#pragma once
// The Mersenne twister (MT19937) that is the only source of randomness of the
// game. A plain copyable value: a copy yields the same future sequence.

#include <array>
#include <cstdint>

namespace vexo {

struct MersenneTwister {
    std::array<uint32_t, 624> words{};
    uint64_t index = 624;

    bool operator==(const MersenneTwister&) const = default;
};

// A new generator; the seed 0 behaves as 4357. Draws nothing.
MersenneTwister mt_seed(uint32_t seed);

// One draw: the tempered MT19937 output with bit 31 cleared (0 .. 2^31-1).
uint32_t mt_next(MersenneTwister& mt);

// One draw reduced modulo n (plain remainder). n = 0 gives the draw itself.
uint32_t mt_next_below(MersenneTwister& mt, uint32_t n);

}  // namespace vexo
