#pragma once
// Reference draws for the tests: a copy of a generator advanced by hand.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vexo/rand.hpp"

namespace finwhirl::testing {

// The next `n` raw draws of a copy of `g`.
inline std::vector<uint32_t> raw_draws(vexo::MersenneTwister g, size_t n) {
    std::vector<uint32_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(vexo::mt_next(g));
    return out;
}

// A copy of `g` advanced by `n` draws.
inline vexo::MersenneTwister advanced(vexo::MersenneTwister g, size_t n) {
    for (size_t i = 0; i < n; ++i) vexo::mt_next(g);
    return g;
}

}  // namespace finwhirl::testing
