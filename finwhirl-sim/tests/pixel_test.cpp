/*
 * Checks how finwhirl turns double positions into whole pixels, first as single conversions and
 * then through a box refreshed from a moving object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "finwhirl/pixel.hpp"

namespace {

using finwhirl::whole_pixel;

TEST(WholePixel, TruncatesTowardZeroSaturatesAndMapsNaNToZero) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    // A double holds each int32_t exactly, so 2147483646.9 still truncates to 2147483646, while
    // 2147483647.5 is held at the maximum.
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {0.0, 0},          {-0.0, 0},           {0.999, 0},          {-0.999, 0},
        {12.7, 12},        {-12.7, -12},        {370.0, 370},        {-1.5, -1},
        {2147483646.9, 2147483646},             {2147483647.0, kMax}, {2147483647.5, kMax},
        {1e300, kMax},     {inf, kMax},         {-2147483648.0, kMin}, {-2147483648.9, kMin},
        {-1e300, kMin},    {-inf, kMin},        {-2147483647.9, -2147483647},
        {std::nan(""), 0}, {-std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(whole_pixel(c.in), c.out) << c.in;
}

TEST(WholePixel, RefreshBoxSetsBothCopies) {
    struct Thing {
        double x = -3.9;
        double y = 1e20;
        // Neither expected result is 7, so a box field left unwritten would fail the check.
        int32_t box_x = 7;
        int32_t box_y = 7;
    } t;
    finwhirl::refresh_box(t);
    EXPECT_EQ(t.box_x, -3);
    EXPECT_EQ(t.box_y, std::numeric_limits<int32_t>::max());
}

}  // namespace
