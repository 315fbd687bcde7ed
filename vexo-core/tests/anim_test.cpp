/*
 * Checks build_animation and animation_frame_at against tables of worked values. A case builds an
 * Animation from AnimParams and a frame count, compares its delays, sequence, frame delay, step
 * count and cycle length, then asks which frame shows at chosen times. Further tests cover the
 * cycle's end, negative times, changes to the parameters after the build, and cycles longer than
 * 32 bits can hold.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "vexo/anim.hpp"

namespace {

using vexo::animation_frame_at;
using vexo::AnimParams;
using vexo::AnimType;
using vexo::build_animation;

// frames is the number handed to the build, while count is the number of steps in one cycle and
// total the sum of their delays. The two counts can differ: 12 pingpong frames make 22 steps.
struct Case {
    const char* name;
    AnimParams params;
    int32_t frames;
    // What the build must give.
    std::vector<int32_t> delays;
    std::vector<int32_t> sequence;
    int32_t framedelay, count, total;
    // Times and the frames they show.
    std::vector<std::pair<int32_t, int32_t>> shows;
};

// Counts 0 to n - 1, then n - 2 down to 1. Both ends are left out on the way back, so a repeated
// cycle does not show frame 0 or n - 1 twice in a row. n = 10 gives 10 + 8 = 18 entries.
std::vector<int32_t> range_up_and_down(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t f = 0; f < n; ++f) v.push_back(f);
    for (int32_t f = n - 2; f >= 1; --f) v.push_back(f);
    return v;
}

TEST(Animation, BuildsTimingAndMapsTimesToFrames) {
    // The begin delay replaces the first of the 22 delays of 4 instead of being added to it: 6 +
    // 21 * 4 = 90.
    std::vector<int32_t> begin_then_fours(22, 4);
    begin_then_fours[0] = 6;
    // In each params the per-frame delays and the frame map come first, then frame delay, begin
    // delay and kind. Empty expected delays mean that each step lasts framedelay. Surplus
    // per-frame delays are cut and those of 0 or less become the frame delay, so {5, 0, -3, 7, 9}
    // over 3 frames at 3 gives {5, 3, 3}.
    const Case cases[] = {
        {"pingpong with a begin delay",
         {{}, {}, 4, 6, AnimType::pingpong}, 12,
         begin_then_fours, range_up_and_down(12), 4, 22, 90,
         {{0, 0}, {5, 0}, {6, 1}, {9, 1}, {10, 2}, {46, 11}, {49, 11}, {50, 10}, {53, 10},
          {86, 1}, {89, 1}, {90, 0}, {96, 1}, {90 * 1000 + 50, 10}}},
        {"loop",
         {{}, {}, 2, 0, AnimType::loop}, 10,
         {}, {}, 2, 10, 20,
         {{0, 0}, {1, 0}, {2, 1}, {18, 9}, {19, 9}, {20, 0}, {41, 0}}},
        {"pingpong",
         {{}, {}, 2, 0, AnimType::pingpong}, 10,
         {}, range_up_and_down(10), 2, 18, 36,
         {{0, 0}, {18, 9}, {19, 9}, {20, 8}, {21, 8}, {34, 1}, {35, 1}, {36, 0}, {38, 1}}},
        {"pingpong of one frame",
         {{}, {}, 3, 0, AnimType::pingpong}, 1,
         {}, {}, 3, 1, 3,
         {{0, 0}, {2, 0}, {3, 0}, {1000, 0}}},
        {"pingpong of two frames",
         {{}, {}, 3, 0, AnimType::pingpong}, 2,
         {}, {0, 1}, 3, 2, 6,
         {{0, 0}, {3, 1}, {5, 1}, {6, 0}}},
        {"once stays on its last frame",
         {{}, {}, 0, 0, AnimType::once}, 4,
         {}, {}, 1, 4, 4,
         {{0, 0}, {1, 1}, {3, 3}, {4, 3}, {5, 3}, {std::numeric_limits<int32_t>::max(), 3}}},
        {"once with a frame map ends on the map's last entry",
         {{}, {3, 1, 2}, 2, 0, AnimType::once}, 4,
         {}, {3, 1, 2}, 2, 3, 6,
         {{0, 3}, {2, 1}, {5, 2}, {6, 2}, {100, 2}}},
        {"per-frame delays cut and raised",
         {{5, 0, -3, 7, 9}, {}, 3, 0, AnimType::loop}, 3,
         {5, 3, 3}, {}, 3, 3, 11,
         {{0, 0}, {4, 0}, {5, 1}, {7, 1}, {8, 2}, {10, 2}, {11, 0}, {16, 1}}},
        {"per-frame delays filled with the frame delay",
         {{2}, {}, 3, 10, AnimType::loop}, 3,
         {10, 3, 3}, {}, 3, 3, 16,
         {{0, 0}, {9, 0}, {10, 1}, {13, 2}, {15, 2}, {16, 0}}},
        {"begin delay alone",
         {{}, {}, 2, 5, AnimType::loop}, 3,
         {5, 2, 2}, {}, 2, 3, 9,
         {{4, 0}, {5, 1}, {7, 2}, {9, 0}}},
        {"begin delay of 0 or less changes nothing",
         {{4, 4}, {}, 1, -7, AnimType::none}, 2,
         {4, 4}, {}, 1, 2, 8,
         {{3, 0}, {4, 1}, {8, 0}}},
        {"pingpong with a frame map plays the map",
         {{}, {2, 0, 1}, 5, 0, AnimType::pingpong}, 4,
         {}, {2, 0, 1}, 5, 3, 15,
         {{0, 2}, {4, 2}, {5, 0}, {9, 0}, {10, 1}, {14, 1}, {15, 2}}},
        {"frame map with delays follows the map's length",
         {{1, 2, 3, 4}, {7, 8}, 1, 0, AnimType::loop}, 9,
         {1, 2}, {7, 8}, 1, 2, 3,
         {{0, 7}, {1, 8}, {2, 8}, {3, 7}}},
        {"no frames and no delay",
         {{}, {}, -4, 0, AnimType::loop}, 0,
         {}, {}, 1, 1, 1,
         {{0, 0}, {7, 0}}},
        {"pingpong asked for 0 frames",
         {{}, {}, 2, 0, AnimType::pingpong}, -3,
         {}, {}, 2, 1, 2,
         {{0, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vexo::Animation a = build_animation(c.params, c.frames);
        EXPECT_EQ(a.delays, c.delays);
        EXPECT_EQ(a.sequence, c.sequence);
        EXPECT_EQ(a.framedelay, c.framedelay);
        EXPECT_EQ(a.count, c.count);
        EXPECT_EQ(a.total, c.total);
        // The kind is kept even where the sequence already spells out the pingpong order.
        EXPECT_EQ(a.anim, c.params.anim);
        for (auto [t, frame] : c.shows) EXPECT_EQ(animation_frame_at(a, t), frame) << "t = " << t;
    }
}

TEST(Animation, LoopingKindsDifferOnlyInTheirOrderOfFrames) {
    // none and loop behave alike; once differs only past the first cycle.
    for (AnimType kind : {AnimType::none, AnimType::loop, AnimType::once}) {
        const auto a = build_animation({{}, {}, 3, 0, kind}, 5);
        EXPECT_TRUE(a.sequence.empty());
        for (int32_t t = 0; t < 15; ++t) EXPECT_EQ(animation_frame_at(a, t), t / 3) << t;
        // The cycle lasts 5 * 3 = 15, so 16 is time 1 of the second cycle and shows frame 0, while
        // once holds its last frame, 4.
        EXPECT_EQ(animation_frame_at(a, 16), kind == AnimType::once ? 4 : 0);
    }
}

TEST(Animation, BuildKeepsNoReferenceToItsParameters) {
    AnimParams p{{2, 3}, {1, 0}, 1, 0, AnimType::loop};
    const auto a = build_animation(p, 2);
    // The build has to copy both lists: a view into p would show 99 and 5 here.
    p.perframedelay[0] = 99;
    p.framemap[0] = 5;
    EXPECT_EQ(a.delays, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(a.sequence, (std::vector<int32_t>{1, 0}));
}

TEST(Animation, NegativeTimesCountBackFromTheEndOfTheCycle) {
    const auto plain = build_animation({{}, {}, 2, 0, AnimType::loop}, 10);
    // -1 is read as 19 in the cycle of 20, and 19 / 2 gives frame 9.
    EXPECT_EQ(animation_frame_at(plain, -1), 9);
    EXPECT_EQ(animation_frame_at(plain, -20), 0);
    EXPECT_EQ(animation_frame_at(plain, std::numeric_limits<int32_t>::min()), 6);  // -2^31 mod 20 = 12
    // once holds its end only for late times. Negative ones still wrap: in the cycle of 1 + 5 = 6,
    // -1 is time 5 and -6 is time 0.
    const auto timed = build_animation({{1, 5}, {}, 1, 0, AnimType::once}, 2);
    EXPECT_EQ(animation_frame_at(timed, -1), 1);
    EXPECT_EQ(animation_frame_at(timed, -6), 0);
}

TEST(Animation, CycleLengthsTooLongForThirtyTwoBitsDoNotWrap) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Three steps of kMax overflow int32_t, here through the product and below through the sum.
    // The test fixes no exact total, only that it stays positive and that the frames stay within 0
    // to 2.
    const auto by_product = build_animation({{}, {}, kMax, 0, AnimType::loop}, 3);
    EXPECT_GT(by_product.total, 0);
    const auto by_sum = build_animation({{kMax, kMax, kMax}, {}, 1, 0, AnimType::loop}, 3);
    EXPECT_GT(by_sum.total, 0);
    for (int32_t t : {0, 1, kMax - 1, kMax}) {
        const int32_t f = animation_frame_at(by_sum, t);
        EXPECT_TRUE(f >= 0 && f < 3) << t;
        const int32_t g = animation_frame_at(by_product, t);
        EXPECT_TRUE(g >= 0 && g < 3) << t;
    }
}

}  // namespace
