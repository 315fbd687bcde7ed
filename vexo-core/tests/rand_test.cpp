/*
 * Holds mt_seed, mt_next and mt_next_below to the standard MT19937 with the top bit of each output
 * cleared, and checks how the state is seeded, copied and advanced.
 */
#include <gtest/gtest.h>

#include <random>

#include "vexo/rand.hpp"

namespace {

using vexo::mt_next;
using vexo::mt_next_below;
using vexo::mt_seed;

TEST(MersenneTwister, MatchesStdMt19937WithBit31ClearedAcrossRefills) {
    for (uint32_t seed : {1u, 5489u, 4357u, 0xFFFFFFFFu, 123456789u}) {
        std::mt19937 ref(seed);
        auto mt = mt_seed(seed);
        // 2499 draws use up four blocks of 624 words and start a fifth.
        for (int i = 0; i < 624 * 4 + 3; ++i) {
            ASSERT_EQ(mt_next(mt), ref() & 0x7FFFFFFFu) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(MersenneTwister, PublishedReferenceOutputsForSeed5489) {
    // The 1st and 10000th outputs of the standard MT19937 with the default seed.
    auto mt = mt_seed(5489);
    EXPECT_EQ(mt_next(mt), 3499211612u & 0x7FFFFFFFu);  // 3499211612 >= 2^31: 2^31 smaller
    mt = mt_seed(5489);
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = mt_next(mt);
    // The top bit is set in this output, so subtracting 2^31 equals clearing it.
    EXPECT_EQ(v, 4123659995u - 0x80000000u);
}

TEST(MersenneTwister, SeedZeroBehavesAs4357) {
    auto a = mt_seed(0);
    auto b = mt_seed(4357);
    EXPECT_EQ(a, b);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(mt_next(a), mt_next(b));
}

TEST(MersenneTwister, CopiesAreIndependent) {
    auto a = mt_seed(42);
    for (int i = 0; i < 10; ++i) mt_next(a);
    auto b = a;
    EXPECT_EQ(mt_next(a), mt_next(b));
    auto c = b;
    mt_next(b);
    mt_next(b);
    EXPECT_NE(b, c);
    // Both have drawn 11 times since seeding; b's two extra draws must not have moved c.
    EXPECT_EQ(mt_next(c), mt_next(a));
}

TEST(MersenneTwister, NextBelowDrawsOnceAndTakesPlainRemainder) {
    auto a = mt_seed(7);
    auto ref = a;
    // The result can only be 0, yet a draw is still used up.
    EXPECT_EQ(mt_next_below(a, 1), 0u);
    mt_next(ref);
    EXPECT_EQ(a, ref);
    for (uint32_t n : {2u, 3u, 7u, 100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        uint32_t expect = mt_next(ref) % n;
        EXPECT_EQ(mt_next_below(a, n), expect) << n;
    }
}

TEST(MersenneTwister, SeedingDrawsNothingAndIndexStartsAtEnd) {
    auto a = mt_seed(99);
    // An index at the end makes the first draw refill the block, take word 0 and leave 1.
    EXPECT_EQ(a.index, 624u);
    mt_next(a);
    EXPECT_EQ(a.index, 1u);
}

}  // namespace
